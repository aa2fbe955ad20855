#include "invite_binding_datasource.h"

namespace tavrel::invite_binding {

QCoro::Task<api::Result<std::optional<InviteInfoData>>> InviteBindingDatasource::getInviteInfo()
{
    const std::function<InviteInfoData(const json::Json&)> map = [](const json::Json& j) {
        return InviteInfoData::fromJson(json::Reader(j));
    };
    return m_client->request<InviteInfoData>(QStringLiteral("/api/invite_info"), api::Method::get, {}, map);
}

const di::Provider<std::shared_ptr<InviteBindingDatasource>> inviteBindingDatasourceProvider(
    "inviteBindingDatasourceProvider",
    [](di::Ref& ref) { return std::make_shared<InviteBindingDatasource>(ref.watch(api::httpClientProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::invite_binding
