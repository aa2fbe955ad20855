#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <array>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"

namespace tavrel::account {

/// "注销失败：" and the reason: "未知错误", "网络错误" or the service's message.
QString accountCancellationFailureText(const api::ResponseFailure& failure);

/// What both account-closing pages share: the three confirmations, the busy flag, and the
/// cancellation at the service, which on success ends the sign-in on this device too (the
/// router then shows "/auth"). The controller lives as long as its page: an answer that arrives
/// after the page went shows no toast, while the session still ends.
class AccountClosingControllerBase : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    /// The three confirmations, in order.
    Q_PROPERTY(QVariantList confirmations READ confirmations NOTIFY confirmationsChanged)
    /// The request is on its way: the button shows its loading state.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// All three confirmed and not busy: the button has its action.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    /// The three warnings under "注销提示".
    Q_PROPERTY(QStringList warnings READ warnings CONSTANT)
    /// The three steps under "注销流程" as maps (number, title, text).
    Q_PROPERTY(QVariantList steps READ steps CONSTANT)
    /// The three confirmations' texts; the third is followed by the emphasised agreement name.
    Q_PROPERTY(QStringList confirmationTexts READ confirmationTexts CONSTANT)
public:
    explicit AccountClosingControllerBase(QObject* parent = nullptr);

    QVariantList confirmations() const;
    bool confirmed(int index) const { return index >= 0 && index < 3 && m_confirmed[std::size_t(index)]; }
    bool busy() const { return m_submitGate.running(); }
    bool canSubmit() const;
    static QStringList warnings();
    static QVariantList steps();
    static QStringList confirmationTexts();

    /// A tap on confirmation `index` flips it; also while busy (the request goes on).
    Q_INVOKABLE void toggle(int index);
    /// The button: nothing unless `canSubmit`.
    Q_INVOKABLE void submit();
    /// The submission as a task (the invokable starts it).
    QCoro::Task<> submitTask();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void confirmationsChanged();
    void busyChanged();
    void canSubmitChanged();

protected:
    /// The loading toast while the request runs.
    virtual QString loadingText() const = 0;
    /// The success toast.
    virtual QString successText() const = 0;
    /// The error toast for a failed request.
    virtual QString failureText(const api::ResponseFailure& failure) const = 0;

private:
    QPointer<di::Container> m_container;
    std::array<bool, 3> m_confirmed{false, false, false};
    widgets::ActionGate m_submitGate{[this] { emit busyChanged(); }};
};

/// "/account-delete", opened from the settings page: the application is sent to the service
/// and acknowledged only once the service has taken it.
class AccountDeletePageController : public tavrel::account::AccountClosingControllerBase {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AccountDeletePageController(QObject* parent = nullptr) : AccountClosingControllerBase(parent) { }

protected:
    QString loadingText() const override { return QStringLiteral("正在提交申请..."); }
    QString successText() const override { return QStringLiteral("注销申请已提交，我们将在7个工作日内处理"); }
    QString failureText(const api::ResponseFailure&) const override { return QStringLiteral("提交失败，请重试"); }
};

/// "/logout", opened only by its route.
class LogoutPageController : public tavrel::account::AccountClosingControllerBase {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LogoutPageController(QObject* parent = nullptr) : AccountClosingControllerBase(parent) { }

protected:
    QString loadingText() const override { return QStringLiteral("正在注销账号..."); }
    QString successText() const override { return QStringLiteral("账号注销成功"); }
    QString failureText(const api::ResponseFailure& failure) const override
    {
        return accountCancellationFailureText(failure);
    }
};

} // namespace tavrel::account
