#include "announcement_notifiers.h"

#include "app/feature/announcement/data/announcement_datasource.h"

namespace tavrel::announcement {

QCoro::Task<std::optional<HomeNotice>> HomeNoticeNotifier::build()
{
    auto datasource = m_ref.read(announcementDatasourceProvider);
    const auto r = co_await datasource->getHomeNotice();
    if (!r) co_return std::optional<HomeNotice>();
    co_return std::optional<HomeNotice>(*r);
}

const di::AsyncNotifierProvider<HomeNoticeNotifier> homeNoticeNotifierProvider(
    "homeNoticeNotifierProvider",
    [](di::Ref& ref) {
        ref.watch(announcementDatasourceProvider);
        return std::make_shared<HomeNoticeNotifier>(ref);
    },
    di::Lifetime::AutoDispose);

QCoro::Task<int> UnreadBulletinCountNotifier::build()
{
    auto datasource = m_ref.read(announcementDatasourceProvider);
    const auto r = co_await datasource->getUnreadCount();
    co_return r ? *r : 0;
}

const di::AsyncNotifierProvider<UnreadBulletinCountNotifier> unreadBulletinCountNotifierProvider(
    "unreadBulletinCountNotifierProvider",
    [](di::Ref& ref) {
        ref.watch(announcementDatasourceProvider);
        return std::make_shared<UnreadBulletinCountNotifier>(ref);
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel::announcement
