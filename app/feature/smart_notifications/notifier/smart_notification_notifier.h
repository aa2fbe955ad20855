#pragma once

#include <QPointer>
#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "app/feature/smart_notifications/data/notification_repository.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::smart_notifications {

/// Before the first load.
struct SmartNotificationStateInitial {
    bool operator==(const SmartNotificationStateInitial&) const = default;
};
/// A load runs.
struct SmartNotificationStateLoading {
    bool operator==(const SmartNotificationStateLoading&) const = default;
};
/// The list (most recently added first), the switches and the statistics of that list.
struct SmartNotificationStateLoaded {
    std::vector<SmartNotification> notifications;
    NotificationSettings settings;
    NotificationStats stats;
    bool operator==(const SmartNotificationStateLoaded&) const = default;
};
/// The last load or operation failed.
struct SmartNotificationStateError {
    QString message;
    bool operator==(const SmartNotificationStateError&) const = default;
};

using SmartNotificationState = std::variant<SmartNotificationStateInitial, SmartNotificationStateLoading,
                                            SmartNotificationStateLoaded, SmartNotificationStateError>;

/// How often the open screen reloads.
inline constexpr Millis kAutoRefreshInterval{30'000};

/// The notification centre's state over its store: loads, follows every change the store
/// publishes (the statistics with it, so they always match the list), forwards the screen's
/// operations and reloads every 30 s while the screen is open.
class SmartNotificationNotifier : public di::Notifier<SmartNotificationState> {
public:
    /// Starts the first load at once.
    SmartNotificationNotifier(std::shared_ptr<NotificationRepository> repository, Clock& clock);
    ~SmartNotificationNotifier() override;

    /// Loads the list, switches and statistics; a load already running is not started twice.
    QCoro::Task<> loadNotifications();
    QCoro::Task<> refreshNotifications();
    QCoro::Task<> markAsRead(QString id);
    QCoro::Task<> markAllAsRead();
    QCoro::Task<> deleteNotification(QString id);
    QCoro::Task<> clearAllNotifications();
    QCoro::Task<> addNotification(SmartNotification notification);
    /// Stores a switch; true when it was kept, and then the state shows it.
    bool setSwitch(NotificationSwitch which, bool on);

    void startAutoRefresh();
    void stopAutoRefresh();
    /// Logged only: the centre makes no notification of its own.
    void startSmartGeneration();
    void stopSmartGeneration();

    const std::shared_ptr<NotificationRepository>& repository() const { return m_repository; }

private:
    void onPublished(const std::vector<SmartNotification>& notifications);
    void scheduleRefresh();
    template <class Op>
    QCoro::Task<> operation(Op op, QString failureLog, QString messagePrefix, QString successLog);

    std::shared_ptr<NotificationRepository> m_repository;
    Clock* m_clock;
    std::unique_ptr<TimerHandle> m_refresh;
    QMetaObject::Connection m_subscription;
};

/// Kept for the run; a new store builds a new notifier.
extern const di::NotifierProvider<SmartNotificationNotifier> smartNotificationNotifierProvider;
/// The unread notifications of a loaded state; 0 in every other state.
extern const di::Provider<int> unreadNotificationsCountProvider;

} // namespace tavrel::smart_notifications
