#include "free_member_datasource.h"

namespace tavrel::free_member {

namespace {

// A success envelope without data carries no answer to act on: it counts as a failure, so the
// offer is not shown (status) or can be tried again (claim).
const QString kEmptyData = QStringLiteral("响应数据为空");

template <class T>
QCoro::Task<api::Result<T>> recordCall(std::shared_ptr<api::DioHttpClient> client, QString path, api::Method method,
                                       bool showErrorToast)
{
    const std::function<T(const json::Json&)> map = [](const json::Json& j) { return T::fromJson(json::Reader(j)); };
    api::RequestOptions options;
    options.showErrorToast = showErrorToast;
    auto r = co_await client->request<T>(std::move(path), method, std::move(options), map);
    if (!r) co_return std::unexpected(r.error());
    if (!*r) co_return std::unexpected(api::ResponseFailure::unexpected(kEmptyData));
    co_return T(**r);
}

} // namespace

QCoro::Task<api::Result<FreeMemberClaimStatus>> FreeMemberDatasource::getClaimStatus()
{
    return recordCall<FreeMemberClaimStatus>(m_client, QStringLiteral("/api/free_member_claim_status"),
                                             api::Method::get, false);
}

QCoro::Task<api::Result<FreeMemberClaimResult>> FreeMemberDatasource::claim()
{
    return recordCall<FreeMemberClaimResult>(m_client, QStringLiteral("/api/free_member_claim"), api::Method::post,
                                             true);
}

const di::Provider<std::shared_ptr<FreeMemberDatasource>> freeMemberDatasourceProvider(
    "freeMemberDatasourceProvider",
    [](di::Ref& ref) { return std::make_shared<FreeMemberDatasource>(ref.watch(api::httpClientProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::free_member
