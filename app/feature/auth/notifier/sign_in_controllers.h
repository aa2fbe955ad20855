#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "app/feature/auth/model/account_failure_reason.h"
#include "app/feature/auth/model/password_rules.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/auth/notifier/code_countdown.h"
#include "app/feature/auth/notifier/code_sender.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::auth {

/// What both sign-in pages share: the account and code texts, the send button with its 60 s
/// countdown, the sign-in busy flag and the delayed move to "/". The controller lives as long
/// as its page, so a result that arrives after the page went finds it gone and says nothing.
class SignInControllerBase : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    /// The phone number or e-mail address as typed.
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
    /// The verification code as typed.
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    /// A sign-in request is in flight: the sign-in buttons are disabled and show their spinner.
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    /// The send button is enabled.
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY countdownChanged)
    /// Seconds shown while the send button is disabled.
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    /// "获取验证码", or the countdown followed by "秒后".
    Q_PROPERTY(QString sendCodeLabel READ sendCodeLabel NOTIFY countdownChanged)
    /// The application's display name once known; empty while it loads or when it failed.
    Q_PROPERTY(QString appName READ appName NOTIFY appNameChanged)
public:
    explicit SignInControllerBase(QObject* parent = nullptr);
    ~SignInControllerBase() override;

    QString account() const { return m_account; }
    void setAccount(const QString& value);
    QString code() const { return m_code; }
    void setCode(const QString& value);
    bool signingIn() const { return m_signInGate.running(); }
    bool canSendCode() const { return m_countdown.canSend(); }
    int countdown() const { return m_countdown.seconds(); }
    QString sendCodeLabel() const { return m_countdown.label(); }
    QString appName() const { return m_appName; }

    /// Sends a verification code to the account.
    Q_INVOKABLE void sendCode();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void accountChanged();
    void codeChanged();
    void signingInChanged();
    void countdownChanged();
    void appNameChanged();

protected:
    /// The toast for an empty account on sending a code.
    virtual QString emptyAccountMessage() const = 0;
    /// The kind of address a code may go to from this page.
    virtual CodeAddress codeAddress() const = 0;
    /// Runs a code sign-in with the given check and message; `fullSuccess` adds the user
    /// refresh and the forced device report.
    QCoro::Task<> runCodeLogin(QString emptyMessage, bool fullSuccess, widgets::ActionGate::Ticket ticket);
    /// The toast, the optional refresh and report, and "/" after 1500 ms.
    void loginSucceeded(bool fullSuccess);
    /// The success steps for a page that may have been taken away by the redirect its own
    /// sign-in caused; `removedSignedIn` is the page's flag from `removedSignedInFlag()`.
    static void afterSignIn(QPointer<SignInControllerBase> self, QPointer<di::Container> container,
                            std::shared_ptr<const bool> removedSignedIn, bool fullSuccess);
    /// Set when the page goes while the user is signed in: only the session that a sign-in of
    /// this page saved can have taken it away then, so its answer arrived while it was shown.
    /// A sign-in holds a copy across its request; a page left while still signed out leaves
    /// it false, and that answer stays silent.
    std::shared_ptr<const bool> removedSignedInFlag() const { return m_removedSignedIn; }
    /// The toast and, when `fullSuccess`, the user refresh and the forced device report.
    static void successSteps(di::Container* container, bool fullSuccess);
    Clock& clock() const;

    QPointer<di::Container> m_container;
    /// The sign-in buttons: one sign-in per click, none while one runs.
    widgets::ActionGate m_signInGate{[this] { emit signingInChanged(); }};

private:
    void updateAppName();

    QString m_account;
    QString m_code;
    QString m_appName;
    di::Subscription m_appInfo;
    CodeCountdown m_countdown{[this] { emit countdownChanged(); }};
    CodeSender m_codeSender;
    std::unique_ptr<TimerHandle> m_goHome;
    std::shared_ptr<bool> m_removedSignedIn = std::make_shared<bool>(false);
};

/// The sign-in page on "/auth": password and code tabs, guest sign-in, the agreement box.
class AuthPageController : public tavrel::auth::SignInControllerBase {
    Q_OBJECT
    QML_ELEMENT
    /// The tab shown: 0 password, 1 code.
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    /// A tab change is being animated.
    Q_PROPERTY(bool switching READ switching NOTIFY modeChanged)
    /// The password as typed; never logged or shown.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    /// A guest sign-in request is in flight.
    Q_PROPERTY(bool guestSigningIn READ guestSigningIn NOTIFY guestSigningInChanged)
    /// The agreement box; ticked when the page opens.
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)
public:
    explicit AuthPageController(QObject* parent = nullptr) : SignInControllerBase(parent) { }

    int mode() const { return m_mode; }
    bool switching() const { return m_switching; }
    QString password() const { return m_password; }
    void setPassword(const QString& value);
    bool guestSigningIn() const { return m_guestGate.running(); }
    bool agreed() const { return m_agreed; }
    void setAgreed(bool value);

    /// Password sign-in.
    Q_INVOKABLE void handleLogin();
    /// Code sign-in from the code tab.
    Q_INVOKABLE void loginWithCode();
    /// Guest sign-in.
    Q_INVOKABLE void handleGuestLogin();
    /// Starts a tab change; true when the page should animate to `index`.
    Q_INVOKABLE bool switchLoginMode(int index);
    /// The paged view settled on `index` (animation end or a drag).
    Q_INVOKABLE void pageSettled(int index);

signals:
    void modeChanged();
    void passwordChanged();
    void guestSigningInChanged();
    void agreedChanged();

protected:
    QString emptyAccountMessage() const override { return QStringLiteral("请输入手机号/邮箱"); }
    CodeAddress codeAddress() const override { return CodeAddress::phoneOrEmail; }

private:
    bool checkAgreement();
    QCoro::Task<> passwordTask(widgets::ActionGate::Ticket ticket);
    QCoro::Task<> guestTask(widgets::ActionGate::Ticket ticket);

    int m_mode = 0;
    bool m_switching = false;
    QString m_password;
    widgets::ActionGate m_guestGate{[this] { emit guestSigningInChanged(); }};
    bool m_agreed = true;
};

/// The code sign-in page on "/auth/code": phone number and code, no agreement box.
class AuthCodePageController : public tavrel::auth::SignInControllerBase {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AuthCodePageController(QObject* parent = nullptr) : SignInControllerBase(parent) { }

    /// Code sign-in.
    Q_INVOKABLE void loginWithCode();
    /// Back: pops when the router can, otherwise goes to "/auth".
    Q_INVOKABLE void goBack();

protected:
    QString emptyAccountMessage() const override { return QStringLiteral("请输入手机号"); }
    CodeAddress codeAddress() const override { return CodeAddress::phone; }
};

} // namespace tavrel::auth
