#include "desktop_controllers.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "base/async/async_value.h"
#include "base/async/timeout.h"
#include "app/core/bootstrap/desktop_startup.h"
#include "app/core/platform/system_tray.h"
#include "app/core/platform/window_manager.h"
#include "app/feature/desktop/model/desktop_close_behavior.h"
#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "base/logging/logger.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "host/embedding/vespral.h"
#include "base/async/latch.h"

namespace tavrel::desktop {

using logging::Logger;

namespace {
/// The window's content (its pages, and the pop-ups over them) takes no more input.
void refuseInput()
{
    auto* engine = vespral::Engine::instance();
    QQuickItem* root = engine ? engine->rootItem() : nullptr;
    QQuickItem* content = root && root->window() ? root->window()->contentItem() : root;
    if (content) content->setEnabled(false);
}

QCoro::Task<> runToEnd(std::function<QCoro::Task<>()> action)
{
    try {
        co_await action();
    } catch (...) {
        rethrowIfAbandoned();
        reportUncaughtError(std::current_exception());
    }
}

} // namespace

QList<platform::TrayMenuItem> desktopTrayMenu()
{
    QList<platform::TrayMenuItem> items;
    items << platform::TrayMenuItem::action(QString::fromLatin1(kTrayOpenKey), QStringLiteral("控制台"));
    items << platform::TrayMenuItem::separator();
    items << platform::TrayMenuItem::action(QString::fromLatin1(kTrayQuitKey), QStringLiteral("退出"));
    return items;
}

void runDesktopAction(std::function<QCoro::Task<>()> action)
{
    runToEnd(std::move(action));
}

namespace {

// Start-up's view of the window and tray. Each controller is read when its step runs, so the
// tray's is made at its own step, as before.
class DesktopControllersStartup final : public DesktopStartup {
public:
    explicit DesktopControllersStartup(di::Container& container) : m_container(&container) { }

    QCoro::Task<> initWindow() override
    {
        const auto controller = read(desktopWindowControllerProvider);
        co_await controller->init();
    }
    QCoro::Task<> initSystemTray() override
    {
        const auto controller = read(desktopSystemTrayControllerProvider);
        co_await controller->init();
    }
    QCoro::Task<> showWindow() override
    {
        const auto controller = read(desktopWindowControllerProvider);
        co_await controller->open();
    }
    bool quitting() const override
    {
        return m_container && m_container->read(desktopWindowControllerProvider)->quitBegun();
    }

private:
    template <class P>
    typename P::State read(const P& provider) const
    {
        if (!m_container) throw std::runtime_error("the container is gone");
        return m_container->read(provider);
    }

    QPointer<di::Container> m_container;
};

} // namespace

const di::Provider<DesktopTunShutdown>
    desktopTunShutdownProvider("desktopTunShutdownProvider", [](di::Ref& ref) -> DesktopTunShutdown {
        QPointer<di::Container> container(&ref.container());
        return [container]() -> QCoro::Task<> {
            if (!container) return []() -> QCoro::Task<> { co_return; }();
            return container->notifier(vpn::vpnConnectionNotifierProvider)->shutdownDesktopTun();
        };
    });

// ---------------------------------------------------------------------------------------------

DesktopWindowController::DesktopWindowController(di::Container& container) : m_container(&container)
{ }

DesktopWindowController::~DesktopWindowController() = default;

QCoro::Task<> DesktopWindowController::init()
{
    if (m_initialized || !m_container) co_return;
    // Set before any wait, so a second call during set-up returns at once.
    m_initialized = true;
    // The close button is taken over whatever becomes of the steps below: a window whose
    // set-up failed must still quit through the quit sequence.
    if (!m_windowWrapper) m_windowWrapper = std::make_unique<WindowWrapper>(*m_container);
    const std::shared_ptr<platform::WindowManager> window = m_container->read(platform::windowManagerProvider);
    co_await window->ensureInitialized();
    co_await window->setTitle(QString::fromLatin1(kDesktopWindowTitle));
    co_await window->setMinimumSize(kDesktopWindowSize);
    co_await window->setMaximumSize(kDesktopWindowSize);
    co_await window->setSize(kDesktopWindowSize);
    co_await window->setResizable(false);
    platform::WindowOptions options;
    options.size = kDesktopWindowSize;
    options.center = true;
    options.transparentBackground = true;
    options.skipTaskbar = false;
    options.titleBarStyle = QStringLiteral("normal");
    co_await window->waitUntilReadyToShow(options);
    co_await window->show();
    co_await window->focus();
}

QCoro::Task<> DesktopWindowController::open()
{
    // The quit has taken the window's input away and stops what its pages would act on: shown
    // again it would be a page that does nothing.
    if (!m_container || quitBegun()) co_return;
    const std::shared_ptr<platform::WindowManager> window = m_container->read(platform::windowManagerProvider);
    co_await window->show();
    co_await window->focus();
}

QCoro::Task<> DesktopWindowController::close()
{
    if (!m_container) co_return;
    const std::shared_ptr<platform::WindowManager> window = m_container->read(platform::windowManagerProvider);
    const std::shared_ptr<platform::SystemTray> tray = m_container->read(platform::systemTrayProvider);
    if (co_await desktopTrayAvailable(tray)) {
        co_await window->hide();
        co_return;
    }
    Logger::app().info("[DesktopWindow] no system tray: minimising the window instead of hiding it");
    co_await window->minimize();
}

QCoro::Task<> DesktopWindowController::quit()
{
    if (m_quitDone || !m_container) co_return;
    // Held to the end, also when a step throws: a failed quit may be asked for again.
    auto ticket = m_quitGate.hold();
    if (!ticket) co_return;
    QPointer<DesktopWindowController> self(this);
    const Logger& log = Logger::app();
    log.info("[DesktopWindow] application quit requested");

    // Everything the sequence needs is taken now: the container may go away while it waits.
    const DesktopTunShutdown shutdown = m_container->read(desktopTunShutdownProvider);
    Clock* clock = m_container->read(clockProvider);
    const std::shared_ptr<platform::SystemTray> tray = m_container->read(platform::systemTrayProvider);
    const std::shared_ptr<platform::WindowManager> window = m_container->read(platform::windowManagerProvider);

    // From here on the window takes no input and goes from sight at once, and its tray icon with
    // it: a click during the engine's stop and the service's report (up to the limit) would
    // start what the quit leaves, or bring back a window whose pages do nothing.
    refuseInput();
    try {
        co_await window->hide();
    } catch (...) {
        rethrowIfAbandoned();
        log.caught(QStringLiteral("[DesktopWindow] the window could not be hidden for the quit"));
    }
    // A tray icon that cannot be removed still lets the engine stop; the failure then ends
    // this quit before the window goes, and a quit asked for again tries again.
    std::exception_ptr trayFailure;
    try {
        co_await tray->destroy();
        log.info("[DesktopWindow] system tray destroyed");
    } catch (...) {
        rethrowIfAbandoned();
        trayFailure = std::current_exception();
    }

    try {
        co_await withTimeout(shutdown(), kDesktopTunShutdownLimit, *clock);
        log.info("[DesktopWindow] desktop TUN shutdown completed");
    } catch (const TimeoutError&) {
        // The engine's stop and the service's reports share the limit; the lines before say
        // which of them ended.
        log.warning(QStringLiteral("[DesktopWindow] the engine's stop or the service's reports not done within %1s: "
                                   "the quit goes on without them")
                        .arg(kDesktopTunShutdownLimit.count() / 1000));
    } catch (...) {
        rethrowIfAbandoned();
        log.warning("[DesktopWindow] desktop TUN shutdown failed: "
                    + QString::fromStdString(describeError(std::current_exception())));
    }

    if (trayFailure) std::rethrow_exception(trayFailure);
    co_await window->destroy();
    if (!self) co_return;
    self->m_quitDone = true;
}

// ---------------------------------------------------------------------------------------------

DesktopSystemTrayController::DesktopSystemTrayController(di::Container& container) : m_container(&container)
{ }

DesktopSystemTrayController::~DesktopSystemTrayController() = default;

QCoro::Task<> DesktopSystemTrayController::init()
{
    if (m_initialized || !m_container) co_return;
    m_initialized = true;
    const std::shared_ptr<platform::SystemTray> tray = m_container->read(platform::systemTrayProvider);

    // Clicks and menu choices are listened to whatever becomes of the icon's set-up below.
    if (!m_trayWrapper) m_trayWrapper = std::make_unique<SystemTrayWrapper>(*m_container);

    // The menu's actions find the window controller when chosen, not now.
    QPointer<di::Container> container(m_container);
    connect(tray.get(), &platform::SystemTray::menuItemChosen, this, [container](const QString& key) {
        if (!container) return;
        const auto controller = container->read(desktopWindowControllerProvider);
        if (key == QLatin1String(kTrayOpenKey)) runDesktopAction([controller] { return controller->open(); });
        if (key == QLatin1String(kTrayQuitKey)) runDesktopAction([controller] { return controller->quit(); });
    });

    co_await tray->setIcon(QString::fromLatin1(kTrayIconAsset));
    co_await tray->setToolTip(QString::fromLatin1(kTrayToolTip));
    co_await tray->setContextMenu(desktopTrayMenu());
}

// ---------------------------------------------------------------------------------------------

WindowWrapper::WindowWrapper(di::Container& container) : m_container(&container)
{
    const auto window = container.read(platform::windowManagerProvider);
    connect(window.get(), &platform::WindowManager::closeRequested, this, [this] {
        runDesktopAction([self = QPointer<WindowWrapper>(this)]() -> QCoro::Task<> {
            if (!self) return []() -> QCoro::Task<> { co_return; }();
            return self->handleClose();
        });
    });
    // The system ending the program runs the quit sequence, whatever the close behaviour: the
    // engine stops (its tunnel with it) and the service hears the session's end.
    connect(window.get(), &platform::WindowManager::quitRequested, this, [this] {
        if (!m_container) return;
        const auto controller = m_container->read(desktopWindowControllerProvider);
        runDesktopAction([controller] { return controller->quit(); });
    });
    // Closing is taken over only once something is on screen, as the window is shown then.
    auto* engine = vespral::Engine::instance();
    if (engine && !engine->firstFrameShown())
        connect(engine, &vespral::Engine::firstFrame, this, &WindowWrapper::onFirstFrame, Qt::SingleShotConnection);
    else onFirstFrame();
}

WindowWrapper::~WindowWrapper() = default;

void WindowWrapper::onFirstFrame()
{
    if (!m_container) return;
    const auto window = m_container->read(platform::windowManagerProvider);
    runDesktopAction([window] { return window->setPreventClose(true); });
}

QCoro::Task<> WindowWrapper::handleClose()
{
    if (!m_container) co_return;
    const DesktopCloseBehavior behavior = m_container->read(desktopCloseBehaviorProvider);
    const auto controller = m_container->read(desktopWindowControllerProvider);
    switch (behavior) {
    case DesktopCloseBehavior::quitApp: co_await controller->quit(); break;
    case DesktopCloseBehavior::minimizeToTray: co_await controller->close(); break;
    }
}

QCoro::Task<bool> desktopTrayAvailable(std::shared_ptr<platform::SystemTray> tray)
{
    // An answer that cannot be had counts as no tray: a window minimised can always be found
    // again, one hidden without a tray icon cannot.
    try {
        co_return co_await tray->isAvailable();
    } catch (...) {
        rethrowIfAbandoned();
        co_return false;
    }
}

SystemTrayWrapper::SystemTrayWrapper(di::Container& container) : m_container(&container)
{
    const auto tray = container.read(platform::systemTrayProvider);
    QPointer<di::Container> guarded(&container);
    std::weak_ptr<platform::SystemTray> weakTray = tray;
    connect(tray.get(), &platform::SystemTray::trayEvent, this, [guarded, weakTray](platform::TrayEvent event) {
        if (!guarded) return;
        switch (event) {
        case platform::TrayEvent::leftMouseDown: {
            const auto controller = guarded->read(desktopWindowControllerProvider);
            runDesktopAction([controller] { return controller->open(); });
            break;
        }
        case platform::TrayEvent::rightMouseDown:
            if (auto t = weakTray.lock()) runDesktopAction([t] { return t->popUpContextMenu(); });
            break;
        case platform::TrayEvent::other: break;
        }
    });
}

SystemTrayWrapper::~SystemTrayWrapper() = default;

// ---------------------------------------------------------------------------------------------

const di::Provider<std::shared_ptr<DesktopWindowController>>
    desktopWindowControllerProvider("desktopWindowControllerProvider", [](di::Ref& ref) {
        return std::make_shared<DesktopWindowController>(ref.container());
    });

const di::Provider<std::shared_ptr<DesktopSystemTrayController>>
    desktopSystemTrayControllerProvider("desktopSystemTrayControllerProvider", [](di::Ref& ref) {
        return std::make_shared<DesktopSystemTrayController>(ref.container());
    });

} // namespace tavrel::desktop

namespace tavrel {

// Declared by start-up, which lives below this feature.
const di::Provider<std::shared_ptr<DesktopStartup>> desktopStartupProvider("desktopStartupProvider", [](di::Ref& ref) {
    return std::make_shared<desktop::DesktopControllersStartup>(ref.container());
});

} // namespace tavrel
