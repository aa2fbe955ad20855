#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"

#include "app/core/api/desktop_redirect.h"
#include "app/core/api/desktop_redirect_location.h"
#include "app/core/api/http_transport.h"
#include "app/core/platform/hosted_page_stack.h"
#include "app/core/platform/native_web_view.h"
#include "app/core/platform/window_manager.h"
#include "app/core/platform/hosted_navigation.h"
#include "app/core/session/auth_service.h"
#include "app/core/settings/build_settings.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/toast/toast.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/activity_webview/bridge/bridge_handlers.h"
#include "app/feature/activity_webview/bridge/bridge_runtime.h"
#include "base/logging/logger.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::activity {

namespace {
const logging::Logger& pageLog()
{
    return logging::Logger::named("ActivityWebView");
}

/// Scheme, host, port (when written) and path: the query may hold the user's data.
QString shownAddress(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

/// The redirect resolver's failure on its way to the opening's one failure path.
class RedirectFailure : public std::runtime_error {
public:
    explicit RedirectFailure(const api::DesktopRedirectException& e)
        : std::runtime_error(e.toString().toStdString()), answered(e.answered)
    { }
    bool answered;
};

/// Whether a server's answer ended an opening (an error status, a redirect that led nowhere).
bool serverAnswered(std::exception_ptr failure)
{
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const RedirectFailure& e) {
        return e.answered;
    } catch (...) {
        rethrowIfAbandoned();
        // Any other failure met no server's answer.
    }
    return false;
}
} // namespace

QString WindowsActivityWebViewPage::openFailureText(bool serverAnswered)
{
    return serverAnswered ? kServerFailedText : kOpenFailedText;
}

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
    if (m_openGate.running() || !m_webview) return View::Loading;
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
    if (!m_container) co_return;
    // No click of its own (the page's preparation, or 重新加载 that has let it through).
    auto opening = m_openGate.hold();
    if (!opening) co_return;
    m_openedUrl = url;
    clearFailure();
    emit changed();

    QPointer<WindowsActivityWebViewPage> self(this);
    QPointer<di::Container> container = m_container;
    Clock* clock = container->read(clockProvider);
    std::exception_ptr failure;
    std::optional<QString> refused;
    try {
        // What the client's own data named: the address, or where the service's own redirect
        // answer sent it.
        QUrl vouchedFor(url);
        const QUrl target(co_await resolveLaunchUrl(url, vouchedFor));
        if (!self) co_return;
        logging::Logger::app().info(QStringLiteral("[ActivityWebView] resolved Windows URL ") + shownAddress(target));
        if (m_webview) releaseWebview(m_webview, true);

        // Plain http only for an address of the client's own data that is itself http.
        const bool plainHttp = m_args->trusted && !m_args->openedByPage
            && target.scheme().toLower() == QLatin1String("http")
            && QUrl(url).scheme().toLower() == QLatin1String("http");
        refused = refusedLaunch(target, plainHttp);
        if (!refused) {
            const auto trustedOrigin = bridge::trustedLaunchOrigin(m_args->trusted, target, vouchedFor);
            std::shared_ptr<platform::WebViewWindow> window =
                co_await platform::createWindowsNativeWebView(*container, barTitle(), 960, 720, plainHttp);
            if (!self) {
                window->close();
                co_return;
            }
            wireWindow(window);
            m_launchedUrl = target;
            m_trustedOrigin = trustedOrigin;
            // Only the trusted origin's pages speak under the window's title, however the window
            // got to them: a later hop of the service's redirect leads to someone else's page.
            window->setTitleOrigin(trustedOrigin ? QUrl(trustedOrigin->toString()) : QUrl());
            co_await platform::launchInWindow(window, target, *clock);
        }
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure || refused) {
        m_openedUrl.reset();
        m_launchedUrl.reset();
        m_trustedOrigin.reset();
        const QString detail = refused ? *refused : platform::failureText(failure);
        // One failure, one message: a window whose load failed has told the user already, and
        // the launch that then finds that window gone adds nothing to it.
        if (m_localFailure) pageLog().info(QStringLiteral("opening ended after its failure: ") + detail);
        else
            setFailure(refused ? *refused
                               : platform::shownFailureText(failure, openFailureText(serverAnswered(failure))),
                       detail);
    }
    opening.release();
    emit changed();
}

QCoro::Task<QString> WindowsActivityWebViewPage::resolveLaunchUrl(QString url, QUrl& vouchedFor)
{
    // The service's redirect is followed by the client only for an address of its own data on
    // one of the service's API hosts. Any other address, and every address a page chose, is
    // loaded as it stands: where it leads is that document's origin, never a trusted one.
    QPointer<di::Container> container = m_container;
    const QStringList apiHosts = container->read(buildSettingsProvider).apiBaseUrls;
    if (!m_args->trusted || m_args->openedByPage || !api::shouldResolveDesktopRedirect(url, apiHosts)) co_return url;
    const bool viaProxy = container->read(vpn::isVpnConnectedProvider);
    auto transports = container->read(api::desktopTransportFactoryProvider);
    const auto outcome = co_await api::resolveDesktopRedirect(url, viaProxy, transports);
    if (!outcome) throw RedirectFailure(outcome.error());
    vouchedFor = outcome->serviceTarget;
    co_return outcome->url;
}

std::optional<QString> WindowsActivityWebViewPage::refusedLaunch(const QUrl& target, bool plainHttp) const
{
    // An address the window would refuse to load is never given a window: it would stay blank.
    const QString scheme = target.scheme().toLower();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    if (web && !target.host().isEmpty() && platform::mainFrameNavigationAllowed(target, plainHttp)) return std::nullopt;
    return ActivityFailure{ActivityFailure::UrlInvalid{}}.title();
}

void WindowsActivityWebViewPage::wireWindow(std::shared_ptr<platform::WebViewWindow> window)
{
    QPointer<WindowsActivityWebViewPage> self(this);
    m_webview = window;
    m_callsInFlight = std::make_shared<int>(0);
    m_dispatcher = std::make_shared<bridge::BridgeDispatcher>(
        *m_container,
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
    connect(window.get(), &platform::WebViewWindow::loadFailed, this, [this](const QString& reason, bool answered) {
        if (m_webview) failLoad(openFailureText(answered), reason);
    });
    connect(window.get(), &platform::WebViewWindow::loadRefused, this, [this](int status) {
        if (m_webview) failLoad(openFailureText(true), QStringLiteral("HTTP status %1").arg(status));
    });
    m_bridgeReady = false;
    m_bridgeReloads = 0;
    m_readyDocument.reset();
    m_readyBeforeNavigation.reset();
    m_pageLoading = true;
    m_windowShown = true;
    startLoadWatchdog();
    watchForClose(window.get());
}

void WindowsActivityWebViewPage::handleNavigationChanged(bool navigating)
{
    if (!m_webview) return;
    if (navigating) {
        // Until it is known whether a new document came, the page counts as loading. The
        // document that spoke last is the one to look for then; a navigation that starts before
        // an earlier one was settled keeps looking for the same.
        if (m_bridgeReady && m_readyDocument) m_readyBeforeNavigation = m_readyDocument;
        m_pageLoading = true;
        m_bridgeReady = false;
        startLoadWatchdog();
    } else {
        m_loadWatchdog.reset();
        m_pageLoading = false;
        // A document that spoke while the load went on (its images still coming) may be the
        // one the load brought: it is looked for too, never forgotten for a new silent one.
        const auto spoke = m_bridgeReady && m_readyDocument ? m_readyDocument : m_readyBeforeNavigation;
        if (spoke) settleCompletedNavigation(m_webview, *spoke);
        else documentArrived();
    }
    emit changed();
}

QCoro::Task<> WindowsActivityWebViewPage::settleCompletedNavigation(std::shared_ptr<platform::WebViewWindow> window,
                                                                    QString readyDocument)
{
    // A navigation the window refused (a mailto: link) ends without a new document: the ready
    // document is still there, and its page, its state and the watchdogs stay as they were.
    QPointer<WindowsActivityWebViewPage> self(this);
    const quint64 generation = window->generation();
    std::optional<QString> current;
    try {
        current = co_await window->evaluateScript(QStringLiteral("window.__tavrelDocument"));
    } catch (...) {
        rethrowIfAbandoned();
        // Unread, it counts as a new document below.
        pageLog().caught(QStringLiteral("reading the document id after a navigation failed"));
    }
    if (!self || m_webview != window || window->generation() != generation || window->isNavigating()) co_return;
    // The document may have spoken while its id was read.
    const QString expected = m_bridgeReady && m_readyDocument ? *m_readyDocument : readyDocument;
    if (current && *current == WindowsBridgeChannel::stringLiteral(expected)) {
        m_readyBeforeNavigation.reset();
        m_readyDocument = expected;
        m_bridgeReady = true;
        m_pageLoading = false;
        emit changed();
        co_return;
    }
    // Another document, which has not spoken (its words would have named it).
    if (current) m_bridgeReady = false;
    documentArrived();
    emit changed();
}

void WindowsActivityWebViewPage::documentArrived()
{
    // A spinner the old document put up goes with it.
    takeDownSpinner();
    m_readyBeforeNavigation.reset();
    m_readyDocument.reset();
    if (m_channel) m_channel->injectRuntime();
    startBridgeWatchdog();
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
    if (!request.callId.trimmed().isEmpty() && !request.method.trimmed().isEmpty())
        handleBridgeReady(message.documentId);
    if (*m_callsInFlight >= kMaxCallsInFlight) {
        // A page that asks faster than the window answers is told so, never that it is signed out.
        if (const auto delivery = deliveryFor(message))
            m_channel->sendResponse(
                bridge::BridgeResponse::error(request.callId, bridge::kBridgeBusyCode, bridge::kBridgeBusyMessage),
                *delivery);
        return;
    }
    answer(std::move(request), std::move(message));
}

/// The window, dispatcher and channel a request came to. After every suspension they must still
/// be the page's own: back, refresh, a failure or the page's end may have let them go (or
/// replaced them), and then the request is dropped.
struct WindowsActivityWebViewPage::AnswerScope {
    QPointer<WindowsActivityWebViewPage> page;
    std::shared_ptr<platform::WebViewWindow> window;
    std::shared_ptr<bridge::BridgeDispatcher> dispatcher;
    const WindowsBridgeChannel* channel = nullptr;
    /// Counts this answer among the window's calls in flight while it lives.
    std::shared_ptr<int> inFlight;

    AnswerScope(WindowsActivityWebViewPage* p)
        : page(p), window(p->m_webview), dispatcher(p->m_dispatcher), channel(p->m_channel.get()),
          inFlight(p->m_callsInFlight)
    {
        ++*inFlight;
    }
    ~AnswerScope() { --*inFlight; }
    AnswerScope(const AnswerScope&) = delete;
    AnswerScope& operator=(const AnswerScope&) = delete;
    bool current() const
    {
        return page && window && page->m_webview == window && page->m_dispatcher == dispatcher
            && page->m_channel.get() == channel;
    }
};

QCoro::Task<> WindowsActivityWebViewPage::answer(bridge::BridgeRequest request, platform::WebMessage message)
{
    const AnswerScope scope(this);
    if (!scope.current()) co_return;
    const auto delivery = deliveryFor(message);
    const std::optional<bridge::WebOrigin> trustedOrigin = m_trustedOrigin;
    const bridge::BridgeTrust trust = scope.dispatcher->trustOf(request.method);

    std::optional<bridge::WebOrigin> documentOrigin = delivery ? std::optional(delivery->origin) : std::nullopt;
    if (trust == bridge::BridgeTrust::trustedOrigin && documentOrigin && documentOrigin == trustedOrigin) {
        const DocumentCheck check = co_await checkDocument(scope.window, message);
        if (!scope.current()) co_return;
        if (check == DocumentCheck::unknown || check == DocumentCheck::replaced) {
            // The window did not say in time, or a newer document has replaced the one that
            // asked: it may ask again (if it is still there); it is not signed out.
            if (delivery)
                co_await m_channel->sendResponse(
                    bridge::BridgeResponse::error(request.callId, bridge::kBridgeBusyCode, bridge::kBridgeBusyMessage),
                    *delivery);
            co_return;
        }
        if (check == DocumentCheck::other) documentOrigin.reset();
    }
    const bool mayAct = !bridge::refuseUntrusted(trust, request, documentOrigin, trustedOrigin).has_value();

    if (request.method == QLatin1String("nav.closePage") && mayAct) {
        if (delivery) co_await m_channel->sendResponse(bridge::BridgeResponse::ok(request.callId), *delivery);
        if (!scope.current()) co_return;
        // The closed notification takes the page with it (watchForClose).
        scope.window->close();
        co_return;
    }

    const bool hides = mayAct
        && ((request.method == QLatin1String("nav.openNative") && bridge::openNativeRouteAccepted(request))
            || request.method == QLatin1String("auth.requireLogin"));
    if (hides && !co_await hideForMainWindow(scope)) co_return;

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
    // The dispatcher is held by the scope: a sign-in may be awaited for minutes after the
    // window went, and its answer then reaches nobody.
    bridge::BridgeResponse response = co_await scope.dispatcher->dispatch(makeContext, request);
    if (!scope.current()) co_return;
    if (delivery) co_await m_channel->sendResponse(std::move(response), *delivery);
    if (!scope.current()) co_return;
    if (request.method == QLatin1String("auth.requireLogin") && hides) showWindow();
}

QCoro::Task<WindowsActivityWebViewPage::DocumentCheck>
WindowsActivityWebViewPage::checkDocument(std::shared_ptr<platform::WebViewWindow> window, platform::WebMessage message)
{
    // What the document shows now must still be what posted: a document that navigated away
    // since is another one. And it must be the main document itself: a frame inside it that
    // reached the transport on its own cannot know the id the main document was given.
    std::optional<QString> location, documentId;
    try {
        location = co_await platform::readWindowLocation(window);
        if (!window->isClosed())
            documentId = co_await window->evaluateScript(QStringLiteral("window.__tavrelDocument"));
    } catch (...) {
        rethrowIfAbandoned();
        co_return window->generation() == message.generation ? DocumentCheck::unknown : DocumentCheck::replaced;
    }
    if (window->generation() != message.generation) co_return DocumentCheck::replaced;
    if (!location || bridge::WebOrigin::of(QUrl(*location)) != bridge::WebOrigin::of(message.documentUrl)
        || documentId != WindowsBridgeChannel::stringLiteral(message.documentId))
        co_return DocumentCheck::other;
    co_return DocumentCheck::same;
}

QCoro::Task<bool> WindowsActivityWebViewPage::hideForMainWindow(const AnswerScope& scope)
{
    m_windowShown = false;
    co_await scope.window->setVisible(false);
    if (!scope.current()) co_return false;
    co_await showMainWindow();
    if (!scope.current()) co_return false;
    emit changed();
    co_return true;
}

void WindowsActivityWebViewPage::handleBridgeReady(const std::optional<QString>& documentId)
{
    const bool redraw = !m_bridgeReady || m_pageLoading;
    m_bridgeReady = true;
    m_pageLoading = false;
    if (documentId) m_readyDocument = documentId;
    // The watchdog's one reload was for a document that never spoke; this one did.
    m_bridgeReloads = 0;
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
    pageLog().info(message + QStringLiteral(" (") + error + QStringLiteral(")"));
    if (m_webview) releaseWebview(m_webview, true);
    m_pageLoading = false;
    m_localFailure = message;
    emit changed();
}

void WindowsActivityWebViewPage::failLoad(const QString& message, const QString& reason)
{
    // The window closes at once; the main window comes forward with the error view, which says
    // it once (a toast over it would say it twice).
    setFailure(message, reason);
    showMainWindow();
}

void WindowsActivityWebViewPage::clearFailure()
{
    m_loadWatchdog.reset();
    m_bridgeWatchdog.reset();
    m_localFailure.reset();
}

void WindowsActivityWebViewPage::retry()
{
    if (!m_container) return;
    // Refused while a window is being opened, and for the rest of the gesture of the last click
    // however quickly its open failed. The ticket goes at once: the open that follows (at once,
    // or once the address is prepared again) holds the gate itself until it has ended.
    if (!m_openGate.enter(clockOf(m_container))) return;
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
    } catch (...) {
        rethrowIfAbandoned();
        pageLog().caught(QStringLiteral("bringing the main window forward failed"));
    }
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
    disconnect(window.get(), &platform::WebViewWindow::loadRefused, this, nullptr);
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
