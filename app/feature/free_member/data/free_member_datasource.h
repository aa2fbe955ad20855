#pragma once

#include <memory>

#include "app/core/api/dio_http_client.h"
#include "app/feature/free_member/model/free_member_models.h"

namespace tavrel::free_member {

/// The service's two free-membership calls.
class FreeMemberDatasource {
public:
    explicit FreeMemberDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// GET /api/free_member_claim_status, without an error toast: the offer is silent when it fails.
    QCoro::Task<api::Result<FreeMemberClaimStatus>> getClaimStatus();
    /// POST /api/free_member_claim without a body; an error envelope shows its toast.
    QCoro::Task<api::Result<FreeMemberClaimResult>> claim();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<FreeMemberDatasource>> freeMemberDatasourceProvider;

} // namespace tavrel::free_member
