#pragma once

#include <memory>
#include <optional>

#include "app/core/api/dio_http_client.h"
#include "app/feature/vip/model/product_config_model.h"

namespace tavrel::vip {

/// The service's product configuration call.
class ProductConfigDatasource {
public:
    explicit ProductConfigDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// GET /api/product_config with the client's error toast; a null data gives no record, a
    /// data that is no object a data-processing failure.
    QCoro::Task<api::Result<std::optional<ProductConfigModel>>> getProductConfig();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

} // namespace tavrel::vip
