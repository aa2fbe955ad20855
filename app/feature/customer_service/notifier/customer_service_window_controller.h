#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/platform/web_view_window.h"
#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/page_views.h"
#include "base/time/clock.h"

namespace tavrel::di {
class Container;
}

namespace tavrel::customer_service {

/// The customer-service page's window: it opens "在线客服" (1080 × 760) on `url`, watches the
/// load for 20 s, and ties the window's life to the page's: closing the window pops the page,
/// leaving the page closes the window.
class WindowsCustomerServiceWebViewPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The resolved customer-service address.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    /// What the page shows while its window is opened, failed or open.
    Q_PROPERTY(tavrel::widgets::WebWindowView::Value view READ view NOTIFY changed)
    /// The window's page is loading.
    Q_PROPERTY(bool pageLoading READ pageLoading NOTIFY changed)
    /// The error view's text.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    static constexpr int kLoadWatchdogMs = 20000;
    /// What the page says when the address could not be opened, whatever the cause.
    static inline const QString kOpenFailedText = QStringLiteral("客服页面无法打开，请检查网络后重试");

    explicit WindowsCustomerServiceWebViewPage(QObject* parent = nullptr);
    /// For tests: a controller on `container` without a QML engine.
    WindowsCustomerServiceWebViewPage(di::Container* container, QString url, QObject* parent = nullptr);
    ~WindowsCustomerServiceWebViewPage() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    widgets::WebWindowView::Value view() const;
    bool pageLoading() const { return m_pageLoading; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    /// The window this page holds, if any.
    std::shared_ptr<platform::WebViewWindow> window() const { return m_webview; }

    void classBegin() override { }
    void componentComplete() override;

    /// Opens the window and loads the address; one open at a time.
    QCoro::Task<> open();
    /// The refresh and "重新加载" buttons: a new window when there is none, else a reload.
    Q_INVOKABLE void reload();
    /// "切换到客服窗口".
    Q_INVOKABLE void showWindow();
    /// The bar's back button: closes the window, then leaves the page.
    Q_INVOKABLE void closeAndPop();

signals:
    void urlChanged();
    void changed();

private:
    void clearError();
    void startLoadWatchdog();
    void setError(const QString& message, const QString& error);
    void releaseWebview(const std::shared_ptr<platform::WebViewWindow>& window, bool close);
    void handleNavigationChanged(bool navigating);
    void watchForClose(platform::WebViewWindow* window);
    void popPage();

    QPointer<di::Container> m_container;
    QString m_url;
    std::shared_ptr<platform::WebViewWindow> m_webview;
    std::unique_ptr<TimerHandle> m_loadWatchdog;
    /// The window is being made and its page opened: a retry waits for it.
    widgets::ActionGate m_openGate{[this] { emit changed(); }};
    bool m_pageLoading = true;
    std::optional<QString> m_errorMessage;
    /// The router's stack depth when this page was on top: the page pops itself only then.
    std::size_t m_depth = 0;
};

} // namespace tavrel::customer_service
