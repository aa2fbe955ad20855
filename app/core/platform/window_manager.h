#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace vespral {
class BinaryMessenger;
}

namespace tavrel::platform {

/// The channel of the window-manager plug-in, and the one on which the host reports events.
inline constexpr const char* kWindowManagerChannel = "window_manager";
inline constexpr const char* kWindowManagerEventsChannel = "window_manager/events";

/// How the window is laid out before it is first shown.
struct WindowOptions {
    QSize size;
    bool center = false;
    /// Drawn with a transparent background (the pages paint their own).
    bool transparentBackground = false;
    /// Left out of the task bar.
    bool skipTaskbar = false;
    /// "normal" or "hidden".
    QString titleBarStyle = QStringLiteral("normal");
    bool operator==(const WindowOptions&) const = default;
};

/// The window-manager plug-in: the application's one top-level window. Every call raises
/// PlatformError when the host refuses it.
class WindowManager : public QObject {
    Q_OBJECT
public:
    /// Completes once the host's side is ready for calls.
    virtual QCoro::Task<> ensureInitialized() = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    virtual QCoro::Task<> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<> setMaximumSize(QSize size) = 0;
    virtual QCoro::Task<> setSize(QSize size) = 0;
    virtual QCoro::Task<> setResizable(bool resizable) = 0;
    /// Lays the window out by `options`; completes when it is ready to be shown.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> hide() = 0;
    /// Minimises the window to the task bar.
    virtual QCoro::Task<> minimize() = 0;
    /// While true the close button only raises closeRequested().
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    /// Destroys the window; the host program ends with it.
    virtual QCoro::Task<> destroy() = 0;

signals:
    /// The user asked to close the window while closing is prevented.
    void closeRequested();
    /// The system asked the program to end (a signal, the session's end, the console closing):
    /// it quits whatever the close behaviour, as the tray's "退出" does.
    void quitRequested();
};

/// The event name of the host's "the system ends the program" event.
inline constexpr const char* kWindowManagerQuitEvent = "quit";

/// The plug-in over the host's "window_manager" channel.
class ChannelWindowManager final : public WindowManager {
    Q_OBJECT
public:
    /// Null `messenger`: the UI engine's own.
    explicit ChannelWindowManager(vespral::BinaryMessenger* messenger = nullptr);
    ~ChannelWindowManager() override;

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> setMinimumSize(QSize size) override;
    QCoro::Task<> setMaximumSize(QSize size) override;
    QCoro::Task<> setSize(QSize size) override;
    QCoro::Task<> setResizable(bool resizable) override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options) override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<> destroy() override;

private:
    QCoro::Task<> call(QString method, QVariantMap arguments = {});
    QPointer<vespral::BinaryMessenger> m_messenger;
};

/// A window whose calls a test reads back and whose close button a test presses.
class FakeWindowManager final : public WindowManager {
    Q_OBJECT
public:
    QCoro::Task<> ensureInitialized() override { return record(QStringLiteral("ensureInitialized")); }
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> setMinimumSize(QSize size) override;
    QCoro::Task<> setMaximumSize(QSize size) override;
    QCoro::Task<> setSize(QSize size) override;
    QCoro::Task<> setResizable(bool resizable) override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options) override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<> destroy() override;

    /// Presses the close button: raises closeRequested() while closing is prevented, else destroys.
    void pressClose();

    /// Calls in order, with their arguments ("setTitle:Tavrel", "setSize:400x740").
    QStringList calls;
    /// The method whose next calls raise.
    QString failing;
    QString title;
    QSize size, minimumSize, maximumSize;
    bool resizable = true, visible = false, focused = false, preventClose = false, destroyed = false, minimized = false;
    WindowOptions shownWith;

private:
    QCoro::Task<> record(QString call);
};

/// The window-manager plug-in of this process; tests override it with a fake.
extern const di::Provider<std::shared_ptr<WindowManager>> windowManagerProvider;

} // namespace tavrel::platform
