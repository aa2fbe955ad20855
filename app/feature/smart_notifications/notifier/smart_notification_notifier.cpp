#include "smart_notification_notifier.h"

#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::smart_notifications {

namespace {
const logging::Logger& log()
{
    return logging::Logger::named("SmartNotificationNotifier");
}

/// One tick of the open screen's reload: the load, then the expiry sweep.
QCoro::Task<> refreshTick(QPointer<SmartNotificationNotifier> notifier)
{
    if (!notifier) co_return;
    const std::shared_ptr<NotificationRepository> repository = notifier->repository();
    co_await notifier->refreshNotifications();
    repository->clearExpiredNotifications();
}
} // namespace

SmartNotificationNotifier::SmartNotificationNotifier(std::shared_ptr<NotificationRepository> repository, Clock& clock)
    : di::Notifier<SmartNotificationState>(SmartNotificationStateInitial{}), m_repository(std::move(repository)),
      m_clock(&clock)
{
    m_subscription = QObject::connect(m_repository.get(), &NotificationRepository::notificationsPublished, this,
                                      [this](const std::vector<SmartNotification>& list) { onPublished(list); });
    loadNotifications();
}

SmartNotificationNotifier::~SmartNotificationNotifier()
{
    stopAutoRefresh();
    stopSmartGeneration();
    QObject::disconnect(m_subscription);
}

void SmartNotificationNotifier::onPublished(const std::vector<SmartNotification>& notifications)
{
    const auto* loaded = std::get_if<SmartNotificationStateLoaded>(&state());
    if (!loaded) return;
    // The statistics follow the list, so the dialog always matches what is shown.
    setState(SmartNotificationStateLoaded{notifications, loaded->settings, m_repository->stats()});
}

QCoro::Task<> SmartNotificationNotifier::loadNotifications()
{
    // A load under way is the state: a repeat meanwhile would only read the same again.
    if (std::holds_alternative<SmartNotificationStateLoading>(state())) co_return;
    QPointer<SmartNotificationNotifier> self(this);
    const std::shared_ptr<NotificationRepository> repository = m_repository;
    setState(SmartNotificationStateLoading{});
    try {
        auto notifications = co_await repository->getNotifications();
        auto settings = co_await repository->getNotificationSettings();
        auto stats = co_await repository->getNotificationStats();
        if (!self) co_return;
        // What changed during the two later reads is in the store: show the list as it now stands.
        notifications = repository->notifications();
        stats = repository->stats();
        const auto count = notifications.size();
        self->setState(SmartNotificationStateLoaded{std::move(notifications), settings, std::move(stats)});
        log().info(QStringLiteral("通知系统加载完成，共 %1 条通知。").arg(count));
    } catch (...) {
        rethrowIfAbandoned();
        const QString error = QString::fromStdString(describeError(std::current_exception()));
        log().error(QStringLiteral("加载通知失败"), describeError(std::current_exception()));
        if (self) {
            self->setState(SmartNotificationStateError{QStringLiteral("加载通知失败: ") + error});
        }
    }
}

QCoro::Task<> SmartNotificationNotifier::refreshNotifications()
{
    co_await loadNotifications();
}

template <class Op>
QCoro::Task<> SmartNotificationNotifier::operation(Op op, QString failureLog, QString messagePrefix, QString successLog)
{
    try {
        op(*m_repository);
        log().info(successLog);
    } catch (...) {
        rethrowIfAbandoned();
        log().error(failureLog, describeError(std::current_exception()));
        setState(SmartNotificationStateError{messagePrefix
                                             + QString::fromStdString(describeError(std::current_exception()))});
    }
    co_return;
}

QCoro::Task<> SmartNotificationNotifier::markAsRead(QString id)
{
    // Named first: g++ 12 destroys a capturing lambda or a temporary of a co_await statement twice.
    const auto op = [id](NotificationRepository& r) { r.updateNotification(id); };
    const QString done = QStringLiteral("通知 ") + id + QStringLiteral(" 标记为已读");
    co_await operation(op, QStringLiteral("标记通知为已读失败"), QStringLiteral("操作失败: "), done);
}

QCoro::Task<> SmartNotificationNotifier::markAllAsRead()
{
    co_await operation([](NotificationRepository& r) { r.markAllAsRead(); }, QStringLiteral("标记所有通知为已读失败"),
                       QStringLiteral("操作失败: "), QStringLiteral("所有通知已标记为已读"));
}

QCoro::Task<> SmartNotificationNotifier::deleteNotification(QString id)
{
    const auto op = [id](NotificationRepository& r) { r.deleteNotification(id); };
    const QString done = QStringLiteral("通知 ") + id + QStringLiteral(" 已删除");
    co_await operation(op, QStringLiteral("删除通知失败"), QStringLiteral("操作失败: "), done);
}

QCoro::Task<> SmartNotificationNotifier::clearAllNotifications()
{
    co_await operation([](NotificationRepository& r) { r.clearAllNotifications(); }, QStringLiteral("清空所有通知失败"),
                       QStringLiteral("操作失败: "), QStringLiteral("所有通知已清空"));
}

QCoro::Task<> SmartNotificationNotifier::addNotification(SmartNotification notification)
{
    const auto op = [notification](NotificationRepository& r) { r.addNotification(notification); };
    const QString done = QStringLiteral("添加新通知: ") + notification.title;
    co_await operation(op, QStringLiteral("添加通知失败"), QStringLiteral("添加通知失败: "), done);
}

bool SmartNotificationNotifier::setSwitch(NotificationSwitch which, bool on)
{
    if (!m_repository->setSwitch(which, on)) return false;
    if (const auto* loaded = std::get_if<SmartNotificationStateLoaded>(&state()))
        setState(SmartNotificationStateLoaded{loaded->notifications, m_repository->settings(), loaded->stats});
    return true;
}

void SmartNotificationNotifier::startAutoRefresh()
{
    stopAutoRefresh();
    scheduleRefresh();
    log().info(QStringLiteral("已启动自动刷新（每30秒）"));
}

void SmartNotificationNotifier::scheduleRefresh()
{
    QPointer<SmartNotificationNotifier> self(this);
    m_refresh = m_clock->schedule(kAutoRefreshInterval, [self] {
        if (!self) return;
        self->scheduleRefresh();
        log().info(QStringLiteral("自动刷新通知..."));
        refreshTick(self);
    });
}

void SmartNotificationNotifier::stopAutoRefresh()
{
    if (!m_refresh) return;
    m_refresh.reset();
    log().info(QStringLiteral("已停止自动刷新"));
}

void SmartNotificationNotifier::startSmartGeneration()
{
    log().info(QStringLiteral("智能通知生成已禁用（保持列表简洁）"));
}

void SmartNotificationNotifier::stopSmartGeneration()
{
    log().info(QStringLiteral("已停止智能通知生成"));
}

const di::NotifierProvider<SmartNotificationNotifier>
    smartNotificationNotifierProvider("smartNotificationNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<SmartNotificationNotifier>(ref.watch(notificationRepositoryProvider),
                                                           clockOf(&ref.container()));
    });

const di::Provider<int> unreadNotificationsCountProvider("unreadNotificationsCountProvider", [](di::Ref& ref) {
    const SmartNotificationState state = ref.watch(smartNotificationNotifierProvider);
    const auto* loaded = std::get_if<SmartNotificationStateLoaded>(&state);
    if (!loaded) return 0;
    return int(std::count_if(loaded->notifications.begin(), loaded->notifications.end(),
                             [](const SmartNotification& n) { return !n.isRead; }));
});

} // namespace tavrel::smart_notifications
