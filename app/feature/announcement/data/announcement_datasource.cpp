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

} // namespace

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
