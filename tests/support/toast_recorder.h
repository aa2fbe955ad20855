#pragma once

#include <QStringList>
#include <map>
#include <memory>

#include "app/core/toast/toast.h"

namespace tavrel::test {

/// Takes the toast overlay's place while it lives and remembers every toast shown and removed.
/// Toasts read as "<kind>: <message>" (kinds error, success, info, warning, loading).
class ToastRecorder {
public:
    ToastRecorder() : m_presenter(std::make_shared<Presenter>()) { ToastService::instance().setPresenter(m_presenter); }
    ~ToastRecorder()
    {
        Toast::hide();
        ToastService::instance().setPresenter(nullptr);
    }
    ToastRecorder(const ToastRecorder&) = delete;
    ToastRecorder& operator=(const ToastRecorder&) = delete;

    /// Every toast shown so far, in order.
    QStringList all() const
    {
        QStringList out;
        for (const auto& spec : m_presenter->shown) out << describe(spec);
        return out;
    }
    /// Messages of the error toasts shown so far.
    QStringList errors() const
    {
        QStringList out;
        for (const auto& spec : m_presenter->shown)
            if (spec.kind == ToastKind::Error) out << spec.message;
        return out;
    }
    /// The toast shown last, or empty.
    QString last() const { return m_presenter->shown.empty() ? QString() : describe(m_presenter->shown.back()); }
    /// Shows and removals in order: "+<kind>: <message>" for a toast shown, "-<message>" for one removed.
    QStringList events() const { return m_presenter->events; }
    /// Messages of the toasts on screen now, oldest first.
    QStringList onScreen() const
    {
        QStringList out;
        for (const auto& [handle, spec] : m_presenter->live) out << spec.message;
        return out;
    }
    /// What toast `handle` was shown with while it is on screen; a blank one once it is gone.
    ToastSpec onScreen(int handle) const
    {
        const auto it = m_presenter->live.find(handle);
        return it == m_presenter->live.end() ? ToastSpec{} : it->second;
    }
    /// Forgets what was shown so far (what is on screen stays there).
    void clear()
    {
        m_presenter->shown.clear();
        m_presenter->events.clear();
    }

    static QString describe(const ToastSpec& spec)
    {
        const char* kind = "info";
        switch (spec.kind) {
        case ToastKind::Error: kind = "error"; break;
        case ToastKind::Success: kind = "success"; break;
        case ToastKind::Info: kind = "info"; break;
        case ToastKind::Warning: kind = "warning"; break;
        case ToastKind::Loading: kind = "loading"; break;
        }
        return QString::fromLatin1(kind) + QStringLiteral(": ") + spec.message;
    }

private:
    struct Presenter : ToastPresenter {
        std::vector<ToastSpec> shown;
        QStringList events;
        std::map<int, ToastSpec> live;
        void show(int handle, const ToastSpec& spec) override
        {
            shown.push_back(spec);
            live[handle] = spec;
            events << u'+' + describe(spec);
        }
        void dismiss(int handle) override
        {
            const auto it = live.find(handle);
            if (it == live.end()) return;
            events << u'-' + it->second.message;
            live.erase(it);
        }
    };
    std::shared_ptr<Presenter> m_presenter;
};

} // namespace tavrel::test
