#include "product_config_datasource.h"

namespace tavrel::vip {

QCoro::Task<api::Result<std::optional<ProductConfigModel>>> ProductConfigDatasource::getProductConfig()
{
    const std::function<ProductConfigModel(const json::Json&)> map = [](const json::Json& j) {
        return ProductConfigModel::fromJson(json::Reader(j));
    };
    return m_client->request<ProductConfigModel>(QStringLiteral("/api/product_config"), api::Method::get, {}, map);
}

} // namespace tavrel::vip
