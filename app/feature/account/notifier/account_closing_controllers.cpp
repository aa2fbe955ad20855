#include "account_closing_controllers.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "base/time/container_clock.h"
#include "app/core/session/auth_data_repository.h"
#include "app/core/session/sign_out.h"
#include "base/async/latch.h"

namespace tavrel::account {

QString accountCancellationFailureText(const api::ResponseFailure& failure)
{
    const QString reason = failure.when([](const api::ApiFailure& a) { return a.message; },
                                        [](const api::DioErrorFailure&) { return QStringLiteral("网络错误"); },
                                        [](const api::UnexpectedFailure&) { return QStringLiteral("未知错误"); });
    return QStringLiteral("注销失败：") + reason;
}

AccountClosingControllerBase::AccountClosingControllerBase(QObject* parent) : QObject(parent)
{
    connect(this, &AccountClosingControllerBase::confirmationsChanged, this,
            &AccountClosingControllerBase::canSubmitChanged);
    connect(this, &AccountClosingControllerBase::busyChanged, this, &AccountClosingControllerBase::canSubmitChanged);
}

QStringList AccountClosingControllerBase::warnings()
{
    return {QStringLiteral("账号注销后，所有数据将被清空且无法恢复"), QStringLiteral("未使用的会员时长将无法退还"),
            QStringLiteral("绑定的手机号将在180天内无法重新注册")};
}

QVariantList AccountClosingControllerBase::steps()
{
    const auto step = [](const char* number, const char* title, const char* text) {
        return QVariantMap{{QStringLiteral("number"), QString::fromUtf8(number)},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("text"), QString::fromUtf8(text)}};
    };
    return {step("1", "确认信息", "请仔细阅读注销说明和条款"), step("2", "身份验证", "需要通过手机验证码验证身份"),
            step("3", "等待处理", "我们将在7个工作日内处理您的申请")};
}

QStringList AccountClosingControllerBase::confirmationTexts()
{
    return {QStringLiteral("我已知晓账号注销后，所有数据将被清空且无法恢复"),
            QStringLiteral("我已知晓未使用的会员时长将无法退还"), QStringLiteral("我已阅读并同意 ")};
}

void AccountClosingControllerBase::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
}

QVariantList AccountClosingControllerBase::confirmations() const
{
    return {m_confirmed[0], m_confirmed[1], m_confirmed[2]};
}

bool AccountClosingControllerBase::canSubmit() const
{
    return m_confirmed[0] && m_confirmed[1] && m_confirmed[2] && !busy();
}

void AccountClosingControllerBase::toggle(int index)
{
    if (index < 0 || index >= 3) return;
    m_confirmed[std::size_t(index)] = !m_confirmed[std::size_t(index)];
    emit confirmationsChanged();
}

void AccountClosingControllerBase::submit()
{
    submitTask();
}

QCoro::Task<> AccountClosingControllerBase::submitTask()
{
    if (!canSubmit() || !m_container) co_return;
    auto ticket = m_submitGate.enter(clockOf(m_container));
    if (!ticket) co_return;
    QPointer<AccountClosingControllerBase> self(this);
    QPointer<di::Container> container = m_container;
    // Taken now: the page (and with it this controller) may be gone when the answer comes.
    const QString success = successText();
    Toast::loading(loadingText());
    // The connection ends before the closing is sent: the service ends the account's sign-in
    // with it, and would take no stop report after. A closing the service refuses calls the
    // ending off, and the account goes on.
    // Decided before the session ends here: the redirect to "/auth" then takes the page away.
    bool shown = false;
    const auto seen = [&shown, self] { shown = bool(self); };
    const auth::SessionEndOutcome outcome =
        co_await auth::endSession(container, auth::SessionEndKind::accountClosed, std::nullopt, seen);
    ticket.release();
    // Also removes the client's own error toast for a refusal.
    Toast::hide();
    if (outcome.refusal) {
        if (self) Toast::error(self->failureText(*outcome.refusal));
        co_return;
    }
    if (shown) Toast::success(success, Millis(2000));
}

} // namespace tavrel::account
