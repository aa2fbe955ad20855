#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <optional>

#include "app/core/vpn/vpn_connection_state.h"
#include "app/feature/smart_notifications/model/smart_notification.h"
#include "app/feature/version_update/model/version_update_info.h"
#include "base/di/container.h"

namespace tavrel::smart_notifications {

/// "连接成功" for a connection made at `at`.
SmartNotification connectionNotification(const QDateTime& at);
/// "新版本发布" for the update the service offered at `at`.
SmartNotification updateNotification(const version_update::VersionUpdateInfo& update, const QString& appName,
                                     const QDateTime& at);

/// Turns what happened into notifications of the centre: each connection made ("连接成功"),
/// each new version the version check finds ("新版本发布", once per version), and the time
/// measured between connected and the next state that is not (the day's usage line). Lives
/// for the run from start-up on, so events before the screen's first opening are kept.
class SmartNotificationEventFeed : public QObject {
    Q_OBJECT
public:
    explicit SmartNotificationEventFeed(di::Container& container);

private:
    void onConnection(const vpn::VpnConnectionState& state);
    void onVersionCheck(const version_update::VersionUpdateState& state);

    QPointer<di::Container> m_container;
    di::Subscription m_connection;
    di::Subscription m_version;
    /// When the current connection was made; empty while not connected.
    std::optional<QDateTime> m_connectedSince;
    bool m_updateOffered = false;
};

/// Kept for the run; the shell reads it once at start-up.
extern const di::Provider<std::shared_ptr<SmartNotificationEventFeed>> smartNotificationEventFeedProvider;

} // namespace tavrel::smart_notifications
