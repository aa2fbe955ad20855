#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/announcement/model/announcement.h"
#include "app/feature/announcement/model/home_notice.h"

namespace tavrel::announcement {

/// The home notice, or none; every failure gives none, silently.
class HomeNoticeNotifier : public di::AsyncNotifier<std::optional<HomeNotice>> {
public:
    explicit HomeNoticeNotifier(di::Ref ref) : m_ref(ref) { }

protected:
    QCoro::Task<std::optional<HomeNotice>> build() override;

private:
    di::Ref m_ref;
};

/// Fetched when the home page starts watching; released with it.
extern const di::AsyncNotifierProvider<HomeNoticeNotifier> homeNoticeNotifierProvider;

/// The number of unread announcements; a failed call gives 0.
class UnreadBulletinCountNotifier : public di::AsyncNotifier<int> {
public:
    explicit UnreadBulletinCountNotifier(di::Ref ref) : m_ref(ref) { }

protected:
    QCoro::Task<int> build() override;

private:
    di::Ref m_ref;
};

/// Fetched afresh whenever the drawer starts watching it; released when it closes.
extern const di::AsyncNotifierProvider<UnreadBulletinCountNotifier> unreadBulletinCountNotifierProvider;

/// The announcement list of the announcement page, and the read marks it sends.
class AnnouncementNotifier : public di::Notifier<AnnouncementState> {
public:
    explicit AnnouncementNotifier(di::Container& container) : m_container(&container) { }

    /// Loads the list: `loading`, then `success` or `error`. When loads overlap, only the one
    /// started last sets its outcome, so an older answer never replaces a newer one.
    QCoro::Task<> loadAnnouncements();
    /// A pull to refresh: one load, awaited.
    QCoro::Task<> refresh() { return loadAnnouncements(); }
    /// Tells the service `ids` were shown; ids of 0 or less are never sent, and none left sends
    /// nothing. On success the unread count is fetched again. Never changes the list's state.
    QCoro::Task<bool> markAsRead(QList<qint64> ids);

private:
    QPointer<di::Container> m_container;
    quint64 m_generation = 0;
};

/// Dropped when the announcement page goes; the next visit starts at `initial`.
extern const di::NotifierProvider<AnnouncementNotifier> announcementNotifierProvider;

} // namespace tavrel::announcement
