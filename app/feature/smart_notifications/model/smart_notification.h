#pragma once

#include <QDateTime>
#include <QString>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::smart_notifications {

/// The kind of a notification; the order is the order of the screen's filter row.
enum class NotificationType { connection, security, performance, system, promotion, update, general };
/// Every type, in order.
inline constexpr NotificationType kNotificationTypes[] = {
    NotificationType::connection, NotificationType::security, NotificationType::performance, NotificationType::system,
    NotificationType::promotion,  NotificationType::update,   NotificationType::general};

enum class NotificationPriority { low, normal, high, urgent };

/// The value name: "connection", "normal", …
QString typeName(NotificationType type);
QString priorityName(NotificationPriority priority);
std::optional<NotificationType> typeFromName(std::string_view name);
std::optional<NotificationPriority> priorityFromName(std::string_view name);
/// "NotificationType.connection", "NotificationPriority.normal".
QString toString(NotificationType type);
QString toString(NotificationPriority priority);

/// The stored form of a local time: ISO 8601 without a zone, with milliseconds.
QString timestampText(const QDateTime& time);

/// One notification of the centre; made only by an event that happened (a connection, an
/// update found, measured use) or as the first start's welcome.
struct SmartNotification {
    /// A random version-4 UUID, canonical lowercase.
    QString id;
    QString title;
    QString content;
    NotificationType type = NotificationType::general;
    NotificationPriority priority = NotificationPriority::normal;
    /// When the event happened (local time).
    QDateTime timestamp;
    bool isRead = false;
    /// Never set: no operation archives.
    bool isArchived = false;
    /// Never set: no notification carries an action.
    bool isActioned = false;
    std::optional<QString> imageUrl;
    bool operator==(const SmartNotification&) const = default;

    /// A new notification with a fresh id, unread.
    static SmartNotification make(QString title, QString content, NotificationType type, NotificationPriority priority,
                                  QDateTime timestamp);
    /// The same notification, read.
    SmartNotification markedRead() const;
    /// Keys "id", "title", "content", "type", "priority", "timestamp", "isRead", "isArchived",
    /// "isActioned", "action", "imageUrl", "expiryDate".
    json::Json toJson() const;
    /// Strict: every key of `toJson` but the three optional ones must be there with its type;
    /// an unknown type or priority name, or a timestamp that is not a time, fails.
    static SmartNotification fromJson(const json::Reader& r);
};

/// The centre's switches. The three the settings dialog shows are stored preferences;
/// "启用通知" off keeps new notifications out.
struct NotificationSettings {
    bool enableNotifications = true;
    bool enableSound = true;
    bool enableVibration = true;
    bool enableLED = true;
    NotificationPriority minPriority = NotificationPriority::normal;
    bool operator==(const NotificationSettings&) const = default;
    json::Json toJson() const;
};

/// Figures counted from the list as it stands.
struct NotificationStats {
    int totalSent = 0;
    int totalRead = 0;
    /// No notification carries an action: always 0.
    int totalActioned = 0;
    /// In the order each key first occurs, oldest notification first.
    std::vector<std::pair<NotificationType, int>> sentByType;
    std::vector<std::pair<NotificationType, int>> readByType;
    std::vector<std::pair<NotificationPriority, int>> sentByPriority;
    /// When the centre's store was first made.
    QDateTime lastReset;
    bool operator==(const NotificationStats&) const = default;
    json::Json toJson() const;
};

/// Counts `oldestFirst`.
NotificationStats computeStats(const std::vector<SmartNotification>& oldestFirst, const QDateTime& lastReset);

/// What the centre keeps between runs: its notifications (oldest first), when it was first made,
/// and today's measured connected time with the id of the usage line that reports it.
struct StoredNotifications {
    QDateTime lastReset;
    std::vector<SmartNotification> notifications;
    /// The local day ("2026-12-15") whose connected time `usageMs` holds; empty when none.
    QString usageDay;
    qint64 usageMs = 0;
    /// The usage line reporting that day; empty when none stands.
    QString usageReportId;
    bool operator==(const StoredNotifications&) const = default;

    /// Compact JSON text.
    std::string encode() const;
    /// Strict: the whole text fails on any key of the wrong type, a notification that fails,
    /// a negative time or a day that is not a date. The error says what was wrong.
    static std::expected<StoredNotifications, QString> decode(std::string_view text);
};

} // namespace tavrel::smart_notifications
