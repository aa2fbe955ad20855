#include "register_page_controller.h"

#include "app/core/session/auth_service.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/auth/model/account_failure_reason.h"
#include "app/feature/auth/model/password_rules.h"
#include "base/async/async_value.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::auth {

namespace {

QString thrownText()
{
    return QString::fromStdString(describeError(std::current_exception()));
}

} // namespace

RegisterPageController::RegisterPageController(QObject* parent) : QObject(parent)
{ }

RegisterPageController::~RegisterPageController()
{
    if (m_container && m_container->read(loginStateProvider)) *m_removedSignedIn = true;
}

void RegisterPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) qWarning("registration page: the QML engine has no container");
}

void RegisterPageController::setAccount(const QString& value)
{
    if (m_account == value) return;
    m_account = value;
    emit textsChanged();
}

void RegisterPageController::setCode(const QString& value)
{
    if (m_code == value) return;
    m_code = value;
    emit textsChanged();
}

void RegisterPageController::setPassword(const QString& value)
{
    if (m_password == value) return;
    m_password = value;
    emit textsChanged();
}

void RegisterPageController::setConfirmation(const QString& value)
{
    if (m_confirmation == value) return;
    m_confirmation = value;
    emit textsChanged();
}

void RegisterPageController::setAgreed(bool value)
{
    if (m_agreed == value) return;
    m_agreed = value;
    emit agreedChanged();
}

void RegisterPageController::getVerificationCode()
{
    const QString account = m_account.trimmed();
    auto ticket = m_codeSender.click(clockOf(m_container), [&]() -> std::optional<CodeSender::Refusal> {
        if (account.isEmpty()) return CodeSender::Refusal{QStringLiteral("请输入手机号/邮箱")};
        if (QString problem = codeAddressProblem(account, CodeAddress::phoneOrEmail); !problem.isEmpty())
            return CodeSender::Refusal{std::move(problem)};
        return std::nullopt;
    });
    if (!ticket || !m_container) return;
    const auto repository = m_container->read(authDataRepositoryProvider);
    QPointer<RegisterPageController> self(this);
    // The countdown and its timer belong to the page: a page already gone starts neither.
    CodeSender::send(
        std::move(ticket), QPointer<QObject>(this), account,
        [repository](QString a) { return repository->sendSmsCode(a); },
        [self] {
            if (self) self->m_countdown.start(clockOf(self->m_container));
        },
        QStringLiteral("发送失败: "), failureReason);
}

void RegisterPageController::handleRegister()
{
    auto ticket = m_registerGate.enter(clockOf(m_container));
    if (!ticket) return;
    if (m_account.trimmed().isEmpty() || m_code.isEmpty() || m_password.isEmpty() || m_confirmation.isEmpty()) {
        Toast::error(QStringLiteral("请填写完整信息"));
        return;
    }
    // The password is sent trimmed: the rule applies to what is sent.
    if (!isValidPassword(m_password.trimmed())) {
        Toast::error(kPasswordRuleMessage);
        return;
    }
    if (m_password != m_confirmation) {
        Toast::error(QStringLiteral("两次输入的密码不一致"));
        return;
    }
    if (!m_agreed) {
        Toast::error(QStringLiteral("请同意服务条款和隐私政策"));
        return;
    }
    registerTask(std::move(ticket));
}

QCoro::Task<> RegisterPageController::registerTask([[maybe_unused]] widgets::ActionGate::Ticket ticket)
{
    // The ticket lives as long as this request: the button takes no click until it has ended.
    if (!m_container) co_return;
    QPointer<RegisterPageController> self(this);
    const std::shared_ptr<const bool> removedSignedIn = m_removedSignedIn;
    try {
        const auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->userRegister(m_account.trimmed(), m_password.trimmed(), m_code.trimmed());
        // Saving the session signs the user in and the router takes this page away at once,
        // usually before the answer gets here: such a page still greets the new user.
        const bool shown = self || *removedSignedIn;
        if (!r) {
            if (self) Toast::error(QStringLiteral("注册失败: ") + failureReason(r.error()));
        } else if (shown) {
            Toast::success(QStringLiteral("注册成功"));
        }
    } catch (...) {
        rethrowIfAbandoned();
        if (self) Toast::error(QStringLiteral("注册失败: ") + thrownText());
    }
}

void RegisterPageController::goBackToAuth()
{
    if (!m_container) return;
    const auto router = m_container->read(appRouterProvider);
    if (router->canPop()) router->pop();
    else router->go(QStringLiteral("/auth"));
}

} // namespace tavrel::auth
