#include "notification_repository.h"

#include <QTimer>
#include <algorithm>

#include "base/logging/logger.h"
#include "base/preferences/preference_store.h"
#include "base/time/container_clock.h"
#include "engine/identity/app_info.h"
#include "base/preferences/unreadable_preference.h"
#include "base/async/latch.h"

namespace tavrel::smart_notifications {

namespace {

QDateTime localNow(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.epochMs());
}

const char* switchKey(NotificationSwitch which)
{
    switch (which) {
    case NotificationSwitch::enableNotifications: return kEnableNotificationsKey;
    case NotificationSwitch::enableSound: return kEnableSoundKey;
    case NotificationSwitch::enableVibration: return kEnableVibrationKey;
    }
    return kEnableNotificationsKey;
}

bool storedSwitch(const PreferenceStore* store, const char* key)
{
    if (!store) return true;
    const auto value = store->get(QLatin1String(key));
    // Anything but a stored bool leaves the switch at its default.
    return !(value && value->typeId() == QMetaType::Bool) || value->toBool();
}

const logging::Logger& log()
{
    return logging::Logger::named("NotificationRepository");
}

} // namespace

SmartNotification usageReportNotification(qint64 connectedMs, const QDateTime& at)
{
    const QString hours = QString::number(double(connectedMs) / 3'600'000.0, 'f', 1);
    return SmartNotification::make(QStringLiteral("每日使用报告"),
                                   QStringLiteral("今日累计使用时长 ") + hours + QStringLiteral(" 小时。"),
                                   NotificationType::general, NotificationPriority::low, at);
}

SmartNotification welcomeNotification(const QString& appName, const QDateTime& at)
{
    SmartNotification n = SmartNotification::make(
        QStringLiteral("欢迎使用"), QStringLiteral("感谢您使用") + appName + QStringLiteral("，祝您使用愉快！"),
        NotificationType::general, NotificationPriority::low, at);
    n.isRead = true;
    return n;
}

NotificationRepository::NotificationRepository(std::shared_ptr<PreferenceStore> store, Clock& clock, QString appName)
    : m_store(std::move(store)), m_clock(&clock), m_appName(std::move(appName))
{
    load();
}

void NotificationRepository::load()
{
    m_settings.enableNotifications = storedSwitch(m_store.get(), kEnableNotificationsKey);
    m_settings.enableSound = storedSwitch(m_store.get(), kEnableSoundKey);
    m_settings.enableVibration = storedSwitch(m_store.get(), kEnableVibrationKey);
    std::optional<QVariant> stored;
    try {
        if (m_store) stored = m_store->get(QLatin1String(kNotificationsKey));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("NotificationRepository").caught(QStringLiteral("stored notifications unreadable"));
    }
    if (!stored) {
        // The very first start: only the welcome, which is true of every start.
        m_stored.lastReset = localNow(*m_clock);
        m_stored.notifications.push_back(welcomeNotification(m_appName, m_stored.lastReset));
        changed(false);
        return;
    }
    const QString text = stored->typeId() == QMetaType::QString ? stored->toString() : QString();
    auto decoded = stored->typeId() == QMetaType::QString
        ? StoredNotifications::decode(text.toStdString())
        : std::expected<StoredNotifications, QString>(std::unexpected(QStringLiteral("not a text")));
    if (decoded) {
        m_stored = std::move(*decoded);
        m_stats = computeStats(m_stored.notifications, m_stored.lastReset);
        return;
    }
    keepUnreadableAside(text, decoded.error());
    m_stored = StoredNotifications{};
    m_stored.lastReset = localNow(*m_clock);
    changed(false);
}

void NotificationRepository::keepUnreadableAside(const QString& text, const QString& reason)
{
    // The next change overwrites the stored text: keep it where it can be found.
    if (!keepUnreadablePreferenceAside(*m_store, QLatin1String(kNotificationsUnreadableKey), text,
                                       kNotificationsUnreadableKept)) {
        log().warning(QStringLiteral("stored notifications unreadable (") + reason
                      + QStringLiteral("); starting empty, and they could not be kept aside"));
        return;
    }
    log().warning(QStringLiteral("stored notifications unreadable (") + reason
                  + QStringLiteral("); starting empty, kept as ") + QLatin1String(kNotificationsUnreadableKey));
}

QCoro::Task<std::vector<SmartNotification>> NotificationRepository::getNotifications()
{
    QPointer<NotificationRepository> self(this);
    co_await m_clock->sleep(Millis(100));
    if (!self) co_return std::vector<SmartNotification>{};
    co_return self->notifications();
}

QCoro::Task<NotificationSettings> NotificationRepository::getNotificationSettings()
{
    QPointer<NotificationRepository> self(this);
    co_await m_clock->sleep(Millis(50));
    if (!self) co_return NotificationSettings{};
    co_return self->settings();
}

QCoro::Task<NotificationStats> NotificationRepository::getNotificationStats()
{
    QPointer<NotificationRepository> self(this);
    co_await m_clock->sleep(Millis(50));
    if (!self) co_return NotificationStats{};
    co_return self->stats();
}

std::vector<SmartNotification> NotificationRepository::notifications() const
{
    // Newest first by the time each event happened; of two at the same time, the later added.
    std::vector<SmartNotification> list(m_stored.notifications.rbegin(), m_stored.notifications.rend());
    std::stable_sort(list.begin(), list.end(),
                     [](const SmartNotification& a, const SmartNotification& b) { return a.timestamp > b.timestamp; });
    return list;
}

bool NotificationRepository::addNotification(const SmartNotification& notification)
{
    if (!m_settings.enableNotifications) return false;
    m_stored.notifications.push_back(notification);
    const auto excess = qsizetype(m_stored.notifications.size()) - kNotificationsKept;
    if (excess > 0)
        m_stored.notifications.erase(m_stored.notifications.begin(), m_stored.notifications.begin() + excess);
    changed();
    return true;
}

void NotificationRepository::updateNotification(const QString& id)
{
    const auto it = std::find_if(m_stored.notifications.begin(), m_stored.notifications.end(),
                                 [&id](const SmartNotification& n) { return n.id == id; });
    if (it == m_stored.notifications.end()) return;
    if (!it->isRead) *it = it->markedRead();
    changed();
}

void NotificationRepository::markAllAsRead()
{
    for (SmartNotification& n : m_stored.notifications)
        if (!n.isRead) n = n.markedRead();
    changed();
}

void NotificationRepository::deleteNotification(const QString& id)
{
    std::erase_if(m_stored.notifications, [&id](const SmartNotification& n) { return n.id == id; });
    changed();
}

void NotificationRepository::clearAllNotifications()
{
    m_stored.notifications.clear();
    changed();
}

void NotificationRepository::clearExpiredNotifications()
{
    changed();
}

bool NotificationRepository::setSwitch(NotificationSwitch which, bool on)
{
    bool kept = false;
    try {
        kept = m_store && m_store->set(QLatin1String(switchKey(which)), on);
    } catch (...) {
        rethrowIfAbandoned();
        kept = false;
    }
    if (!kept) {
        log().warning(QStringLiteral("notification setting ") + QLatin1String(switchKey(which))
                      + QStringLiteral(" could not be stored"));
        return false;
    }
    switch (which) {
    case NotificationSwitch::enableNotifications: m_settings.enableNotifications = on; break;
    case NotificationSwitch::enableSound: m_settings.enableSound = on; break;
    case NotificationSwitch::enableVibration: m_settings.enableVibration = on; break;
    }
    return true;
}

void NotificationRepository::addConnectedTime(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid() || end <= start) return;
    const QDate day = end.date();
    const QDateTime dayStart = day.startOfDay();
    const qint64 ms = std::max(start, dayStart).msecsTo(end);
    const QString dayText = day.toString(Qt::ISODate);
    if (m_stored.usageDay != dayText) {
        m_stored.usageDay = dayText;
        m_stored.usageMs = 0;
        m_stored.usageReportId.clear();
    }
    m_stored.usageMs += std::max<qint64>(ms, 0);
    // One usage line per day, with the day's total so far.
    if (!m_stored.usageReportId.isEmpty())
        std::erase_if(m_stored.notifications,
                      [this](const SmartNotification& n) { return n.id == m_stored.usageReportId; });
    m_stored.usageReportId.clear();
    const SmartNotification report = usageReportNotification(m_stored.usageMs, end);
    // A total that rounds to 0.0 hours says nothing worth a line.
    if (m_settings.enableNotifications && m_stored.usageMs >= 180'000) {
        m_stored.usageReportId = report.id;
        addNotification(report);
        return;
    }
    changed();
}

qint64 NotificationRepository::connectedMsOn(const QDate& day) const
{
    return m_stored.usageDay == day.toString(Qt::ISODate) ? m_stored.usageMs : 0;
}

void NotificationRepository::changed(bool publish)
{
    m_stats = computeStats(m_stored.notifications, m_stored.lastReset);
    save();
    if (!publish) return;
    // Listeners hear of the change after the changing call, never inside it.
    const std::vector<SmartNotification> snapshot = notifications();
    QTimer::singleShot(0, this, [this, snapshot] { emit notificationsPublished(snapshot); });
}

void NotificationRepository::save()
{
    bool kept = false;
    try {
        kept = m_store && m_store->set(QLatin1String(kNotificationsKey), QString::fromStdString(m_stored.encode()));
    } catch (...) {
        rethrowIfAbandoned();
        kept = false;
    }
    // The list stays as it is in memory; the next change tries again.
    if (!kept) log().warning(QStringLiteral("notifications could not be stored"));
}

const di::Provider<std::shared_ptr<NotificationRepository>>
    notificationRepositoryProvider("notificationRepositoryProvider", [](di::Ref& ref) {
        const auto info = ref.watch(appInfoProvider).valueOrNull();
        const QString name = info ? info->name : QStringLiteral("VPN");
        return std::make_shared<NotificationRepository>(loadedStore(ref, sharedPreferencesProvider),
                                                        clockOf(&ref.container()), name);
    });

} // namespace tavrel::smart_notifications
