#include "product_config.h"

#include "app/core/api/dio_http_client.h"

namespace tavrel::vip {

ProductConfigNotifier::ProductConfigNotifier(std::shared_ptr<ProductConfigDatasource> datasource)
{
    loadConfig(QPointer<ProductConfigNotifier>(this), std::move(datasource));
}

QCoro::Task<> ProductConfigNotifier::loadConfig(QPointer<ProductConfigNotifier> self,
                                                std::shared_ptr<ProductConfigDatasource> datasource)
{
    if (!datasource) co_return;
    const auto r = co_await datasource->getProductConfig();
    // A failure leaves the contacts hidden; only the API client's own toast tells the user.
    if (r && *r && self) self->setState(**r);
}

const di::NotifierProvider<ProductConfigNotifier>
    productConfigNotifierProvider("productConfigNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<ProductConfigNotifier>(
            std::make_shared<ProductConfigDatasource>(ref.watch(api::httpClientProvider)));
    });

} // namespace tavrel::vip
