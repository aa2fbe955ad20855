#include "forgot_password_page_controller.h"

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

/// The first thing wrong with the trimmed account, in the order both the send button and the
/// reset check it; none when it is a mainland mobile number or an e-mail address.
std::optional<QString> accountProblem(const QString& account)
{
    if (account.isEmpty()) return QStringLiteral("请输入手机号或邮箱");
    if (const QString problem = codeAddressProblem(account, CodeAddress::phoneOrEmail); !problem.isEmpty())
        return problem;
    return std::nullopt;
}

constexpr int kCodeLength = 4;
constexpr Millis kLeaveDelay(1200);

QColor recoveryStrengthColor(PasswordStrengthLevel level)
{
    switch (level) {
    case PasswordStrengthLevel::weak: return QColor(0xDC, 0x26, 0x26);
    case PasswordStrengthLevel::medium: return QColor(0xD9, 0x77, 0x06);
    case PasswordStrengthLevel::strong: return QColor(0x05, 0x96, 0x69);
    case PasswordStrengthLevel::veryStrong: return QColor(0x20, 0x26, 0x36);
    }
    return QColor(0xDC, 0x26, 0x26);
}

} // namespace

ForgotPasswordPageController::ForgotPasswordPageController(QObject* parent) : QObject(parent)
{
    connect(this, &ForgotPasswordPageController::textsChanged, this, &ForgotPasswordPageController::canSubmitChanged);
    connect(this, &ForgotPasswordPageController::submittingChanged, this,
            &ForgotPasswordPageController::canSubmitChanged);
    connect(this, &ForgotPasswordPageController::sendingChanged, this, &ForgotPasswordPageController::sendStateChanged);
    connect(this, &ForgotPasswordPageController::countdownChanged, this,
            &ForgotPasswordPageController::sendStateChanged);
}

ForgotPasswordPageController::~ForgotPasswordPageController() = default;

void ForgotPasswordPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) qWarning("password recovery page: the QML engine has no container");
}

QString ForgotPasswordPageController::filterCode(const QString& typed)
{
    QString digits;
    for (const QChar c : typed) {
        if (digits.size() == kCodeLength) break;
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits;
}

void ForgotPasswordPageController::setAccount(const QString& value)
{
    if (m_account == value) return;
    m_account = value;
    emit textsChanged();
}

void ForgotPasswordPageController::setCode(const QString& value)
{
    const QString kept = filterCode(value);
    if (m_code == kept) {
        // The field may still show what was dropped: tell it to read the kept text again.
        if (kept != value) emit textsChanged();
        return;
    }
    m_code = kept;
    emit textsChanged();
}

void ForgotPasswordPageController::setNewPassword(const QString& value)
{
    if (m_newPassword == value) return;
    m_newPassword = value;
    updatePasswordStrength();
    emit textsChanged();
}

void ForgotPasswordPageController::setConfirmation(const QString& value)
{
    if (m_confirmation == value) return;
    m_confirmation = value;
    emit textsChanged();
}

void ForgotPasswordPageController::updatePasswordStrength()
{
    m_strengthScore = passwordStrengthScore(m_newPassword);
    const PasswordStrengthLevel level = passwordStrengthLevel(m_strengthScore);
    m_strengthText = passwordStrengthText(level);
    m_strengthColor = recoveryStrengthColor(level);
    m_strengthRated = true;
    emit strengthChanged();
}

QString ForgotPasswordPageController::sendCodeLabel() const
{
    if (sending()) return QStringLiteral("发送中");
    if (m_countdown.seconds() >= 1) return QString::number(m_countdown.seconds()) + QStringLiteral("s 后");
    return QStringLiteral("获取验证码");
}

bool ForgotPasswordPageController::canSubmit() const
{
    return !submitting() && !m_account.trimmed().isEmpty() && !m_code.trimmed().isEmpty() && !m_newPassword.isEmpty()
        && !m_confirmation.isEmpty();
}

void ForgotPasswordPageController::sendCode()
{
    if (m_countdown.seconds() >= 1) return;
    const QString account = m_account.trimmed();
    auto ticket = m_codeSender.click(clockOf(m_container), [&]() -> std::optional<CodeSender::Refusal> {
        if (auto problem = accountProblem(account)) return CodeSender::Refusal{std::move(*problem)};
        return std::nullopt;
    });
    if (!ticket || !m_container) return;
    const auto repository = m_container->read(authDataRepositoryProvider);
    QPointer<ForgotPasswordPageController> self(this);
    CodeSender::send(
        std::move(ticket), QPointer<QObject>(this), account,
        [repository](QString a) { return repository->sendSmsCode(a); },
        [self] {
            if (self) self->m_countdown.start(clockOf(self->m_container));
        },
        QStringLiteral("发送失败："), failureReason);
}

void ForgotPasswordPageController::submit()
{
    auto ticket = m_submitGate.enter(clockOf(m_container));
    if (!ticket) return;
    const QString account = m_account.trimmed();
    const QString code = m_code.trimmed();
    if (const auto problem = accountProblem(account)) {
        Toast::error(*problem);
        return;
    }
    if (code.isEmpty()) {
        Toast::error(QStringLiteral("请输入验证码"));
        return;
    }
    if (m_newPassword.isEmpty()) {
        Toast::error(QStringLiteral("请输入新密码"));
        return;
    }
    if (!isValidPassword(m_newPassword)) {
        Toast::error(kPasswordRuleMessage);
        return;
    }
    if (m_newPassword != m_confirmation) {
        Toast::error(QStringLiteral("两次输入的密码不一致"));
        return;
    }
    submitTask(account, code, m_newPassword, std::move(ticket));
}

QCoro::Task<> ForgotPasswordPageController::submitTask(QString account, QString code, QString password,
                                                       widgets::ActionGate::Ticket ticket)
{
    if (!m_container) co_return;
    QPointer<ForgotPasswordPageController> self(this);
    try {
        const auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->forgetPassword(account, code, password);
        if (!self) co_return;
        if (!r) {
            Toast::error(QStringLiteral("重置失败：") + failureReason(r.error()));
            co_return;
        }
        // Submitting stays set: the button keeps its spinner until the page has left.
        self->m_leaving = std::move(ticket);
        Toast::success(QStringLiteral("密码已重置，请登录"));
        self->m_leave = clockOf(self->m_container).schedule(kLeaveDelay, [raw = self.data()] { raw->leave(); });
    } catch (...) {
        rethrowIfAbandoned();
        if (!self) co_return;
        Toast::error(QStringLiteral("重置失败：") + QString::fromStdString(describeError(std::current_exception())));
    }
}

void ForgotPasswordPageController::leave()
{
    if (!m_container) return;
    const auto router = m_container->read(appRouterProvider);
    if (router->canPop()) router->pop();
    else router->go(QStringLiteral("/auth"));
}

void ForgotPasswordPageController::goBack()
{
    if (submitting()) return;
    leave();
}

} // namespace tavrel::auth
