#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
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

} // namespace tavrel::announcement
