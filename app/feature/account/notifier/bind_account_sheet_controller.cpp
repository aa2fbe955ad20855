#include "bind_account_sheet_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_datasource.h"
#include "app/feature/auth/model/password_rules.h"
#include "app/core/session/user_info_notifier.h"
#include "app/core/session/auth_service.h"
#include "base/time/container_clock.h"

namespace tavrel::account {

namespace {

QCoro::Task<api::Result<api::Done>> sendThroughDatasource(QPointer<di::Container> container, QString account)
{
    if (!container) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("no container")));
    const auto source = container->read(auth::authDatasourceProvider);
    co_return co_await source->sendCode(std::move(account));
}

QCoro::Task<api::Result<api::Done>> bindThroughDatasource(QPointer<di::Container> container, QString account,
                                                          QString code, QString password)
{
    if (!container) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("no container")));
    const auto source = container->read(auth::authDatasourceProvider);
    co_return co_await source->bindAccount(std::move(account), std::move(code), std::move(password));
}

} // namespace

const di::Provider<BindAccountCalls> bindAccountCallsProvider("bindAccountCallsProvider", [](di::Ref& ref) {
    // The data source is read at each call, so the call goes through the API client of that
    // moment (it is rebuilt with the token and the live domain).
    QPointer<di::Container> container(&ref.container());
    BindAccountCalls calls;
    calls.sendCode = [container](QString account) { return sendThroughDatasource(container, std::move(account)); };
    calls.bindAccount = [container](QString account, QString code, QString password) {
        return bindThroughDatasource(container, std::move(account), std::move(code), std::move(password));
    };
    return calls;
});

const di::Provider<std::shared_ptr<BindCodeCountdown>>
    bindCodeCountdownProvider("bindCodeCountdownProvider", [](di::Ref& ref) {
        // Signing out ends the account's count; the next sign-in starts without one.
        ref.watch(loginStateProvider);
        return std::make_shared<BindCodeCountdown>(*ref.read(clockProvider));
    });

QString bindSheetFailureText(const QString& prefix, const api::ResponseFailure& failure)
{
    const auto* a = failure.asApi();
    return prefix + (a ? a->message : QStringLiteral("请求失败"));
}

BindAccountSheetController::BindAccountSheetController(QObject* parent) : QObject(parent)
{ }

BindAccountSheetController::~BindAccountSheetController() = default;

void BindAccountSheetController::setContainer(di::Container* container)
{
    m_container = container;
    if (m_countdown) disconnect(m_countdown.get(), nullptr, this, nullptr);
    m_countdown = container ? container->read(bindCodeCountdownProvider) : nullptr;
    if (m_countdown)
        connect(m_countdown.get(), &BindCodeCountdown::changed, this, &BindAccountSheetController::countdownChanged);
    emit countdownChanged();
}

void BindAccountSheetController::componentComplete()
{
    if (!m_container) setContainer(qml::containerOf(this));
    if (!m_container) qWarning("bind sheet: the QML engine has no container");
}

void BindAccountSheetController::setType(const QString& value)
{
    if (m_type == value) return;
    m_type = value;
    emit typeChanged();
}

QString BindAccountSheetController::title() const
{
    return isPhone() ? QStringLiteral("绑定手机号") : QStringLiteral("绑定邮箱");
}

QString BindAccountSheetController::subtitle() const
{
    return isPhone() ? QStringLiteral("用于找回密码和恢复账号权益") : QStringLiteral("用于接收验证码和账号安全提醒");
}

QString BindAccountSheetController::accountHint() const
{
    return isPhone() ? QStringLiteral("请输入手机号") : QStringLiteral("请输入邮箱地址");
}

void BindAccountSheetController::setAccount(const QString& value)
{
    if (m_account == value) return;
    m_account = value;
    emit accountChanged();
}

void BindAccountSheetController::setPassword(const QString& value)
{
    if (m_password == value) return;
    m_password = value;
    emit passwordChanged();
}

void BindAccountSheetController::setCode(const QString& value)
{
    if (m_code == value) return;
    m_code = value;
    emit codeChanged();
}

QString BindAccountSheetController::addressProblem(const QString& account) const
{
    return auth::codeAddressProblem(account, isPhone() ? auth::CodeAddress::phone : auth::CodeAddress::email);
}

QString BindAccountSheetController::sendCodeLabel() const
{
    return canSendCode() ? QStringLiteral("发送验证码") : QString::number(countdown()) + QLatin1Char('s');
}

void BindAccountSheetController::sendCode()
{
    // The account waits out its countdown, also across a sheet opened anew.
    if (!canSendCode() || !m_container) return;
    const QString account = m_account.trimmed();
    auto ticket = m_codeSender.click(clockOf(m_container), [&]() -> std::optional<auth::CodeSender::Refusal> {
        if (account.isEmpty()) return auth::CodeSender::Refusal{accountHint(), true};
        if (QString problem = addressProblem(account); !problem.isEmpty())
            return auth::CodeSender::Refusal{std::move(problem)};
        return std::nullopt;
    });
    if (!ticket) return;
    // The account's countdown: it starts for a code that went out, whether or not the sheet
    // is still open by then (its toasts go with it).
    const std::shared_ptr<BindCodeCountdown> countdown = m_countdown;
    auth::CodeSender::send(
        std::move(ticket), QPointer<QObject>(this), account, m_container->read(bindAccountCallsProvider).sendCode,
        [countdown] {
            if (countdown) countdown->start();
        },
        QStringLiteral("发送失败："),
        [](const api::ResponseFailure& failure) { return bindSheetFailureText({}, failure); });
}

void BindAccountSheetController::submit()
{
    auto ticket = m_submitGate.enter(clockOf(m_container));
    if (!ticket) return;
    const QString account = m_account.trimmed();
    const QString password = m_password.trimmed();
    const QString code = m_code.trimmed();
    if (account.isEmpty()) {
        Toast::info(accountHint());
        return;
    }
    if (const QString problem = addressProblem(account); !problem.isEmpty()) {
        Toast::error(problem);
        return;
    }
    if (password.isEmpty()) {
        Toast::info(QStringLiteral("请输入密码"));
        return;
    }
    // The password becomes the account's password: the one rule of every new password.
    if (!auth::isValidPassword(password)) {
        Toast::error(auth::kPasswordRuleMessage);
        return;
    }
    if (code.isEmpty()) {
        Toast::info(QStringLiteral("请输入验证码"));
        return;
    }
    submitTask(account, password, code, std::move(ticket));
}

QCoro::Task<> BindAccountSheetController::submitTask(QString account, QString password, QString code,
                                                     widgets::ActionGate::Ticket ticket)
{
    if (!m_container) co_return;
    QPointer<BindAccountSheetController> self(this);
    const QPointer<di::Container> container = m_container;
    const auto calls = m_container->read(bindAccountCallsProvider);
    const auto r = co_await calls.bindAccount(account, code, password);
    ticket.release();
    if (!r) {
        if (self) Toast::error(bindSheetFailureText(QStringLiteral("绑定失败："), r.error()));
        co_return;
    }
    if (self) Toast::success(QStringLiteral("绑定成功"));
    // The account changed at the service whether or not the sheet is still open: the current
    // user reloads so every page shows the binding.
    if (container) container->invalidate(userInfoNotifierProvider);
    if (self) emit self->closeRequested();
}

} // namespace tavrel::account
