#pragma once

#include <QStringList>
#include <memory>

#include "app/core/toast/toast.h"

namespace tavrel::test {

/// Takes the toast overlay's place while it lives and remembers every toast shown.
class ToastRecorder {
public:
    ToastRecorder() : m_presenter(std::make_shared<Presenter>()) { ToastService::instance().setPresenter(m_presenter); }
    ~ToastRecorder() { ToastService::instance().setPresenter(nullptr); }

    /// Messages of the error toasts shown so far.
    QStringList errors() const
    {
        QStringList out;
        for (const auto& t : m_presenter->shown)
            if (t.kind == ToastKind::Error) out << t.message;
        return out;
    }
    /// Every toast shown so far, as "error: …", "success: …" or "other: …".
    QStringList all() const
    {
        QStringList out;
        for (const auto& t : m_presenter->shown) {
            const char* kind = t.kind == ToastKind::Error ? "error: " : t.kind == ToastKind::Success ? "success: " : "other: ";
            out << QString::fromLatin1(kind) + t.message;
        }
        return out;
    }
    void clear() { m_presenter->shown.clear(); }

private:
    struct Presenter : ToastPresenter {
        std::vector<ToastSpec> shown;
        void show(int, const ToastSpec& spec) override { shown.push_back(spec); }
        void dismiss(int) override {}
    };
    std::shared_ptr<Presenter> m_presenter;
};

} // namespace tavrel::test
