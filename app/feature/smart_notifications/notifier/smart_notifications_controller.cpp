#include "smart_notifications_controller.h"

#include "app/core/qml/qml_scope.h"
#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "app/feature/smart_notifications/notifier/smart_notification_event_feed.h"
#include "base/async/latch.h"

namespace tavrel::smart_notifications {

using View = widgets::ListPageView::Value;

namespace {

struct TypeLook {
    const char* chip;
    const char* details;
    const char* icon;
    const char* color;
};

const TypeLook& lookOf(NotificationType type)
{
    static const TypeLook looks[] = {
        {"连接", "连接", "assets/icons/shield-solid.svg", "#2196F3"},
        {"安全", "安全", "assets/icons/lock.svg", "#F44336"},
        {"性能", "性能", "assets/icons/speed.svg", "#4CAF50"},
        {"系统", "系统", "assets/icons/settings-gear.svg", "#9E9E9E"},
        {"推广", "推广", "assets/icons/crown.svg", "#9C27B0"},
        {"更新", "更新", "assets/icons/arrow-down.svg", "#FF9800"},
        {"通用", "一般", "assets/icons/bell.svg", "#607D8B"},
    };
    return looks[int(type)];
}

QString priorityColor(NotificationPriority priority)
{
    switch (priority) {
    case NotificationPriority::low: return QStringLiteral("#9E9E9E");
    case NotificationPriority::normal: return QStringLiteral("#2196F3");
    case NotificationPriority::high: return QStringLiteral("#FF9800");
    case NotificationPriority::urgent: return QStringLiteral("#F44336");
    }
    return QStringLiteral("#2196F3");
}

/// "#2196F3" at an alpha of "1A" (10 %) or "80" (50 %): "#1A2196F3".
QString withAlpha(const QString& color, const char* alpha)
{
    return QLatin1Char('#') + QLatin1String(alpha) + color.mid(1);
}

std::optional<NotificationSwitch> switchNamed(const QString& name)
{
    if (name == QLatin1String("enableNotifications")) return NotificationSwitch::enableNotifications;
    if (name == QLatin1String("enableSound")) return NotificationSwitch::enableSound;
    if (name == QLatin1String("enableVibration")) return NotificationSwitch::enableVibration;
    return std::nullopt;
}

} // namespace

QString typeChipLabel(NotificationType type)
{
    return QString::fromUtf8(lookOf(type).chip);
}

QString typeDetailsLabel(NotificationType type)
{
    return QString::fromUtf8(lookOf(type).details);
}

QString priorityLabel(NotificationPriority priority)
{
    switch (priority) {
    case NotificationPriority::low: return QStringLiteral("低");
    case NotificationPriority::normal: return QStringLiteral("普通");
    case NotificationPriority::high: return QStringLiteral("高");
    case NotificationPriority::urgent: return QStringLiteral("紧急");
    }
    return {};
}

QString cardTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString detailsTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy/M/d HH:mm"));
}

std::vector<SmartNotification> filterNotifications(const std::vector<SmartNotification>& notifications,
                                                   std::optional<NotificationType> type, bool unreadOnly)
{
    std::vector<SmartNotification> kept;
    for (const SmartNotification& n : notifications)
        if ((!type || n.type == *type) && (!unreadOnly || !n.isRead)) kept.push_back(n);
    return kept;
}

void SmartNotificationEvents::componentComplete()
{
    di::Container* container = qml::containerOf(this);
    if (!container) return;
    try {
        container->read(smartNotificationEventFeedProvider);
    } catch (...) {
        rethrowIfAbandoned();
        // Without its store (preferences not open) the centre records nothing; the shell goes on.
        logging::Logger::app().warning(QStringLiteral("notification events not followed: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
}

SmartNotificationsController::~SmartNotificationsController()
{
    if (m_notifier) {
        m_notifier->stopAutoRefresh();
        m_notifier->stopSmartGeneration();
    }
}

std::optional<NotificationDialog::Value> dialogAfter(CentreAction action)
{
    switch (action) {
    case CentreAction::unread:
    case CentreAction::readAll: return std::nullopt;
    case CentreAction::settings: return NotificationDialog::Value::Settings;
    case CentreAction::menu: return NotificationDialog::Value::Menu;
    }
    return std::nullopt;
}

NotificationDialog::Value dialogAfter(CentreMenuEntry entry)
{
    switch (entry) {
    case CentreMenuEntry::refresh: return NotificationDialog::Value::None;
    case CentreMenuEntry::clearAll: return NotificationDialog::Value::Clear;
    case CentreMenuEntry::stats: return NotificationDialog::Value::Stats;
    }
    return NotificationDialog::Value::None;
}

std::optional<CentreAction> centreActionOf(const QString& key)
{
    if (key == u"unread") return CentreAction::unread;
    if (key == u"readAll") return CentreAction::readAll;
    if (key == u"settings") return CentreAction::settings;
    if (key == u"menu") return CentreAction::menu;
    return std::nullopt;
}

std::optional<CentreMenuEntry> centreMenuEntryOf(const QString& value)
{
    if (value == u"refresh") return CentreMenuEntry::refresh;
    if (value == u"clear_all") return CentreMenuEntry::clearAll;
    if (value == u"stats") return CentreMenuEntry::stats;
    return std::nullopt;
}

void SmartNotificationsController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void SmartNotificationsController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void SmartNotificationsController::attach()
{
    if (!m_container) return;
    try {
        m_notifier = m_container->notifier(smartNotificationNotifierProvider);
        m_subscription = m_container->listen(
            smartNotificationNotifierProvider, [this](const SmartNotificationState&) { follow(); }, false);
    } catch (...) {
        rethrowIfAbandoned();
        // The store cannot be opened: the screen shows the failure instead of a list.
        m_notifier.reset();
        m_view = View::Error;
        m_error = QStringLiteral("加载通知失败: ") + QString::fromStdString(describeError(std::current_exception()));
        emit changed();
        return;
    }
    follow();
    // The first opening's load is the notifier's own; any later opening loads once.
    m_notifier->loadNotifications();
    m_notifier->startAutoRefresh();
    m_notifier->startSmartGeneration();
}

void SmartNotificationsController::follow()
{
    if (!m_notifier) return;
    const SmartNotificationState& state = m_notifier->state();
    m_cards.clear();
    m_unread = 0;
    m_error.clear();
    std::visit(overloaded{
                   [this](const SmartNotificationStateInitial&) { m_view = View::Loading; },
                   [this](const SmartNotificationStateLoading&) { m_view = View::Loading; },
                   [this](const SmartNotificationStateLoaded& s) {
                       for (const SmartNotification& n : s.notifications) m_unread += n.isRead ? 0 : 1;
                       for (const SmartNotification& n : filterNotifications(s.notifications, m_type, m_unreadOnly)) {
                           const TypeLook& look = lookOf(n.type);
                           m_cards.append(QVariantMap{
                               {QStringLiteral("id"), n.id},
                               {QStringLiteral("title"), n.title},
                               {QStringLiteral("content"), n.content},
                               {QStringLiteral("typeIcon"), QString::fromLatin1(look.icon)},
                               {QStringLiteral("typeColor"), QString::fromLatin1(look.color)},
                               {QStringLiteral("typeTint"), withAlpha(QString::fromLatin1(look.color), "1A")},
                               {QStringLiteral("priorityTint"), withAlpha(priorityColor(n.priority), "1A")},
                               {QStringLiteral("priorityBorder"), withAlpha(priorityColor(n.priority), "80")},
                               {QStringLiteral("detailsTypeLabel"), typeDetailsLabel(n.type)},
                               {QStringLiteral("priorityLabel"), priorityLabel(n.priority)},
                               {QStringLiteral("priorityColor"), priorityColor(n.priority)},
                               {QStringLiteral("time"), cardTimeText(n.timestamp)},
                               {QStringLiteral("detailsTime"), detailsTimeText(n.timestamp)},
                               {QStringLiteral("isRead"), n.isRead},
                           });
                       }
                       m_view = m_cards.isEmpty() ? View::Empty : View::List;
                       m_stats = QVariantMap{{QStringLiteral("totalSent"), s.stats.totalSent},
                                             {QStringLiteral("totalRead"), s.stats.totalRead},
                                             {QStringLiteral("totalActioned"), s.stats.totalActioned}};
                       m_settings = QVariantMap{{QStringLiteral("enableNotifications"), s.settings.enableNotifications},
                                                {QStringLiteral("enableSound"), s.settings.enableSound},
                                                {QStringLiteral("enableVibration"), s.settings.enableVibration}};
                   },
                   [this](const SmartNotificationStateError& s) {
                       m_view = View::Error;
                       m_error = s.message;
                   },
               },
               state);
    emit changed();
}

QString SmartNotificationsController::emptyTitle() const
{
    return m_unreadOnly ? QStringLiteral("没有未读通知") : QStringLiteral("暂无通知");
}

QString SmartNotificationsController::emptySubtitle() const
{
    return m_unreadOnly ? QStringLiteral("所有通知都已阅读") : QStringLiteral("您的通知将显示在这里");
}

void SmartNotificationsController::setSelectedType(int index)
{
    const std::optional<NotificationType> next = index >= 0 && index < int(std::size(kNotificationTypes))
        ? std::optional(NotificationType(index))
        : std::nullopt;
    if (next == m_type) return;
    m_type = next;
    follow();
}

void SmartNotificationsController::setUnreadOnly(bool on)
{
    if (on == m_unreadOnly) return;
    m_unreadOnly = on;
    follow();
}

QVariantList SmartNotificationsController::typeChips() const
{
    QVariantList chips{QVariantMap{{QStringLiteral("index"), -1}, {QStringLiteral("label"), QStringLiteral("全部")}}};
    for (NotificationType type : kNotificationTypes)
        chips.append(QVariantMap{{QStringLiteral("index"), int(type)}, {QStringLiteral("label"), typeChipLabel(type)}});
    return chips;
}

QVariantList SmartNotificationsController::headerActions() const
{
    const auto action = [](const char* key, bool shown, const QString& label, const char* icon, bool highlighted) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("shown"), shown},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("highlighted"), highlighted}};
    };
    return {
        action("unread", true, m_unreadOnly ? QStringLiteral("显示全部") : QStringLiteral("只显示未读"),
               m_unreadOnly ? "assets/icons/check.svg" : "assets/icons/email-envelope.svg", m_unreadOnly),
        action("readAll", m_unread > 0, QStringLiteral("全部标记为已读"), "assets/icons/check.svg", false),
        action("settings", true, QStringLiteral("通知设置"), "assets/icons/settings-gear.svg", false),
        action("menu", true, QStringLiteral("更多"), "assets/icons/menu.svg", false),
    };
}

QVariantList SmartNotificationsController::menuEntries() const
{
    const auto entry = [](const char* value, const QString& label, const char* icon) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    return {
        entry("refresh", QStringLiteral("刷新"), "assets/icons/refresh.svg"),
        entry("clear_all", QStringLiteral("清空所有"), "assets/icons/delete-forever.svg"),
        entry("stats", QStringLiteral("统计信息"), "assets/icons/speed.svg"),
    };
}

void SmartNotificationsController::showDialog(NotificationDialog::Value dialog)
{
    if (dialog == m_dialog) return;
    m_dialog = dialog;
    emit dialogChanged();
}

void SmartNotificationsController::headerAction(const QString& key)
{
    const auto action = centreActionOf(key);
    if (!action) return;
    switch (*action) {
    case CentreAction::unread: setUnreadOnly(!m_unreadOnly); return;
    case CentreAction::readAll: markAllAsRead(); return;
    case CentreAction::settings:
    case CentreAction::menu: showDialog(*dialogAfter(*action)); return;
    }
}

void SmartNotificationsController::menuChosen(const QString& value)
{
    const auto entry = centreMenuEntryOf(value);
    if (!entry) return;
    showDialog(dialogAfter(*entry));
    if (*entry != CentreMenuEntry::refresh) return;
    load();
    emit snackRequested(QStringLiteral("正在刷新..."));
}

void SmartNotificationsController::openDetails(const QVariantMap& notification)
{
    if (!notification.value(QStringLiteral("isRead")).toBool())
        markAsRead(notification.value(QStringLiteral("id")).toString());
    m_details = notification;
    m_dialog = NotificationDialog::Value::Details;
    emit dialogChanged();
}

void SmartNotificationsController::closeDialog()
{
    showDialog(NotificationDialog::Value::None);
}

void SmartNotificationsController::confirmClear()
{
    showDialog(NotificationDialog::Value::None);
    clearAll();
}

void SmartNotificationsController::load()
{
    if (m_notifier) m_notifier->loadNotifications();
}

void SmartNotificationsController::markAsRead(const QString& id)
{
    if (m_notifier) m_notifier->markAsRead(id);
}

void SmartNotificationsController::markAllAsRead()
{
    if (m_notifier) m_notifier->markAllAsRead();
}

void SmartNotificationsController::deleteNotification(const QString& id)
{
    if (m_notifier) m_notifier->deleteNotification(id);
}

void SmartNotificationsController::clearAll()
{
    if (m_notifier) m_notifier->clearAllNotifications();
}

bool SmartNotificationsController::setSwitch(const QString& name, bool on)
{
    const auto which = switchNamed(name);
    const bool kept = which && m_notifier && m_notifier->setSwitch(*which, on);
    // A switch that was not kept goes back to what is stored.
    if (!kept) emit changed();
    return kept;
}

} // namespace tavrel::smart_notifications
