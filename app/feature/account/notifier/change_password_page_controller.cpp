#include "change_password_page_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/auth/model/account_failure_reason.h"
#include "app/feature/auth/model/password_rules.h"
#include "app/core/session/sign_out.h"
#include "base/async/async_value.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::auth {

namespace {

constexpr Millis kSignOutDelay(1200);

QColor changeStrengthColor(PasswordStrengthLevel level)
{
    switch (level) {
    case PasswordStrengthLevel::weak: return QColor(0xEF, 0x44, 0x44);
    case PasswordStrengthLevel::medium: return QColor(0xF5, 0x9E, 0x0B);
    case PasswordStrengthLevel::strong: return QColor(0x10, 0xB9, 0x81);
    case PasswordStrengthLevel::veryStrong: return QColor(0x25, 0x63, 0xEB);
    }
    return QColor(0xEF, 0x44, 0x44);
}

} // namespace

ChangePasswordPageController::ChangePasswordPageController(QObject* parent) : QObject(parent)
{ }

void ChangePasswordPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) qWarning("change-password page: the QML engine has no container");
}

void ChangePasswordPageController::setCurrentPassword(const QString& value)
{
    if (m_current == value) return;
    m_current = value;
    emit textsChanged();
}

void ChangePasswordPageController::setNewPassword(const QString& value)
{
    if (m_new == value) return;
    m_new = value;
    m_strengthScore = passwordStrengthScore(m_new);
    const PasswordStrengthLevel level = passwordStrengthLevel(m_strengthScore);
    m_strengthText = passwordStrengthText(level);
    m_strengthColor = changeStrengthColor(level);
    m_strengthRated = true;
    emit strengthChanged();
    emit textsChanged();
}

void ChangePasswordPageController::setConfirmation(const QString& value)
{
    if (m_confirmation == value) return;
    m_confirmation = value;
    emit textsChanged();
}

void ChangePasswordPageController::setOffline(bool value)
{
    if (m_offline == value) return;
    m_offline = value;
    emit offlineChanged();
}

void ChangePasswordPageController::submit()
{
    auto ticket = m_submitGate.enter(clockOf(m_container));
    if (!ticket) return;
    // The texts as typed: a password may hold spaces, which the rule then refuses.
    if (m_current.isEmpty()) {
        Toast::error(QStringLiteral("请输入当前密码"));
        return;
    }
    if (m_new.isEmpty()) {
        Toast::error(QStringLiteral("请输入新密码"));
        return;
    }
    if (!isValidPassword(m_new)) {
        Toast::error(QStringLiteral("新密码至少8位，且需包含字母和数字"));
        return;
    }
    if (m_new == m_current) {
        Toast::error(QStringLiteral("新密码不能与当前密码相同"));
        return;
    }
    if (m_confirmation != m_new) {
        Toast::error(QStringLiteral("两次输入的新密码不一致"));
        return;
    }
    submitTask(m_current, m_new, m_confirmation, m_offline, std::move(ticket));
}

QCoro::Task<> ChangePasswordPageController::submitTask(QString current, QString next, QString again, bool offline,
                                                       widgets::ActionGate::Ticket ticket)
{
    // Held to the end: after a change the page stays busy until the sign-out takes it away.
    if (!m_container) co_return;
    QPointer<ChangePasswordPageController> self(this);
    const QPointer<di::Container> container = m_container;
    bool changed = false;
    try {
        const auto repository = m_container->read(authDataRepositoryProvider);
        const auto r = co_await repository->resetPassword(current, next, again, offline);
        if (!r) {
            if (self) Toast::error(QStringLiteral("修改失败：") + failureReason(r.error()));
            co_return;
        }
        changed = true;
    } catch (...) {
        rethrowIfAbandoned();
        if (self)
            Toast::error(QStringLiteral("修改失败：")
                         + QString::fromStdString(describeError(std::current_exception())));
        co_return;
    }
    if (!changed) co_return;
    // From here on only the container is used: the page promised a sign-out with the new
    // password, so the session ends also when the page is closed before the steps finish. The
    // stored session is cleared whatever the service says to the logout request, so the page
    // never stays busy with nothing leading away from it.
    std::optional<Millis> pause;
    if (self) {
        Toast::success(QStringLiteral("密码修改成功，请重新登录"));
        pause = kSignOutDelay;
    }
    co_await endSession(container, SessionEndKind::passwordChanged, pause);
}

void ChangePasswordPageController::goBack()
{
    if (busy() || !m_container) return;
    const auto router = m_container->read(appRouterProvider);
    if (router->canPop()) router->pop();
    else router->go(QStringLiteral("/"));
}

} // namespace tavrel::auth
