#include "app/core/platform/hosted_page_session.h"

#include "app/core/platform/native_web_view.h"
#include "app/core/platform/web_view_window.h"
#include "app/core/session/auth_service.h"
#include "base/logging/logger.h"

namespace tavrel::platform {

HostedPageSession::HostedPageSession(di::Container& container) : m_container(&container)
{
    // What an earlier run's web engine left of an account's pages outside the account's profile
    // goes at start; nothing of the engine is loaded for it.
    removeEngineProfileLeftovers();
    m_userId = container.read(AuthService::userId).value_or(QString());
    m_listening =
        container.listen(AuthService::userId, [this](const std::optional<QString>& userId) { userIdChanged(userId); });
}

void HostedPageSession::userIdChanged(const std::optional<QString>& userId)
{
    const QString now = userId.value_or(QString());
    if (now == m_userId || !m_container) return;
    m_userId = now;
    logging::Logger::app().info(QStringLiteral("[WebView] account changed: hosted windows closed, site data cleared"));
    // The folder is known at once on every platform here; the task finishes before control
    // returns to the event loop unless the folders plug-in waits.
    [](QPointer<di::Container> container) -> QCoro::Task<> {
        if (!container) co_return;
        const auto windows = container->read(webViewWindowsProvider);
        const QString folder = co_await webViewUserDataFolder(*container);
        if (windows) windows->endSession(folder);
    }(m_container);
}

const di::Provider<std::shared_ptr<HostedPageSession>>
    hostedPageSessionProvider("hostedPageSessionProvider",
                              [](di::Ref& ref) { return std::make_shared<HostedPageSession>(ref.container()); });

} // namespace tavrel::platform
