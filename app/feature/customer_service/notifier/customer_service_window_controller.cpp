#include "app/feature/customer_service/notifier/customer_service_window_controller.h"

#include <QUrlQuery>

#include "app/core/platform/hosted_page_stack.h"
#include "app/core/platform/native_web_view.h"
#include "app/core/qml/qml_scope.h"
#include "base/logging/logger.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::customer_service {

namespace {
const logging::Logger& windowLog()
{
    return logging::Logger::named("CustomerServiceWebView");
}

/// scheme://host/path and the language only: the rest of the query is signed user data.
QString loggedAddress(const QUrl& url)
{
    const QString lang = QUrlQuery(url).queryItemValue(QStringLiteral("lang"));
    return url.scheme() + QStringLiteral("://") + url.host() + url.path() + QStringLiteral(" lang=")
        + (lang.isEmpty() ? QStringLiteral("zh") : lang);
}
} // namespace

WindowsCustomerServiceWebViewPage::WindowsCustomerServiceWebViewPage(QObject* parent) : QObject(parent)
{ }

WindowsCustomerServiceWebViewPage::WindowsCustomerServiceWebViewPage(di::Container* container, QString url,
                                                                     QObject* parent)
    : QObject(parent), m_container(container), m_url(std::move(url))
{
    m_depth = platform::hostedPageDepth(container);
}

WindowsCustomerServiceWebViewPage::~WindowsCustomerServiceWebViewPage()
{
    m_loadWatchdog.reset();
    // Leaving the page always closes its window.
    if (m_webview) releaseWebview(m_webview, true);
}

void WindowsCustomerServiceWebViewPage::setUrl(const QString& url)
{
    if (url == m_url) return;
    m_url = url;
    emit urlChanged();
}

widgets::WebWindowView::Value WindowsCustomerServiceWebViewPage::view() const
{
    using View = widgets::WebWindowView::Value;
    if (m_openGate.running()) return View::Loading;
    if (!m_webview && !m_errorMessage) return View::Loading;
    if (m_errorMessage) return View::Error;
    return View::Status;
}

void WindowsCustomerServiceWebViewPage::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    m_depth = platform::hostedPageDepth(m_container);
    // The loading view shows from the click on: the window is made after the page's first frame.
    QPointer<WindowsCustomerServiceWebViewPage> self(this);
    platform::afterFirstFrame(this, [self] {
        if (self) self->open();
    });
}

QCoro::Task<> WindowsCustomerServiceWebViewPage::open()
{
    if (!m_container) co_return;
    auto ticket = m_openGate.enter(clockOf(m_container));
    if (!ticket) co_return;
    clearError();
    QPointer<WindowsCustomerServiceWebViewPage> self(this);
    QPointer<di::Container> container = m_container;
    Clock* clock = container->read(clockProvider);
    const QUrl url(m_url);
    std::exception_ptr failure;
    try {
        if (m_webview) releaseWebview(m_webview, true);
        std::shared_ptr<platform::WebViewWindow> window = co_await platform::createWindowsNativeWebView(
            *container, QStringLiteral("在线客服"), 1080, 760, url.scheme().toLower() == QLatin1String("http"));
        if (!self) {
            window->close();
            co_return;
        }
        m_webview = window;
        connect(window.get(), &platform::WebViewWindow::navigatingChanged, this,
                [this](bool navigating) { handleNavigationChanged(navigating); });
        connect(window.get(), &platform::WebViewWindow::loadFailed, this, [this](const QString& reason) {
            if (m_webview) setError(kOpenFailedText, reason);
        });
        m_pageLoading = true;
        startLoadWatchdog();
        watchForClose(window.get());
        logging::Logger::app().info(QStringLiteral("[CustomerService] opening ") + loggedAddress(url));
        co_await platform::launchInWindow(window, url, *clock);
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    if (!self) co_return;
    ticket.release();
    // One failure, one message: a load failure already shown is not replaced by the launch's.
    if (failure && !m_errorMessage)
        setError(platform::shownFailureText(failure, kOpenFailedText), platform::failureText(failure));
    else if (failure)
        windowLog().info(QStringLiteral("opening ended after its failure: ") + platform::failureText(failure));
}

void WindowsCustomerServiceWebViewPage::reload()
{
    clearError();
    if (!m_webview) {
        open();
        return;
    }
    emit changed();
    startLoadWatchdog();
    m_webview->reload();
}

void WindowsCustomerServiceWebViewPage::showWindow()
{
    if (!m_webview) return;
    platform::showAndRaise(m_webview);
}

void WindowsCustomerServiceWebViewPage::closeAndPop()
{
    if (m_webview) releaseWebview(m_webview, true);
    popPage();
}

void WindowsCustomerServiceWebViewPage::clearError()
{
    m_loadWatchdog.reset();
    m_errorMessage.reset();
    m_pageLoading = true;
}

void WindowsCustomerServiceWebViewPage::startLoadWatchdog()
{
    m_loadWatchdog.reset();
    if (!m_container) return;
    Clock* clock = m_container->read(clockProvider);
    QPointer<WindowsCustomerServiceWebViewPage> self(this);
    m_loadWatchdog = clock->schedule(Millis(kLoadWatchdogMs), [self] {
        if (self)
            self->setError(QStringLiteral("客服页面加载超时，请检查网络后重试"),
                           QStringLiteral("Windows customer service page load timeout"));
    });
}

void WindowsCustomerServiceWebViewPage::setError(const QString& message, const QString& error)
{
    m_loadWatchdog.reset();
    windowLog().info(message + QStringLiteral(" (") + error + QStringLiteral(")"));
    if (m_webview) releaseWebview(m_webview, true);
    m_pageLoading = false;
    m_errorMessage = message;
    emit changed();
}

void WindowsCustomerServiceWebViewPage::releaseWebview(const std::shared_ptr<platform::WebViewWindow>& window,
                                                       bool close)
{
    const auto held = window; // `window` may be the member reset below
    disconnect(held.get(), &platform::WebViewWindow::navigatingChanged, this, nullptr);
    disconnect(held.get(), &platform::WebViewWindow::loadFailed, this, nullptr);
    if (held == m_webview) m_webview.reset();
    if (close) held->close();
}

void WindowsCustomerServiceWebViewPage::handleNavigationChanged(bool navigating)
{
    if (!m_webview) return;
    if (navigating) {
        m_pageLoading = true;
        startLoadWatchdog();
    } else {
        m_pageLoading = false;
        m_loadWatchdog.reset();
    }
    emit changed();
}

void WindowsCustomerServiceWebViewPage::watchForClose(platform::WebViewWindow* window)
{
    // A signal, not a waiting task: nothing of the page waits on a window it let go.
    connect(window, &platform::WebViewWindow::closed, this, [this, window] {
        if (m_webview.get() != window) return;
        // Closed by the user: the page goes with it.
        releaseWebview(m_webview, false);
        m_loadWatchdog.reset();
        emit changed();
        popPage();
    });
}

void WindowsCustomerServiceWebViewPage::popPage()
{
    platform::popHostedPage(m_container, m_depth);
}

} // namespace tavrel::customer_service
