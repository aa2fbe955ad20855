#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/smart_notifications/model/smart_notification.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel {
class PreferenceStore;
}

namespace tavrel::smart_notifications {

/// Where the centre keeps its list, as one JSON text among the preferences.
inline constexpr const char* kNotificationsKey = "smart_notifications";
/// Texts of that key that could not be read, newest last; kept so nothing is silently lost.
inline constexpr const char* kNotificationsUnreadableKey = "smart_notifications_unreadable";
inline constexpr int kNotificationsUnreadableKept = 3;
/// The three switches of the settings dialog.
inline constexpr const char* kEnableNotificationsKey = "smart_notification_enabled";
inline constexpr const char* kEnableSoundKey = "smart_notification_sound";
inline constexpr const char* kEnableVibrationKey = "smart_notification_vibration";
/// The list keeps the newest this many; older ones go first, so the stored text stays small.
inline constexpr int kNotificationsKept = 200;

/// The settings dialog's switches.
enum class NotificationSwitch { enableNotifications, enableSound, enableVibration };

/// The notification centre's store: the list, its statistics and the switches, kept among the
/// preferences so they survive a restart. Every change recomputes the statistics, is written at
/// once and is published (after the call) on `notificationsPublished`.
class NotificationRepository : public QObject {
    Q_OBJECT
public:
    /// Reads what is stored; an unreadable list is kept aside and a fresh one starts. The very
    /// first start holds the welcome notice alone.
    NotificationRepository(std::shared_ptr<PreferenceStore> store, Clock& clock, QString appName);

    /// After 100 ms: the notifications, newest first (by their time, then by when they were added).
    QCoro::Task<std::vector<SmartNotification>> getNotifications();
    /// After 50 ms: the switches.
    QCoro::Task<NotificationSettings> getNotificationSettings();
    /// After 50 ms: the statistics of the list as it then stands.
    QCoro::Task<NotificationStats> getNotificationStats();

    /// The same, at once.
    std::vector<SmartNotification> notifications() const;
    NotificationSettings settings() const { return m_settings; }
    NotificationStats stats() const { return m_stats; }
    const QString& appName() const { return m_appName; }

    /// Adds `notification` unless "启用通知" is off; true when it was added.
    bool addNotification(const SmartNotification& notification);
    /// Marks the notification with `id` read; an unknown id changes nothing and publishes nothing.
    void updateNotification(const QString& id);
    void markAllAsRead();
    /// Removes every notification with `id`.
    void deleteNotification(const QString& id);
    void clearAllNotifications();
    /// No notification of this centre expires: the list stays, and is published.
    void clearExpiredNotifications();
    /// Stores one switch; true when the preferences kept it (the switch changes only then).
    bool setSwitch(NotificationSwitch which, bool on);
    /// Adds measured connected time: the part of [start, end] that falls on end's local day
    /// counts towards that day, and the day's usage line is replaced by one with the new total.
    void addConnectedTime(const QDateTime& start, const QDateTime& end);
    /// The connected time counted for `day` so far (0 for any other day).
    qint64 connectedMsOn(const QDate& day) const;

signals:
    /// The list after a change, newest first; emitted after the changing call.
    void notificationsPublished(const std::vector<SmartNotification>& notifications);

private:
    void load();
    void keepUnreadableAside(const QString& text, const QString& reason);
    void changed(bool publish = true);
    void save();

    std::shared_ptr<PreferenceStore> m_store;
    Clock* m_clock;
    QString m_appName;
    StoredNotifications m_stored;
    NotificationSettings m_settings;
    NotificationStats m_stats;
};

/// The usage line for `connectedMs` of today: "每日使用报告", "今日累计使用时长 N.N 小时。".
SmartNotification usageReportNotification(qint64 connectedMs, const QDateTime& at);
/// The welcome notice of the very first start.
SmartNotification welcomeNotification(const QString& appName, const QDateTime& at);

/// One store for the run, named after the application ("VPN" while its information is not there).
extern const di::Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider;

} // namespace tavrel::smart_notifications
