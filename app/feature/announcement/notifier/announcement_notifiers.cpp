#include "announcement_notifiers.h"

#include "app/feature/announcement/data/announcement_datasource.h"
#include "base/logging/print_line.h"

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

QCoro::Task<> AnnouncementNotifier::loadAnnouncements()
{
    QPointer<AnnouncementNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    const quint64 generation = ++m_generation;
    logging::printLine(QStringLiteral("🔥 AnnouncementNotifier: 开始加载系统公告..."));
    setState(AnnouncementLoading{});
    auto datasource = c->read(announcementDatasourceProvider);
    auto r = co_await datasource->getAnnouncements();
    if (!self || generation != self->m_generation) co_return;
    if (r) {
        logging::printLine(QStringLiteral("✅ AnnouncementNotifier: 加载系统公告成功，共 ") + QString::number(r->size())
                           + QStringLiteral(" 条"));
        self->setState(AnnouncementSuccess{std::move(*r)});
    } else {
        logging::printLine(QStringLiteral("❌ AnnouncementNotifier: 加载系统公告失败 - ") + r.error().toString());
        self->setState(AnnouncementError{r.error()});
    }
}

QCoro::Task<bool> AnnouncementNotifier::markAsRead(QList<qint64> ids)
{
    QList<qint64> sent;
    for (const qint64 id : ids)
        if (id > 0) sent.append(id);
    QPointer<di::Container> c = m_container;
    if (sent.isEmpty() || !c) co_return false;
    auto datasource = c->read(announcementDatasourceProvider);
    const auto r = co_await datasource->markAsRead(sent);
    if (!r) co_return false;
    if (c) c->invalidate(unreadBulletinCountNotifierProvider);
    co_return true;
}

const di::NotifierProvider<AnnouncementNotifier> announcementNotifierProvider(
    "announcementNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<AnnouncementNotifier>(ref.container()); }, di::Lifetime::AutoDispose);

} // namespace tavrel::announcement
