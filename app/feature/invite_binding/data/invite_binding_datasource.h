#pragma once

#include <memory>
#include <optional>

#include "app/core/api/dio_http_client.h"
#include "app/feature/invite_binding/model/invite_info_data.h"

namespace tavrel::invite_binding {

/// The service's invitation call.
class InviteBindingDatasource {
public:
    explicit InviteBindingDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// GET /api/invite_info with the client's error toast. A success without data gives no
    /// record: the caller treats that as an error of its own.
    QCoro::Task<api::Result<std::optional<InviteInfoData>>> getInviteInfo();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Rebuilt with the API client; released when unread.
extern const di::Provider<std::shared_ptr<InviteBindingDatasource>> inviteBindingDatasourceProvider;

} // namespace tavrel::invite_binding
