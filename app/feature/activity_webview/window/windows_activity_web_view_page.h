#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/platform/web_view_window.h"
#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/page_views.h"
#include "app/feature/activity_webview/bridge/bridge_context.h"
#include "app/feature/activity_webview/bridge/bridge_dispatcher.h"
#include "app/feature/activity_webview/model/activity_args.h"
#include "app/feature/activity_webview/notifier/activity_webview_notifier.h"
#include "app/feature/activity_webview/window/windows_bridge_channel.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::activity {

/// The campaign page of the route `/activity`: it prepares the address, opens the campaign in a
/// window of its own wired to the bridge, watches the load (20 s) and the bridge handshake
/// (12 s, one reload), answers the page's requests, and ties the window's life to the page's.
class WindowsActivityWebViewPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// What the route passed: an ActivityArgs record or a query map.
    Q_PROPERTY(QVariant args READ args WRITE setArgs NOTIFY argsChanged)
    /// The bar's title: the page's title, or "活动".
    Q_PROPERTY(QString title READ barTitle NOTIFY changed)
    /// What the page shows while its window is opened, failed or open.
    Q_PROPERTY(tavrel::widgets::WebWindowView::Value view READ view NOTIFY changed)
    /// The error view's title and detail.
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The window's document is loading.
    Q_PROPERTY(bool pageLoading READ pageLoading NOTIFY changed)
    /// The window is shown (not hidden by this page).
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY changed)
public:
    static constexpr int kLoadWatchdogMs = 20000;
    static constexpr int kBridgeWatchdogMs = 12000;
    /// Requests of one window answered at a time; the rest are told the bridge is busy.
    static constexpr int kMaxCallsInFlight = 16;
    /// What the page says when the way to its address failed (no answer, a refused connection).
    static inline const QString kOpenFailedText = QStringLiteral("活动页面无法打开，请检查网络后重试");
    /// What it says when a server answered the address, or a redirect on the way, with what
    /// cannot be used: an error status, or a redirect that leads nowhere (another program's
    /// scheme, a file, a loop).
    static inline const QString kServerFailedText = QStringLiteral("活动页面无法打开，请稍后重试");
    /// The one wording of an address that did not open, whichever step met it (the redirect
    /// resolver or the window's load): `serverAnswered` when a server's answer ended it, false
    /// when the way to it failed before any answer.
    static QString openFailureText(bool serverAnswered);

    explicit WindowsActivityWebViewPage(QObject* parent = nullptr);
    /// For tests: a page on `container` without a QML engine; start() begins.
    WindowsActivityWebViewPage(di::Container* container, ActivityArgs args, QObject* parent = nullptr);
    ~WindowsActivityWebViewPage() override;

    QVariant args() const { return m_argsValue; }
    void setArgs(const QVariant& args);
    QString barTitle() const;
    widgets::WebWindowView::Value view() const;
    QString errorTitle() const;
    QString errorMessage() const;
    bool pageLoading() const { return m_pageLoading; }
    bool windowShown() const { return m_windowShown; }
    std::shared_ptr<platform::WebViewWindow> window() const { return m_webview; }

    void classBegin() override { }
    void componentComplete() override;
    /// Starts the preparation (after the page's first frame).
    void start();

    /// The bar's refresh and the error view's button.
    Q_INVOKABLE void retry();
    /// The bar's back button: closes the window, then leaves the page.
    Q_INVOKABLE void closeAndPop();
    /// "切换到活动窗口" / "重新显示活动窗口".
    Q_INVOKABLE void showWindow();

    /// Opens the window for `url`; one open at a time. Public for tests.
    QCoro::Task<> ensureOpened(QString url, bool force = false);

signals:
    void argsChanged();
    void changed();

private:
    class PageHost;
    /// What one open hands on from step to step.
    struct Launch;
    /// What an answer holds of the window it is answering for.
    struct AnswerScope;
    /// Whether the document that posted is still the window's main document.
    /// Whether a request came from the document the window shows: that one, another (a frame,
    /// a document of another origin), one a newer document has replaced since, or unknown
    /// (the window did not say in time).
    enum class DocumentCheck { same, other, replaced, unknown };

    void watchNotifier();
    void handleState(const ActivityState& state);
    QCoro::Task<QString> resolveLaunchUrl(QString url, QUrl& vouchedFor);
    std::optional<QString> refusedLaunch(const QUrl& target, bool plainHttp) const;
    void wireWindow(std::shared_ptr<platform::WebViewWindow> window);
    void handleNavigationChanged(bool navigating);
    QCoro::Task<> settleCompletedNavigation(std::shared_ptr<platform::WebViewWindow> window, QString readyDocument);
    void documentArrived();
    void handleBridgeRequest(bridge::BridgeRequest request, platform::WebMessage message);
    QCoro::Task<> answer(bridge::BridgeRequest request, platform::WebMessage message);
    QCoro::Task<DocumentCheck> checkDocument(std::shared_ptr<platform::WebViewWindow> window,
                                             platform::WebMessage message);
    QCoro::Task<bool> hideForMainWindow(const AnswerScope& scope);
    void handleBridgeReady(const std::optional<QString>& documentId = std::nullopt);
    void startLoadWatchdog();
    void startBridgeWatchdog();
    void setFailure(const QString& message, const QString& error);
    void failLoad(const QString& message, const QString& reason);
    void clearFailure();
    void watchForClose(platform::WebViewWindow* window);
    void releaseWebview(std::shared_ptr<platform::WebViewWindow> window, bool close);
    void takeDownSpinner();
    QCoro::Task<> showMainWindow();
    std::optional<BridgeDelivery> deliveryFor(const platform::WebMessage& message) const;

    QPointer<di::Container> m_container;
    QVariant m_argsValue;
    std::shared_ptr<const ActivityArgs> m_args;
    std::shared_ptr<ActivityWebViewNotifier> m_notifier;
    std::optional<di::Subscription> m_stateSubscription, m_loginSubscription;
    std::shared_ptr<PageHost> m_host;

    std::shared_ptr<platform::WebViewWindow> m_webview;
    std::unique_ptr<WindowsBridgeChannel> m_channel;
    /// Shared with the answers in flight: a login may wait for minutes after the window went.
    std::shared_ptr<bridge::BridgeDispatcher> m_dispatcher;
    std::unique_ptr<TimerHandle> m_loadWatchdog, m_bridgeWatchdog;
    /// The window's opens: one at a time; 重新加载 starts one for each gesture.
    widgets::ActionGate m_openGate;
    bool m_pageLoading = true;
    bool m_bridgeReady = false;
    bool m_windowShown = false;
    bool m_loadingShown = false;
    int m_bridgeReloads = 0;
    /// The transport id of the document that made the bridge ready, and of the one that was
    /// ready when the current navigation started: a navigation refused before it left that
    /// document leaves the page as it was.
    std::optional<QString> m_readyDocument, m_readyBeforeNavigation;
    /// The answers running for the current window (shared with them: they end after it may).
    std::shared_ptr<int> m_callsInFlight = std::make_shared<int>(0);
    QString m_title;
    std::optional<QString> m_openedUrl;
    std::optional<QUrl> m_launchedUrl;
    /// The origin whose documents may use the privileged methods; none for a window that
    /// opened an address the client's own data did not name.
    std::optional<bridge::WebOrigin> m_trustedOrigin;
    std::optional<QString> m_localFailure;
    std::size_t m_depth = 0;
};

} // namespace tavrel::activity
