#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/done.h"
#include "app/core/api/response_model.h"
#include "base/di/container.h"
#include "app/feature/auth/notifier/code_countdown.h"
#include "app/feature/auth/notifier/code_sender.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/clock.h"

namespace tavrel::account {

/// The two service calls of the bind sheet. By default they go straight to `AuthDatasource`
/// (send code, then bind); tests put answers of their own here.
struct BindAccountCalls {
    /// POST /api/send_code for the account.
    std::function<QCoro::Task<api::Result<api::Done>>(QString account)> sendCode;
    /// POST /api/yk_bind with the account, the code and the password.
    std::function<QCoro::Task<api::Result<api::Done>>(QString account, QString code, QString password)> bindAccount;
};

extern const di::Provider<BindAccountCalls> bindAccountCallsProvider;

/// The bind sheet's wait between two codes. It belongs to the signed-in account, not to the
/// sheet: closing and opening the sheet again keeps counting, so no second code can be asked
/// for before the 60 s are over. Signing out ends it; a new sign-in starts without one.
class BindCodeCountdown : public QObject {
    Q_OBJECT
public:
    explicit BindCodeCountdown(Clock& clock) : m_clock(&clock) { }

    /// Starts again from 60, dropping a count that runs.
    void start() { m_countdown.start(*m_clock); }
    int seconds() const { return m_countdown.seconds(); }
    bool canSend() const { return m_countdown.canSend(); }
    bool running() const { return m_countdown.running(); }

signals:
    void changed();

private:
    Clock* m_clock;
    auth::CodeCountdown m_countdown{[this] { emit changed(); }, auth::CountdownEnd::zeroIdle};
};

extern const di::Provider<std::shared_ptr<BindCodeCountdown>> bindCodeCountdownProvider;

/// "发送失败：" / "绑定失败：" followed by the service's message, or "请求失败" for any other
/// failure.
QString bindSheetFailureText(const QString& prefix, const api::ResponseFailure& failure);

/// The bind sheet (`showBindAccountSheet(type)`): its texts by type, the account, password and
/// code as typed, the send button with the account's 60 s countdown, and submit. It lives
/// exactly as long as the sheet: an answer that arrives after the sheet closed shows nothing
/// and touches no sheet state; the reload of the current user after a successful binding and
/// the countdown after a code that went out (both the account's) still happen.
class BindAccountSheetController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// "phone" selects the mobile-number form; any other text the e-mail form.
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    /// The type is "phone".
    Q_PROPERTY(bool isPhone READ isPhone NOTIFY typeChanged)
    /// "绑定手机号" or "绑定邮箱".
    Q_PROPERTY(QString title READ title NOTIFY typeChanged)
    /// The line under the title.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY typeChanged)
    /// "请输入手机号" or "请输入邮箱地址": the account field's hint and the empty-account toast.
    Q_PROPERTY(QString accountHint READ accountHint NOTIFY typeChanged)
    /// The account as typed.
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    /// The password as typed; never logged or shown.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    /// The code as typed.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    /// A bind request is in flight: "确认绑定" shows its spinner and ignores taps.
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    /// Seconds before another code may be asked for; 0 when it may.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    /// The send button is enabled (the countdown is below 1).
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY countdownChanged)
    /// "发送验证码", or the countdown followed by "s".
    Q_PROPERTY(QString sendCodeLabel READ sendCodeLabel NOTIFY countdownChanged)
public:
    explicit BindAccountSheetController(QObject* parent = nullptr);
    ~BindAccountSheetController() override;

    QString type() const { return m_type; }
    void setType(const QString& value);
    bool isPhone() const { return m_type == QLatin1String("phone"); }
    QString title() const;
    QString subtitle() const;
    QString accountHint() const;
    QString account() const { return m_account; }
    void setAccount(const QString& value);
    QString password() const { return m_password; }
    void setPassword(const QString& value);
    QString code() const { return m_code; }
    void setCode(const QString& value);
    bool submitting() const { return m_submitGate.running(); }
    int countdown() const { return m_countdown ? m_countdown->seconds() : 0; }
    bool canSendCode() const { return !m_countdown || m_countdown->canSend(); }
    QString sendCodeLabel() const;
    /// Whether the countdown's timer is running (at most one ever is).
    bool countdownRunning() const { return m_countdown && m_countdown->running(); }

    /// Sends a code to the account.
    Q_INVOKABLE void sendCode();
    /// Checks the texts in order and binds.
    Q_INVOKABLE void submit();

    /// Uses `container` instead of the QML engine's (tests without a sheet).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void typeChanged();
    void accountChanged();
    void passwordChanged();
    void codeChanged();
    void submittingChanged();
    void countdownChanged();
    /// A binding succeeded: the sheet closes.
    void closeRequested();

private:
    /// What is wrong with the trimmed account as this form's kind of address; empty when fine.
    QString addressProblem(const QString& account) const;
    QCoro::Task<> submitTask(QString account, QString password, QString code, widgets::ActionGate::Ticket ticket);

    QPointer<di::Container> m_container;
    QString m_type;
    QString m_account;
    QString m_password;
    QString m_code;
    /// "确认绑定": one request per click, none while one runs.
    widgets::ActionGate m_submitGate{[this] { emit submittingChanged(); }};
    std::shared_ptr<BindCodeCountdown> m_countdown;
    auth::CodeSender m_codeSender;
};

} // namespace tavrel::account
