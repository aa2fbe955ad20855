#include "announcement_datasource.h"

namespace tavrel::announcement {

namespace {

// A wrapper: a bare int cannot carry "no data" through the mapper's optional.
struct Count {
    int value = 0;
};

QCoro::Task<api::Result<int>> unreadCount(std::shared_ptr<api::DioHttpClient> client)
{
    const std::function<Count(const json::Json&)> map = [](const json::Json& data) {
        return Count{json::Reader(data, "data").get<int>("unread_count", 0)};
    };
    auto r = co_await client->request<Count>(QStringLiteral("/api/bulletin_unread_count"), api::Method::get, {}, map);
    if (!r) co_return std::unexpected(r.error());
    co_return *r ? (*r)->value : 0;
}

QCoro::Task<api::Result<std::optional<HomeNotice>>> homeNotice(std::shared_ptr<api::DioHttpClient> client)
{
    api::RequestOptions options;
    options.showErrorToast = false;
    const std::function<HomeNotice(const json::Json&)> map = [](const json::Json& data) {
        return HomeNotice::fromJson(json::Reader(data, "data"));
    };
    auto r = co_await client->request<HomeNotice>(QStringLiteral("/api/home_notice"), api::Method::get,
                                                  std::move(options), map);
    if (!r) co_return std::unexpected(r.error());
    co_return std::optional<HomeNotice>(*r);
}

// A wrapper: the mapper's optional tells "no data" from an empty list.
struct AnnouncementList {
    std::vector<Announcement> items;
};

QCoro::Task<api::Result<std::vector<Announcement>>> announcements(std::shared_ptr<api::DioHttpClient> client)
{
    const std::function<AnnouncementList(const json::Json&)> map = [](const json::Json& data) {
        return AnnouncementList{announcementsFromData(data)};
    };
    auto r =
        co_await client->request<AnnouncementList>(QStringLiteral("/api/bulletin_list"), api::Method::get, {}, map);
    if (!r) co_return std::unexpected(r.error());
    co_return *r ? std::move((*r)->items) : std::vector<Announcement>();
}

QCoro::Task<api::Result<api::Done>> markRead(std::shared_ptr<api::DioHttpClient> client, QList<qint64> ids)
{
    json::Json list = json::Json::array();
    for (const qint64 id : ids) list.push_back(id);
    api::RequestOptions options;
    options.data = json::Json{{"bulletin_ids", list}};
    auto r = co_await client->request(QStringLiteral("/api/bulletin_read"), api::Method::post, std::move(options));
    if (!r) co_return std::unexpected(r.error());
    co_return api::Done{};
}

} // namespace

QCoro::Task<api::Result<std::vector<Announcement>>> AnnouncementDatasource::getAnnouncements()
{
    return announcements(m_client);
}

QCoro::Task<api::Result<api::Done>> AnnouncementDatasource::markAsRead(QList<qint64> ids)
{
    return markRead(m_client, std::move(ids));
}

QCoro::Task<api::Result<int>> AnnouncementDatasource::getUnreadCount()
{
    return unreadCount(m_client);
}

QCoro::Task<api::Result<std::optional<HomeNotice>>> AnnouncementDatasource::getHomeNotice()
{
    return homeNotice(m_client);
}

const di::Provider<std::shared_ptr<AnnouncementDatasource>>
    announcementDatasourceProvider("announcementDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<AnnouncementDatasource>(ref.watch(api::httpClientProvider));
    });

} // namespace tavrel::announcement
