#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"

#include "app/core/api/desktop_redirect.h"
#include "app/core/api/desktop_redirect_location.h"
#include "app/core/api/http_transport.h"
#include "app/core/platform/hosted_page_stack.h"
#include "app/core/platform/native_web_view.h"
#include "app/core/platform/window_manager.h"
#include "app/core/session/auth_service.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/toast/toast.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/activity_webview/bridge/bridge_handlers.h"
#include "app/feature/activity_webview/bridge/bridge_runtime.h"
#include "base/logging/logger.h"

namespace tavrel::activity {

namespace {
const logging::Logger& pageLog()
{
    return logging::Logger::named("ActivityWebView");
}

QString shownAddress(const QUrl& url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + url.path();
}
} // namespace

/// What the handlers may do to this page; it outlives the page only as an expired weak link.
class WindowsActivityWebViewPage::PageHost final : public bridge::BridgePageHost {
public:
    explicit PageHost(WindowsActivityWebViewPage* page) : m_page(page) { }
    void detach() { m_page = nullptr; }
    bool isMounted() const override { return !m_page.isNull(); }
    void push(const QString& location, const QVariant& extra) override
    {
        if (auto r = router()) r->push(location, extra);
    }
    void replace(const QString& location, const QVariant& extra) override
    {
        if (auto r = router()) r->replace(location, extra);
    }
    bool canPop() const override
    {
        auto r = router();
        return r && r->canPop();
    }
    void pop() override
    {
        if (auto r = router()) r->pop();
    }
    void go(const QString& location) override
    {
        if (auto r = router()) r->go(location);
    }
    void loadingShown(bool shown) override
    {
        if (m_page) m_page->m_loadingShown = shown;
    }

private:
    std::shared_ptr<Router> router() const
    {
        if (!m_page || !m_page->m_container) return nullptr;
        return m_page->m_container->read(appRouterProvider);
    }
    QPointer<WindowsActivityWebViewPage> m_page;
};

WindowsActivityWebViewPage::WindowsActivityWebViewPage(QObject* parent)
    : QObject(parent), m_host(std::make_shared<PageHost>(this))
{ }

WindowsActivityWebViewPage::WindowsActivityWebViewPage(di::Container* container, ActivityArgs args, QObject* parent)
    : QObject(parent), m_container(container), m_host(std::make_shared<PageHost>(this))
{
    setArgs(QVariant::fromValue(args));
}

WindowsActivityWebViewPage::~WindowsActivityWebViewPage()
{
    m_host->detach();
    m_loadWatchdog.reset();
    m_bridgeWatchdog.reset();
    m_stateSubscription.reset();
    m_loginSubscription.reset();
    // Leaving the page always closes its window.
    if (m_webview) releaseWebview(m_webview, true);
}

void WindowsActivityWebViewPage::setArgs(const QVariant& args)
{
    m_argsValue = args;
    auto record = std::make_shared<ActivityArgs>(ActivityArgs::fromRouteArgument(args));
    m_title = record->titleText();
    m_args = std::move(record);
    emit argsChanged();
    emit changed();
}

QString WindowsActivityWebViewPage::barTitle() const
{
    return m_title.isEmpty() ? QStringLiteral("活动") : m_title;
}

widgets::WebWindowView::Value WindowsActivityWebViewPage::view() const
{
    using View = widgets::WebWindowView::Value;
    if (m_notifier && std::holds_alternative<ActivityError>(m_notifier->state())) return View::Error;
    if (m_localFailure) return View::Error;
    if (m_opening || !m_webview) return View::Loading;
    return View::Status;
}

QString WindowsActivityWebViewPage::errorTitle() const
{
    if (m_notifier)
        if (const auto* error = std::get_if<ActivityError>(&m_notifier->state())) return error->failure.title();
    return m_localFailure ? QStringLiteral("加载失败") : QString();
}

QString WindowsActivityWebViewPage::errorMessage() const
{
    if (m_notifier)
        if (const auto* error = std::get_if<ActivityError>(&m_notifier->state())) return error->failure.detail();
    return m_localFailure.value_or(QString());
}

void WindowsActivityWebViewPage::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    // The loading view shows from the click on: the window is made after the page's first frame.
    QPointer<WindowsActivityWebViewPage> self(this);
    platform::afterFirstFrame(this, [self] {
        if (self) self->start();
    });
}

void WindowsActivityWebViewPage::start()
{
    if (!m_container || !m_args) return;
    m_depth = platform::hostedPageDepth(m_container);
    watchNotifier();
    QPointer<WindowsActivityWebViewPage> self(this);
    m_loginSubscription = m_container->listen(loginStateProvider, [self](const bool& loggedIn) {
        // Only the service's own pages hear of the user's sign-ins.
        if (!self || !self->m_channel || !self->m_trustedOrigin) return;
        bridge::BridgeEvent event{QStringLiteral("loginChanged"), json::Json{{"isLoggedIn", loggedIn}}};
        self->m_channel->sendEvent(std::move(event), *self->m_trustedOrigin);
    });
    if (m_notifier) m_notifier->prepare();
}

void WindowsActivityWebViewPage::watchNotifier()
{
    const auto& provider = activityWebViewProvider(m_args);
    QPointer<WindowsActivityWebViewPage> self(this);
    m_stateSubscription = m_container->listen(provider, [self](const ActivityState& state) {
        if (self) self->handleState(state);
    });
    m_notifier = m_container->notifier(provider);
}

void WindowsActivityWebViewPage::handleState(const ActivityState& state)
{
    emit changed();
    if (const auto* ready = std::get_if<ActivityReady>(&state)) ensureOpened(ready->url);
}

QCoro::Task<> WindowsActivityWebViewPage::ensureOpened(QString url, bool force)
{
    if (!force && m_webview && m_openedUrl == url) {
        showWindow();
        co_return;
    }
    if (m_opening || !m_container) co_return;
    m_opening = true;
    m_openedUrl = url;
    clearFailure();
    emit changed();

    QPointer<WindowsActivityWebViewPage> self(this);
    QPointer<di::Container> container = m_container;
    Clock* clock = container->read(clockProvider);
    std::exception_ptr failure;
    QString failureMessage;
    try {
        QString resolved = url;
        // What the client's own data named: the address, or where the service's own redirect
        // answer sent it.
        QUrl vouchedFor(url);
        if (api::shouldResolveDesktopRedirect(url)) {
            const bool viaProxy = container->read(vpn::isVpnConnectedProvider);
            auto transports = container->read(api::desktopTransportFactoryProvider);
            const auto outcome = co_await api::resolveDesktopRedirect(url, viaProxy, transports);
            if (!self) co_return;
            if (!outcome) throw std::runtime_error(outcome.error().toString().toStdString());
            resolved = outcome->url;
            vouchedFor = outcome->serviceTarget;
        }
        const QUrl target(resolved);
        logging::Logger::app().info(QStringLiteral("[ActivityWebView] resolved Windows URL ") + shownAddress(target));
        if (m_webview) releaseWebview(m_webview, true);

        const QString windowTitle = barTitle();
        const auto trustedOrigin = bridge::trustedLaunchOrigin(m_args->trusted, target, vouchedFor);
        // Plain http only for an address of the client's own data that is itself http.
        const bool plainHttp = m_args->trusted && target.scheme().toLower() == QLatin1String("http")
            && QUrl(url).scheme().toLower() == QLatin1String("http");
        std::shared_ptr<platform::WebViewWindow> window =
            co_await platform::createWindowsNativeWebView(*container, windowTitle, 960, 720, plainHttp);
        if (!self) {
            window->close();
            co_return;
        }
        m_webview = window;
        m_dispatcher = std::make_shared<bridge::BridgeDispatcher>(
            *container,
            bridge::buildActivityBridgeHandlers(
                [](QString event, std::optional<json::Json> data) {
                    pageLog().debug(QStringLiteral("h5 emit: ") + event + QStringLiteral(" data=")
                                    + QString::fromStdString(data ? data->dump() : std::string("null")));
                },
                [self] {
                    if (self) self->handleBridgeReady();
                },
                [self](QString title) {
                    if (!self) return;
                    self->m_title = title;
                    // The bar here and the window's own title strip say the same.
                    if (self->m_webview) self->m_webview->setTitle(title);
                    emit self->changed();
                }));
        m_channel = std::make_unique<WindowsBridgeChannel>(
            window, [self](bridge::BridgeRequest request, platform::WebMessage message) {
                if (self) self->handleBridgeRequest(std::move(request), std::move(message));
            });
        m_channel->attach();
        window->addScriptToExecuteOnDocumentCreated(bridge::bridgeRuntimeScript());
        connect(window.get(), &platform::WebViewWindow::navigatingChanged, this,
                [this](bool navigating) { handleNavigationChanged(navigating); });
        connect(window.get(), &platform::WebViewWindow::loadFailed, this, [this](const QString& reason) {
            if (m_webview) setFailure(QStringLiteral("活动页面无法打开，请检查网络后重试"), reason);
        });
        m_bridgeReady = false;
        m_bridgeReloads = 0;
        m_pageLoading = true;
        m_windowShown = true;
        startLoadWatchdog();
        watchForClose(window.get());
        m_launchedUrl = target;
        m_trustedOrigin = trustedOrigin;
        co_await platform::launchInWindow(window, target, *clock);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        m_openedUrl.reset();
        m_launchedUrl.reset();
        m_trustedOrigin.reset();
        const QString text = platform::failureText(failure);
        setFailure(text, text);
    }
    m_opening = false;
    emit changed();
}

void WindowsActivityWebViewPage::handleNavigationChanged(bool navigating)
{
    if (!m_webview) return;
    // A spinner the old document put up goes with it.
    takeDownSpinner();
    if (navigating) {
        m_pageLoading = true;
        m_bridgeReady = false;
        startLoadWatchdog();
    } else {
        m_loadWatchdog.reset();
        m_pageLoading = false;
        if (m_channel) m_channel->injectRuntime();
        startBridgeWatchdog();
    }
    emit changed();
}

std::optional<BridgeDelivery> WindowsActivityWebViewPage::deliveryFor(const platform::WebMessage& message) const
{
    const auto origin = bridge::WebOrigin::of(message.documentUrl);
    if (!origin) return std::nullopt;
    return BridgeDelivery{*origin, message.documentId};
}

void WindowsActivityWebViewPage::handleBridgeRequest(bridge::BridgeRequest request, platform::WebMessage message)
{
    if (!m_dispatcher || !m_channel || !m_webview) return;
    answer(std::move(request), std::move(message));
}

QCoro::Task<> WindowsActivityWebViewPage::answer(bridge::BridgeRequest request, platform::WebMessage message)
{
    QPointer<WindowsActivityWebViewPage> self(this);
    if (!request.callId.trimmed().isEmpty() && !request.method.trimmed().isEmpty()) handleBridgeReady();
    const auto delivery = deliveryFor(message);
    // The window, dispatcher and channel this request came to. After every suspension they must
    // still be the page's own: back, refresh, a failure or the page's end may have let them go
    // (or replaced them), and then the request is dropped.
    const auto window = m_webview;
    const auto dispatcher = m_dispatcher;
    const WindowsBridgeChannel* channel = m_channel.get();
    const std::optional<bridge::WebOrigin> trustedOrigin = m_trustedOrigin;
    const auto stillCurrent = [this, &self, &window, &dispatcher, channel] {
        return self && window && m_webview == window && m_dispatcher == dispatcher && m_channel.get() == channel;
    };
    if (!stillCurrent()) co_return;

    std::optional<bridge::WebOrigin> documentOrigin = delivery ? std::optional(delivery->origin) : std::nullopt;
    if (bridge::methodNeedsTrustedOrigin(request.method) && documentOrigin) {
        // What the document shows now must still be what posted: a document that navigated
        // away since counts as unknown.
        std::optional<QString> location, documentId;
        try {
            location = co_await platform::readWindowLocation(window);
            if (!stillCurrent()) co_return;
            // And it must be the main document itself: a frame inside it that reached the
            // transport on its own cannot know the id the main document was given.
            documentId = co_await window->evaluateScript(QStringLiteral("window.__tavrelDocument"));
        } catch (...) { }
        if (!stillCurrent()) co_return;
        if (!location || bridge::WebOrigin::of(QUrl(*location)) != documentOrigin
            || window->generation() != message.generation
            || documentId != WindowsBridgeChannel::stringLiteral(message.documentId))
            documentOrigin.reset();
    }
    const bool mayAct = !bridge::refuseUntrusted(request, documentOrigin, trustedOrigin).has_value();

    if (request.method == QLatin1String("nav.closePage") && mayAct) {
        bridge::BridgeResponse closing = bridge::BridgeResponse::ok(request.callId);
        if (delivery) co_await m_channel->sendResponse(std::move(closing), *delivery);
        if (!stillCurrent()) co_return;
        // The closed notification takes the page with it (watchForClose).
        window->close();
        co_return;
    }

    const bool hides = mayAct
        && ((request.method == QLatin1String("nav.openNative") && bridge::openNativeRouteAccepted(request))
            || request.method == QLatin1String("auth.requireLogin"));
    if (hides) {
        m_windowShown = false;
        co_await window->setVisible(false);
        if (!stillCurrent()) co_return;
        co_await showMainWindow();
        if (!stillCurrent()) co_return;
        emit changed();
    }

    QPointer<di::Container> container = m_container;
    std::weak_ptr<bridge::BridgePageHost> host = m_host;
    const std::function<bridge::BridgeContext(const bridge::BridgeHandler&)> makeContext =
        [container, host, documentOrigin, trustedOrigin](const bridge::BridgeHandler&) {
            bridge::BridgeContext context;
            context.container = container.data();
            context.page = host;
            context.documentOrigin = documentOrigin;
            context.trustedOrigin = trustedOrigin;
            return context;
        };
    // The dispatcher is held by this frame: a sign-in may be awaited for minutes after the
    // window went, and its answer then reaches nobody.
    bridge::BridgeResponse response = co_await dispatcher->dispatch(makeContext, request);
    if (!stillCurrent()) co_return;
    if (delivery) co_await m_channel->sendResponse(std::move(response), *delivery);
    if (!stillCurrent()) co_return;
    if (request.method == QLatin1String("auth.requireLogin") && hides) showWindow();
}

void WindowsActivityWebViewPage::handleBridgeReady()
{
    const bool redraw = !m_bridgeReady || m_pageLoading;
    m_bridgeReady = true;
    m_pageLoading = false;
    m_loadWatchdog.reset();
    m_bridgeWatchdog.reset();
    if (redraw) emit changed();
}

void WindowsActivityWebViewPage::startLoadWatchdog()
{
    m_loadWatchdog.reset();
    if (!m_container) return;
    QPointer<WindowsActivityWebViewPage> self(this);
    m_loadWatchdog = m_container->read(clockProvider)->schedule(Millis(kLoadWatchdogMs), [self] {
        if (self)
            self->setFailure(QStringLiteral("活动页面加载超时，请检查网络后重试"),
                             QStringLiteral("Windows activity page load timeout"));
    });
}

void WindowsActivityWebViewPage::startBridgeWatchdog()
{
    if (m_bridgeReady || !m_container) return;
    m_bridgeWatchdog.reset();
    QPointer<WindowsActivityWebViewPage> self(this);
    m_bridgeWatchdog = m_container->read(clockProvider)->schedule(Millis(kBridgeWatchdogMs), [self] {
        if (!self || self->m_bridgeReady) return;
        if (self->m_bridgeReloads == 0 && self->m_webview) {
            self->m_bridgeReloads = 1;
            self->m_webview->reload();
            return;
        }
        self->setFailure(QStringLiteral("活动页面初始化超时，请重新加载"),
                         QStringLiteral("Windows activity bridge timeout"));
    });
}

void WindowsActivityWebViewPage::setFailure(const QString& message, const QString& error)
{
    m_loadWatchdog.reset();
    m_bridgeWatchdog.reset();
    pageLog().debug(message + QStringLiteral(" (") + error + QStringLiteral(")"));
    if (m_webview) releaseWebview(m_webview, true);
    m_pageLoading = false;
    m_localFailure = message;
    emit changed();
}

void WindowsActivityWebViewPage::clearFailure()
{
    m_loadWatchdog.reset();
    m_bridgeWatchdog.reset();
    m_localFailure.reset();
}

void WindowsActivityWebViewPage::retry()
{
    clearFailure();
    m_bridgeReady = false;
    m_bridgeReloads = 0;
    emit changed();
    if (m_notifier)
        if (const auto* ready = std::get_if<ActivityReady>(&m_notifier->state())) {
            ensureOpened(ready->url, true);
            return;
        }
    if (m_notifier) m_notifier->prepare();
}

void WindowsActivityWebViewPage::closeAndPop()
{
    if (m_webview) releaseWebview(m_webview, true);
    platform::popHostedPage(m_container, m_depth);
}

void WindowsActivityWebViewPage::showWindow()
{
    if (!m_webview) return;
    platform::showAndRaise(m_webview);
    m_windowShown = true;
    emit changed();
}

QCoro::Task<> WindowsActivityWebViewPage::showMainWindow()
{
    if (!m_container) co_return;
    auto manager = m_container->read(platform::windowManagerProvider);
    try {
        co_await manager->show();
        co_await manager->focus();
    } catch (...) { }
}

void WindowsActivityWebViewPage::watchForClose(platform::WebViewWindow* window)
{
    // A signal, not a waiting task: nothing of the page waits on a window it let go.
    connect(window, &platform::WebViewWindow::closed, this, [this, window] {
        if (m_webview.get() != window) return;
        // Closed by the user or by "nav.closePage": the page goes with it.
        releaseWebview(m_webview, false);
        m_loadWatchdog.reset();
        m_bridgeWatchdog.reset();
        emit changed();
        platform::popHostedPage(m_container, m_depth);
    });
}

void WindowsActivityWebViewPage::releaseWebview(std::shared_ptr<platform::WebViewWindow> window, bool close)
{
    disconnect(window.get(), &platform::WebViewWindow::navigatingChanged, this, nullptr);
    disconnect(window.get(), &platform::WebViewWindow::loadFailed, this, nullptr);
    if (window == m_webview) {
        takeDownSpinner();
        if (m_channel) m_channel->dispose();
        m_channel.reset();
        m_dispatcher.reset();
        m_webview.reset();
        m_windowShown = false;
    }
    if (close) window->close();
}

void WindowsActivityWebViewPage::takeDownSpinner()
{
    if (!m_loadingShown) return;
    m_loadingShown = false;
    Toast::hide();
}

} // namespace tavrel::activity
