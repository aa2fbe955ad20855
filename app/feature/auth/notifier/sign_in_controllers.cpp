#include "sign_in_controllers.h"

#include "base/async/async_value.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/toast/toast.h"
#include "app/core/session/user_info_notifier.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::auth {

namespace {

constexpr Millis kGoHomeDelay(1500);

QString thrownText()
{
    return QString::fromStdString(describeError(std::current_exception()));
}

} // namespace

// ---------------------------------------------------------------------------------------------

SignInControllerBase::SignInControllerBase(QObject* parent) : QObject(parent)
{ }

SignInControllerBase::~SignInControllerBase()
{
    // A sign-in page exists only while signed out (the router sends a signed-in user away), so
    // being signed in now means one of this page's sign-ins saved its session and the redirect
    // is taking the page away.
    if (m_container && m_container->read(loginStateProvider)) *m_removedSignedIn = true;
}

void SignInControllerBase::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) {
        qWarning("sign-in page: the QML engine has no container");
        return;
    }
    m_appInfo = m_container->listen(appInfoProvider, [this](const auto&) { updateAppName(); });
    updateAppName();
}

void SignInControllerBase::updateAppName()
{
    const auto info = m_container ? m_container->read(appInfoProvider).valueOrNull() : std::nullopt;
    const QString name = info ? info->name : QString();
    if (name == m_appName) return;
    m_appName = name;
    emit appNameChanged();
}

void SignInControllerBase::setAccount(const QString& value)
{
    if (m_account == value) return;
    m_account = value;
    emit accountChanged();
}

void SignInControllerBase::setCode(const QString& value)
{
    if (m_code == value) return;
    m_code = value;
    emit codeChanged();
}

Clock& SignInControllerBase::clock() const
{
    return clockOf(m_container);
}

void SignInControllerBase::sendCode()
{
    if (!m_container) return;
    // A code goes only to an address that can take one; nothing is sent and no countdown starts.
    auto ticket = m_codeSender.click(clock(), [this]() -> std::optional<CodeSender::Refusal> {
        if (m_account.isEmpty()) return CodeSender::Refusal{emptyAccountMessage()};
        if (QString problem = codeAddressProblem(m_account, codeAddress()); !problem.isEmpty())
            return CodeSender::Refusal{std::move(problem)};
        return std::nullopt;
    });
    if (!ticket) return;
    const auto repository = m_container->read(authDataRepositoryProvider);
    QPointer<SignInControllerBase> self(this);
    CodeSender::send(
        std::move(ticket), QPointer<QObject>(this), m_account.trimmed(),
        [repository](QString a) { return repository->sendSmsCode(a); },
        [self] {
            if (self) self->m_countdown.start(self->clock());
        },
        QStringLiteral("发送失败: "), failureReason);
}

void SignInControllerBase::successSteps(di::Container* container, bool fullSuccess)
{
    Toast::success(QStringLiteral("登录成功"));
    if (fullSuccess && container) {
        container->notifier(userInfoNotifierProvider)->refresh();
        container->notifier(device::deviceReportNotifierProvider)->reportIfNeeded(true);
    }
}

void SignInControllerBase::afterSignIn(QPointer<SignInControllerBase> self, QPointer<di::Container> container,
                                       std::shared_ptr<const bool> removedSignedIn, bool fullSuccess)
{
    if (self) {
        self->loginSucceeded(fullSuccess);
        return;
    }
    // Saving the session makes the router leave the sign-in page at once, before the answer
    // reaches this point; a page taken away by its own successful sign-in still greets the
    // user. A page the user left before the answer says nothing and starts nothing.
    if (container && removedSignedIn && *removedSignedIn) successSteps(container, fullSuccess);
}

void SignInControllerBase::loginSucceeded(bool fullSuccess)
{
    successSteps(m_container, fullSuccess);
    // The timer belongs to this page: when the redirect has already removed it, nothing happens.
    m_goHome = clock().schedule(kGoHomeDelay, [this] {
        if (m_container) m_container->read(appRouterProvider)->go(QStringLiteral("/"));
    });
}

QCoro::Task<> SignInControllerBase::runCodeLogin(QString emptyMessage, bool fullSuccess,
                                                 [[maybe_unused]] widgets::ActionGate::Ticket ticket)
{
    // The ticket lives as long as this sign-in: the buttons take no click until it has ended.
    if (m_account.isEmpty() || m_code.isEmpty()) {
        Toast::error(emptyMessage);
        co_return;
    }
    if (!m_container) co_return;
    QPointer<SignInControllerBase> self(this);
    const QPointer<di::Container> container = m_container;
    const std::shared_ptr<const bool> removedSignedIn = removedSignedInFlag();
    try {
        auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->smsLogin(m_account.trimmed(), m_code.trimmed());
        if (!r) {
            if (self) Toast::error(QStringLiteral("登录失败: ") + failureReason(r.error()));
        } else {
            afterSignIn(self, container, removedSignedIn, fullSuccess);
        }
    } catch (...) {
        rethrowIfAbandoned();
        if (self) Toast::error(QStringLiteral("登录失败: ") + thrownText());
    }
}

// ---------------------------------------------------------------------------------------------

void AuthPageController::setPassword(const QString& value)
{
    if (m_password == value) return;
    m_password = value;
    emit passwordChanged();
}

void AuthPageController::setAgreed(bool value)
{
    if (m_agreed == value) return;
    m_agreed = value;
    emit agreedChanged();
}

bool AuthPageController::checkAgreement()
{
    if (m_agreed) return true;
    Toast::error(QStringLiteral("请先同意服务条款和隐私政策"));
    return false;
}

void AuthPageController::handleLogin()
{
    auto ticket = m_signInGate.enter(clock());
    if (!ticket) return;
    passwordTask(std::move(ticket));
}

void AuthPageController::loginWithCode()
{
    auto ticket = m_signInGate.enter(clock());
    if (!ticket) return;
    if (!checkAgreement()) return;
    runCodeLogin(QStringLiteral("请输入手机号/邮箱和验证码"), true, std::move(ticket));
}

void AuthPageController::handleGuestLogin()
{
    if (signingIn()) return;
    auto ticket = m_guestGate.enter(clock());
    if (!ticket) return;
    guestTask(std::move(ticket));
}

QCoro::Task<> AuthPageController::passwordTask([[maybe_unused]] widgets::ActionGate::Ticket ticket)
{
    if (!checkAgreement()) co_return;
    if (account().isEmpty() || m_password.isEmpty()) {
        Toast::error(QStringLiteral("请填写完整信息"));
        co_return;
    }
    if (!m_container) co_return;
    QPointer<AuthPageController> self(this);
    const QPointer<di::Container> container = m_container;
    const std::shared_ptr<const bool> removedSignedIn = removedSignedInFlag();
    try {
        auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->userLogin(account().trimmed(), m_password.trimmed());
        if (!r) {
            if (self) Toast::error(QStringLiteral("登录失败: ") + failureReason(r.error()));
        } else {
            afterSignIn(QPointer<SignInControllerBase>(self.data()), container, removedSignedIn, true);
        }
    } catch (...) {
        rethrowIfAbandoned();
        if (self) Toast::error(QStringLiteral("登录失败: ") + thrownText());
    }
}

QCoro::Task<> AuthPageController::guestTask([[maybe_unused]] widgets::ActionGate::Ticket ticket)
{
    if (!checkAgreement()) co_return;
    if (!m_container) co_return;
    QPointer<AuthPageController> self(this);
    const QPointer<di::Container> container = m_container;
    const std::shared_ptr<const bool> removedSignedIn = removedSignedInFlag();
    try {
        auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->guestLogin();
        if (!r) {
            if (self) Toast::error(QStringLiteral("游客登录失败: ") + failureReason(r.error()));
        } else {
            afterSignIn(QPointer<SignInControllerBase>(self.data()), container, removedSignedIn, true);
        }
    } catch (...) {
        rethrowIfAbandoned();
        if (self) Toast::error(QStringLiteral("游客登录失败: ") + thrownText());
    }
}

bool AuthPageController::switchLoginMode(int index)
{
    if (index == m_mode || m_switching) return false;
    m_switching = true;
    emit modeChanged();
    return true;
}

void AuthPageController::pageSettled(int index)
{
    if (index < 0 || index > 1) return;
    if (index == m_mode && !m_switching) return;
    m_mode = index;
    m_switching = false;
    emit modeChanged();
}

// ---------------------------------------------------------------------------------------------

void AuthCodePageController::loginWithCode()
{
    auto ticket = m_signInGate.enter(clock());
    if (!ticket) return;
    runCodeLogin(QStringLiteral("请输入手机号和验证码"), false, std::move(ticket));
}

void AuthCodePageController::goBack()
{
    if (!m_container) return;
    auto router = m_container->read(appRouterProvider);
    if (router->canPop()) router->pop();
    else router->go(QStringLiteral("/auth"));
}

} // namespace tavrel::auth
