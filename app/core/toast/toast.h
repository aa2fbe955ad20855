#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel {

/// A toast's kinds. The overlay's rows carry one as `kind`, which QML compares with
/// `ToastKinds.Error`, `.Success`, `.Info`, `.Warning` and `.Loading`.
class ToastKinds : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    enum class Value { Error, Success, Info, Warning, Loading };
    Q_ENUM(Value)
};
using ToastKind = ToastKinds::Value;

/// What the overlay is asked to draw. Message toasts sit at the top centre and close after
/// `duration`; the loading toast sits in the centre until hidden.
struct ToastSpec {
    ToastKind kind = ToastKind::Info;
    QString message;
    std::optional<Millis> duration;
    bool operator==(const ToastSpec&) const = default;
};

/// The toast overlay: draws and removes toasts. It reports toasts the user dragged away.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void show(int handle, const ToastSpec& spec) = 0;
    virtual void dismiss(int handle) = 0;
};

/// Keeps at most one message toast and one loading toast through it, and times message toasts
/// on the process clock (`processClock()`, the root container's once start-up ran).
class ToastService {
public:
    static ToastService& instance();

    void setPresenter(std::shared_ptr<ToastPresenter> presenter);

    /// Replaces the current message toast; returns the new toast's handle.
    int showMessage(ToastKind kind, const QString& message, Millis duration);
    /// Replaces both current toasts with a loading toast.
    void showLoading(const QString& message);
    /// The loading toast, then the message toast, then every other toast still up.
    void hide();
    /// The overlay tells that a toast went away (closed by itself or dragged off).
    void closed(int handle);

    std::optional<int> currentMessage() const { return m_message; }
    std::optional<int> currentLoading() const { return m_loading; }

private:
    void dismiss(int handle);

    std::shared_ptr<ToastPresenter> m_presenter;
    int m_next = 0;
    std::optional<int> m_message;
    std::optional<int> m_loading;
    std::map<int, std::unique_ptr<TimerHandle>> m_live;
};

/// Transient messages for the user.
class Toast {
public:
    static int error(const QString& message, Millis duration = Millis(3000));
    static int success(const QString& message, Millis duration = Millis(2000));
    static int info(const QString& message, Millis duration = Millis(2000));
    static int warning(const QString& message, Millis duration = Millis(3000));
    static void loading(const QString& message);
    static void hide();
};

/// A text shown as a toast of the given kind with the default duration.
namespace ToastExtension {
inline void showError(const QString& text)
{
    Toast::error(text);
}
inline void showSuccess(const QString& text)
{
    Toast::success(text);
}
inline void showInfo(const QString& text)
{
    Toast::info(text);
}
inline void showWarning(const QString& text)
{
    Toast::warning(text);
}
inline void showLoading(const QString& text)
{
    Toast::loading(text);
}
} // namespace ToastExtension

} // namespace tavrel
