#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/core/platform/system_tray.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/clock.h"

namespace tavrel::desktop {

class WindowWrapper;
class SystemTrayWrapper;

/// The window's fixed geometry and title.
inline constexpr QSize kDesktopWindowSize{400, 740};
inline constexpr const char* kDesktopWindowTitle = "Tavrel";
/// How long quitting waits for the engine to stop before it goes on regardless.
inline constexpr Millis kDesktopTunShutdownLimit{12000};

/// The tray's icon (relative to the application's assets), tooltip and menu entries.
inline constexpr const char* kTrayIconAsset = "assets/images/tray_icon.svg";
inline constexpr const char* kTrayToolTip = "Tavrel";
inline constexpr const char* kTrayOpenKey = "open";
inline constexpr const char* kTrayQuitKey = "quit";

/// Stops the engine before the program ends; the helper process keeps running. A failure is
/// the operation's own to log; it may raise, and quitting goes on regardless.
using DesktopTunShutdown = std::function<QCoro::Task<>()>;
/// The engine stop that quitting awaits.
extern const di::Provider<DesktopTunShutdown> desktopTunShutdownProvider;
/// The clock that limits the wait; tests use a fake one.

/// The application's control of its one window: set-up, showing, hiding and the quit sequence.
class DesktopWindowController : public QObject {
    Q_OBJECT
public:
    explicit DesktopWindowController(di::Container& container);
    ~DesktopWindowController() override;

    /// Takes over the close button, then sets the window up once: title, fixed size, centred,
    /// shown and focused. A failed set-up is not retried; the close button stays taken over.
    QCoro::Task<> init();
    /// Shows the window and gives it focus; nothing once the quit has begun.
    QCoro::Task<> open();
    /// Hides the window; the program keeps running in the tray. Without a tray to bring it
    /// back from, the window is minimised instead.
    QCoro::Task<> close();
    /// Hides the window and removes the tray icon at once, then stops the engine (at most 12 s)
    /// and destroys the window. A second
    /// request while one runs, or after one ended (the window's going ends the loop a turn
    /// later), is ignored; after a failed one, a request tries again.
    QCoro::Task<> quit();

    bool initialized() const { return m_initialized; }
    bool quitting() const { return m_quitGate.running(); }
    /// From the quit's first step to the program's end (unless the quit failed).
    bool quitBegun() const { return m_quitGate.running() || m_quitDone; }

private:
    QPointer<di::Container> m_container;
    bool m_initialized = false;
    widgets::ActionGate m_quitGate;
    bool m_quitDone = false;
    std::unique_ptr<WindowWrapper> m_windowWrapper;
};

/// The application's tray icon: set-up and its menu.
class DesktopSystemTrayController : public QObject {
    Q_OBJECT
public:
    explicit DesktopSystemTrayController(di::Container& container);
    ~DesktopSystemTrayController() override;

    /// Listens to clicks and menu choices, then sets the icon, tooltip and menu ("控制台",
    /// separator, "退出") once. A failed set-up leaves the listeners in place.
    QCoro::Task<> init();
    bool initialized() const { return m_initialized; }

private:
    QPointer<di::Container> m_container;
    bool m_initialized = false;
    std::unique_ptr<SystemTrayWrapper> m_trayWrapper;
};

/// Reacts to the window's close button while it lives: after the first frame it asks the
/// plug-in to prevent closing, and on each close it hides or quits by the stored behaviour.
class WindowWrapper : public QObject {
    Q_OBJECT
public:
    explicit WindowWrapper(di::Container& container);
    ~WindowWrapper() override;

    /// What one press of the close button does now.
    QCoro::Task<> handleClose();

private:
    void onFirstFrame();
    QPointer<di::Container> m_container;
};

/// Reacts to clicks on the tray icon while it lives: left opens the window, right pops up the
/// menu; menu choices run their actions.
class SystemTrayWrapper : public QObject {
    Q_OBJECT
public:
    explicit SystemTrayWrapper(di::Container& container);
    ~SystemTrayWrapper() override;

private:
    QPointer<di::Container> m_container;
};

/// The tray's context menu: "控制台", a separator, "退出".
QList<platform::TrayMenuItem> desktopTrayMenu();

/// Whether the tray icon can be shown: false also when the tray cannot say.
QCoro::Task<bool> desktopTrayAvailable(std::shared_ptr<platform::SystemTray> tray);

/// Runs `action` to its end without an awaiting caller; an error is reported, not lost.
void runDesktopAction(std::function<QCoro::Task<>()> action);

extern const di::Provider<std::shared_ptr<DesktopWindowController>> desktopWindowControllerProvider;
extern const di::Provider<std::shared_ptr<DesktopSystemTrayController>> desktopSystemTrayControllerProvider;

} // namespace tavrel::desktop
