#include "smart_notification.h"

#include <QDate>
#include <QUuid>

namespace tavrel::smart_notifications {

namespace {

constexpr std::string_view kTypeNames[] = {"connection", "security", "performance", "system",
                                           "promotion",  "update",   "general"};
constexpr std::string_view kPriorityNames[] = {"low", "normal", "high", "urgent"};

std::string text(const QString& s)
{
    return s.toStdString();
}

/// A key that must be present (null counts as missing).
const json::Json& required(const json::Reader& r, std::string_view key)
{
    if (!r.has(key)) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
    return r.raw().at(std::string(key));
}

QDateTime timeFrom(const json::Reader& r, std::string_view key)
{
    const QString value = r.get<QString>(key);
    required(r, key);
    const QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
    // Only the form this client writes: a local time without a zone.
    if (!time.isValid() || time.timeSpec() != Qt::LocalTime)
        throw json::JsonError(r.path() + "." + std::string(key) + ": not a local time");
    return time;
}

template <class E>
json::Json countsJson(const std::vector<std::pair<E, int>>& counts, QString (*name)(E))
{
    json::Json j = json::Json::object();
    for (const auto& [key, count] : counts) j[text(name(key))] = count;
    return j;
}

template <class E>
void count(std::vector<std::pair<E, int>>& counts, E key)
{
    for (auto& entry : counts)
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    counts.emplace_back(key, 1);
}

} // namespace

QString typeName(NotificationType type)
{
    return QString::fromLatin1(kTypeNames[int(type)].data(), qsizetype(kTypeNames[int(type)].size()));
}

QString priorityName(NotificationPriority priority)
{
    return QString::fromLatin1(kPriorityNames[int(priority)].data(), qsizetype(kPriorityNames[int(priority)].size()));
}

std::optional<NotificationType> typeFromName(std::string_view name)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (kTypeNames[i] == name) return NotificationType(i);
    return std::nullopt;
}

std::optional<NotificationPriority> priorityFromName(std::string_view name)
{
    for (int i = 0; i < int(std::size(kPriorityNames)); ++i)
        if (kPriorityNames[i] == name) return NotificationPriority(i);
    return std::nullopt;
}

QString toString(NotificationType type)
{
    return QStringLiteral("NotificationType.") + typeName(type);
}

QString toString(NotificationPriority priority)
{
    return QStringLiteral("NotificationPriority.") + priorityName(priority);
}

QString timestampText(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

SmartNotification SmartNotification::make(QString title, QString content, NotificationType type,
                                          NotificationPriority priority, QDateTime timestamp)
{
    SmartNotification n;
    n.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    n.title = std::move(title);
    n.content = std::move(content);
    n.type = type;
    n.priority = priority;
    n.timestamp = std::move(timestamp);
    return n;
}

SmartNotification SmartNotification::markedRead() const
{
    SmartNotification copy = *this;
    copy.isRead = true;
    return copy;
}

json::Json SmartNotification::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = text(id);
    j["title"] = text(title);
    j["content"] = text(content);
    j["type"] = text(typeName(type));
    j["priority"] = text(priorityName(priority));
    j["timestamp"] = text(timestampText(timestamp));
    j["isRead"] = isRead;
    j["isArchived"] = isArchived;
    j["isActioned"] = isActioned;
    j["action"] = nullptr;
    j["imageUrl"] = imageUrl ? json::Json(text(*imageUrl)) : json::Json(nullptr);
    j["expiryDate"] = nullptr;
    return j;
}

SmartNotification SmartNotification::fromJson(const json::Reader& r)
{
    SmartNotification n;
    for (const char* key : {"id", "title", "content", "type", "priority", "isRead", "isArchived", "isActioned"})
        required(r, key);
    n.id = r.get<QString>("id");
    if (n.id.isEmpty()) throw json::JsonError(r.path() + ".id: empty");
    n.title = r.get<QString>("title");
    n.content = r.get<QString>("content");
    const auto type = typeFromName(r.get<std::string>("type"));
    if (!type) throw json::JsonError(r.path() + ".type: unknown");
    n.type = *type;
    const auto priority = priorityFromName(r.get<std::string>("priority"));
    if (!priority) throw json::JsonError(r.path() + ".priority: unknown");
    n.priority = *priority;
    n.timestamp = timeFrom(r, "timestamp");
    n.isRead = r.get<bool>("isRead");
    n.isArchived = r.get<bool>("isArchived");
    n.isActioned = r.get<bool>("isActioned");
    n.imageUrl = r.optional<QString>("imageUrl");
    // Nothing this client makes carries an action or an expiry; one that does is not ours.
    if (r.has("action") || r.has("expiryDate")) throw json::JsonError(r.path() + ": action or expiry not supported");
    return n;
}

json::Json NotificationSettings::toJson() const
{
    json::Json j = json::Json::object();
    j["enableNotifications"] = enableNotifications;
    j["enableSound"] = enableSound;
    j["enableVibration"] = enableVibration;
    j["enableLED"] = enableLED;
    j["minPriority"] = text(priorityName(minPriority));
    j["typeSettings"] = json::Json::object();
    j["quietHours"] = json::Json::array();
    j["silentNotificationIds"] = json::Json::array();
    return j;
}

json::Json NotificationStats::toJson() const
{
    json::Json j = json::Json::object();
    j["totalSent"] = totalSent;
    j["totalRead"] = totalRead;
    j["totalActioned"] = totalActioned;
    j["sentByType"] = countsJson(sentByType, &typeName);
    j["readByType"] = countsJson(readByType, &typeName);
    j["sentByPriority"] = countsJson(sentByPriority, &priorityName);
    j["lastReset"] = text(timestampText(lastReset));
    return j;
}

NotificationStats computeStats(const std::vector<SmartNotification>& oldestFirst, const QDateTime& lastReset)
{
    NotificationStats stats;
    stats.lastReset = lastReset;
    stats.totalSent = int(oldestFirst.size());
    for (const SmartNotification& n : oldestFirst) {
        count(stats.sentByType, n.type);
        count(stats.sentByPriority, n.priority);
        if (n.isRead) {
            count(stats.readByType, n.type);
            ++stats.totalRead;
        }
    }
    return stats;
}

std::string StoredNotifications::encode() const
{
    json::Json j = json::Json::object();
    j["lastReset"] = text(timestampText(lastReset));
    j["usageDay"] = text(usageDay);
    j["usageMs"] = usageMs;
    j["usageReportId"] = text(usageReportId);
    j["notifications"] = json::Json::array();
    for (const SmartNotification& n : notifications) j["notifications"].push_back(n.toJson());
    return j.dump();
}

std::expected<StoredNotifications, QString> StoredNotifications::decode(std::string_view text)
{
    try {
        const json::Json j = json::parseText(text);
        if (!j.is_object()) return std::unexpected(QStringLiteral("not a JSON object"));
        const json::Reader r(j, "notifications");
        for (const char* key : {"lastReset", "usageDay", "usageMs", "usageReportId", "notifications"}) required(r, key);
        StoredNotifications stored;
        stored.lastReset = timeFrom(r, "lastReset");
        stored.usageDay = r.get<QString>("usageDay");
        if (!stored.usageDay.isEmpty() && !QDate::fromString(stored.usageDay, Qt::ISODate).isValid())
            return std::unexpected(QStringLiteral("usageDay is not a date"));
        stored.usageMs = r.get<qint64>("usageMs");
        if (stored.usageMs < 0) return std::unexpected(QStringLiteral("usageMs is negative"));
        stored.usageReportId = r.get<QString>("usageReportId");
        stored.notifications = r.records<SmartNotification>("notifications", &SmartNotification::fromJson);
        return stored;
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
}

} // namespace tavrel::smart_notifications
