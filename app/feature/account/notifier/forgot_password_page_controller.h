#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/auth/notifier/code_countdown.h"
#include "app/feature/auth/notifier/code_sender.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::auth {

/// The password recovery page on "/forgot-password": account, a code of at most 4 digits, the
/// new password with its strength meter, the confirmation, the send button's countdown and the
/// reset. It lives as long as its page; its timers end with it.
class ForgotPasswordPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY textsChanged)
    /// Only ASCII digits, at most 4: anything else typed is dropped.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY textsChanged)
    /// Never logged or shown.
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY textsChanged)
    /// A reset request is in flight, or succeeded and the page is about to leave.
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    /// A code request is in flight.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    /// Seconds left before another code may be asked for: 60 down to 1, then 0.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY sendStateChanged)
    /// "获取验证码", "发送中", or the countdown followed by "s 后".
    Q_PROPERTY(QString sendCodeLabel READ sendCodeLabel NOTIFY sendStateChanged)
    /// "确认修改" has an action: not submitting, account and code filled (trimmed), both
    /// passwords filled (as typed).
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(int strengthScore READ strengthScore NOTIFY strengthChanged)
    Q_PROPERTY(QString strengthText READ strengthText NOTIFY strengthChanged)
    Q_PROPERTY(QColor strengthColor READ strengthColor NOTIFY strengthChanged)
    /// The password has been rated since the page opened: until then the meter is drawn in the
    /// theme's neutral hint colour (a fixed grey would not read on every theme).
    Q_PROPERTY(bool strengthRated READ strengthRated NOTIFY strengthChanged)
public:
    explicit ForgotPasswordPageController(QObject* parent = nullptr);
    ~ForgotPasswordPageController() override;

    QString account() const { return m_account; }
    void setAccount(const QString& value);
    QString code() const { return m_code; }
    void setCode(const QString& value);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& value);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString& value);
    bool submitting() const { return m_submitGate.running(); }
    bool sending() const { return m_codeSender.sending(); }
    int countdown() const { return m_countdown.seconds(); }
    bool canSendCode() const { return !sending() && m_countdown.canSend(); }
    QString sendCodeLabel() const;
    bool canSubmit() const;
    int strengthScore() const { return m_strengthScore; }
    QString strengthText() const { return m_strengthText; }
    QColor strengthColor() const { return m_strengthColor; }
    bool strengthRated() const { return m_strengthRated; }

    /// What the code field keeps of a typed text: its ASCII digits, the first 4.
    static QString filterCode(const QString& typed);

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void submit();
    /// Back: nothing while submitting; otherwise pops when the router can, else "/auth".
    Q_INVOKABLE void goBack();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void textsChanged();
    void submittingChanged();
    void sendingChanged();
    void countdownChanged();
    void sendStateChanged();
    void canSubmitChanged();
    void strengthChanged();

private:
    QCoro::Task<> submitTask(QString account, QString code, QString password, widgets::ActionGate::Ticket ticket);
    void updatePasswordStrength();
    void leave();

    QPointer<di::Container> m_container;
    QString m_account;
    QString m_code;
    QString m_newPassword;
    QString m_confirmation;
    /// "重置密码": one request per click, none while one runs.
    widgets::ActionGate m_submitGate{[this] { emit submittingChanged(); }};
    /// Held once the password was reset, until the page leaves.
    widgets::ActionGate::Ticket m_leaving;
    CodeCountdown m_countdown{[this] { emit countdownChanged(); }, CountdownEnd::zeroIdle};
    CodeSender m_codeSender{[this] { emit sendingChanged(); }};
    int m_strengthScore = 0;
    QString m_strengthText = QStringLiteral("密码强度");
    QColor m_strengthColor = QColor(0x94, 0xA3, 0xB8);
    bool m_strengthRated = false;
    std::unique_ptr<TimerHandle> m_leave;
};

} // namespace tavrel::auth
