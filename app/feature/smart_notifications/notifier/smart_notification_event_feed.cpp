#include "smart_notification_event_feed.h"

#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/smart_notifications/data/notification_repository.h"
#include "app/feature/version_update/notifier/version_update_notifier.h"
#include "base/time/container_clock.h"

namespace tavrel::smart_notifications {

namespace {
QDateTime localNow(di::Container* container)
{
    return QDateTime::fromMSecsSinceEpoch(clockOf(container).epochMs());
}
} // namespace

SmartNotification connectionNotification(const QDateTime& at)
{
    return SmartNotification::make(QStringLiteral("连接成功"), QStringLiteral("您已成功连接到服务器。"),
                                   NotificationType::connection, NotificationPriority::normal, at);
}

SmartNotification updateNotification(const version_update::VersionUpdateInfo& update, const QString& appName,
                                     const QDateTime& at)
{
    const QString version = update.latestVersion.isEmpty() ? QString() : QStringLiteral(" ") + update.latestVersion;
    return SmartNotification::make(QStringLiteral("新版本发布"), appName + version + QStringLiteral(" 新版本已发布。"),
                                   NotificationType::update, NotificationPriority::normal, at);
}

SmartNotificationEventFeed::SmartNotificationEventFeed(di::Container& container) : m_container(&container)
{
    m_connection = container.listen(
        vpn::vpnConnectionNotifierProvider, [this](const vpn::VpnConnectionState& s) { onConnection(s); }, true);
    m_version = container.listen(
        version_update::versionUpdateNotifierProvider,
        [this](const version_update::VersionUpdateState& s) { onVersionCheck(s); }, true);
}

void SmartNotificationEventFeed::onConnection(const vpn::VpnConnectionState& state)
{
    if (!m_container) return;
    const bool connected = state.is<vpn::VpnConnectionState::Connected>();
    if (connected == m_connectedSince.has_value()) return;
    const QDateTime now = localNow(m_container);
    const auto repository = m_container->read(notificationRepositoryProvider);
    if (connected) {
        m_connectedSince = now;
        repository->addNotification(connectionNotification(now));
        return;
    }
    const QDateTime since = *m_connectedSince;
    m_connectedSince.reset();
    repository->addConnectedTime(since, now);
}

void SmartNotificationEventFeed::onVersionCheck(const version_update::VersionUpdateState& state)
{
    if (!m_container) return;
    const auto* available = std::get_if<version_update::VersionUpdateAvailable>(&state);
    if (!available) {
        // Each check passes through `checking`; only a check that ends in an offer counts.
        if (std::holds_alternative<version_update::VersionUpdateChecking>(state)) m_updateOffered = false;
        return;
    }
    if (m_updateOffered) return;
    m_updateOffered = true;
    const auto repository = m_container->read(notificationRepositoryProvider);
    const SmartNotification notice =
        updateNotification(available->updateInfo, repository->appName(), localNow(m_container));
    // A version already announced is not announced again by a later check.
    for (const SmartNotification& n : repository->notifications())
        if (n.type == NotificationType::update && n.content == notice.content) return;
    repository->addNotification(notice);
}

const di::Provider<std::shared_ptr<SmartNotificationEventFeed>>
    smartNotificationEventFeedProvider("smartNotificationEventFeedProvider", [](di::Ref& ref) {
        return std::make_shared<SmartNotificationEventFeed>(ref.container());
    });

} // namespace tavrel::smart_notifications
