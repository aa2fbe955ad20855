#include "settings_page_controller.h"

#include "app/core/preferences/theme_preferences.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/core/session/sign_out.h"
#include "app/core/widgets/session_end_gate.h"

namespace tavrel::account {

void SettingsPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void SettingsPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void SettingsPageController::attach()
{
    m_theme = {};
    if (!m_container) return;
    m_theme = m_container->listen(themePreferencesProvider,
                                  std::function<void(const AppThemeMode&)>([this](const auto&) { updateThemeMode(); }));
    updateThemeMode();
}

void SettingsPageController::updateThemeMode()
{
    if (!m_container) return;
    const int mode = int(m_container->read(themePreferencesProvider));
    if (mode == m_themeMode) return;
    m_themeMode = mode;
    emit themeModeChanged();
}

bool SettingsPageController::dnsEnabled() const
{
    return m_container ? m_container->read(vpn::windowsDnsEnabledProvider) : true;
}

void SettingsPageController::logout()
{
    auto ticket = widgets::enterSessionEnd(m_container);
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), logoutTask());
}

QCoro::Task<> SettingsPageController::logoutTask()
{
    if (!m_container) co_return;
    QPointer<SettingsPageController> self(this);
    QPointer<di::Container> container = m_container;
    const AccountPageQuestion question = m_question;
    const widgets::ConfirmResult answer = co_await question(
        QStringLiteral("确认退出登录"), QStringLiteral("退出后将清理当前设备的登录状态，已购买权益不会受到影响。"),
        QStringLiteral("确认退出"), QStringLiteral("再想想"));
    if (!answer || !*answer || !self || !container) co_return;
    // From here on only the container is used: the redirect to "/auth" takes the page away.
    co_await auth::signOut(container);
}

void SettingsPageController::deleteAccount()
{
    auto ticket = widgets::enterSessionEnd(m_container);
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), deleteAccountTask());
}

QCoro::Task<> SettingsPageController::deleteAccountTask()
{
    if (!m_container) co_return;
    QPointer<SettingsPageController> self(this);
    QPointer<di::Container> container = m_container;
    const AccountPageQuestion question = m_question;
    const widgets::ConfirmResult answer =
        co_await question(QStringLiteral("注销账号"), QStringLiteral("注销后您的账户数据将被永久清空，请谨慎操作。"),
                          QStringLiteral("确认注销"), QStringLiteral("取消"));
    if (!answer || !*answer || !self || !container) co_return;
    if (const auto router = container->read(appRouterProvider)) router->push(QStringLiteral("/account-delete"));
}

} // namespace tavrel::account
