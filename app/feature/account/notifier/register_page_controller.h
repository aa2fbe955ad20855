#pragma once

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

namespace tavrel::auth {

/// The registration page on "/register": account, code, password, confirmation, the agreement
/// box, the send button's countdown and the registration request. It lives as long as its page:
/// a code answer that arrives after the page went starts no countdown and shows no toast.
class RegisterPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY textsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY textsChanged)
    /// Never logged or shown.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY textsChanged)
    /// The agreement box; ticked when the page opens.
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)
    /// A registration request is in flight: "注册" is disabled and shows its spinner.
    Q_PROPERTY(bool registering READ registering NOTIFY registeringChanged)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY countdownChanged)
    /// Seconds shown while the send button is disabled: 60 down to 0.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    /// "获取验证码", or the countdown followed by "秒后".
    Q_PROPERTY(QString sendCodeLabel READ sendCodeLabel NOTIFY countdownChanged)
public:
    explicit RegisterPageController(QObject* parent = nullptr);
    ~RegisterPageController() override;

    QString account() const { return m_account; }
    void setAccount(const QString& value);
    QString code() const { return m_code; }
    void setCode(const QString& value);
    QString password() const { return m_password; }
    void setPassword(const QString& value);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString& value);
    bool agreed() const { return m_agreed; }
    void setAgreed(bool value);
    bool registering() const { return m_registerGate.running(); }
    bool canSendCode() const { return m_countdown.canSend(); }
    int countdown() const { return m_countdown.seconds(); }
    QString sendCodeLabel() const { return m_countdown.label(); }

    /// Sends a code to the trimmed account.
    Q_INVOKABLE void getVerificationCode();
    /// Checks the fields and registers.
    Q_INVOKABLE void handleRegister();
    /// Back and "登录": pops when the router can, otherwise goes to "/auth".
    Q_INVOKABLE void goBackToAuth();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void textsChanged();
    void agreedChanged();
    void registeringChanged();
    void countdownChanged();

private:
    QCoro::Task<> registerTask(widgets::ActionGate::Ticket ticket);

    QPointer<di::Container> m_container;
    QString m_account;
    QString m_code;
    QString m_password;
    QString m_confirmation;
    bool m_agreed = true;
    /// "注册": one request per click, none while one runs.
    widgets::ActionGate m_registerGate{[this] { emit registeringChanged(); }};
    CodeCountdown m_countdown{[this] { emit countdownChanged(); }};
    CodeSender m_codeSender;
    /// Set when the page goes while the user is signed in: only the session this page's
    /// registration saved can have done that (the router sends signed-in users away from it),
    /// so that answer still greets the new user.
    std::shared_ptr<bool> m_removedSignedIn = std::make_shared<bool>(false);
};

} // namespace tavrel::auth
