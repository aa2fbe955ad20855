#include "membership_datasources.h"

namespace tavrel::vip {

QCoro::Task<api::Result<PackageListData>> PackageDatasource::getVipTypes()
{
    auto client = m_client;
    const std::function<PackageListData(const json::Json&)> map = decodePackageListData;
    auto r = co_await client->request<PackageListData>(QStringLiteral("/api/vip_types"), api::Method::get, {}, map);
    if (!r) co_return std::unexpected(r.error());
    co_return r->value_or(PackageListData{});
}

QCoro::Task<api::Result<std::optional<std::vector<PaymentChannel>>>> PaymentDatasource::getPaymentChannels()
{
    const std::function<std::vector<PaymentChannel>(const json::Json&)> map = decodePaymentChannels;
    return m_client->request<std::vector<PaymentChannel>>(QStringLiteral("/api/pay_channels"), api::Method::get, {},
                                                          map);
}

QCoro::Task<api::Result<std::optional<PaymentResponse>>> PaymentDatasource::createPayment(QString channelId,
                                                                                          qint64 packageId)
{
    api::RequestOptions options;
    options.queryParameters = {{QStringLiteral("vip_id"), QString::number(packageId)},
                               {QStringLiteral("pay_channel_target_id"), channelId}};
    const std::function<PaymentResponse(const json::Json&)> map = [](const json::Json& j) {
        return PaymentResponse::fromJson(json::Reader(j, "data"));
    };
    return m_client->request<PaymentResponse>(QStringLiteral("/api/pay_client"), api::Method::get, std::move(options),
                                              map);
}

QCoro::Task<api::Result<std::optional<std::vector<OrderModel>>>> OrderDatasource::getOrderList()
{
    const std::function<std::vector<OrderModel>(const json::Json&)> map = decodeOrderList;
    return m_client->request<std::vector<OrderModel>>(QStringLiteral("/api/order_list"), api::Method::get, {}, map);
}

const di::Provider<std::shared_ptr<PackageDatasource>>
    packageDatasourceProvider("packageDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<PackageDatasource>(ref.watch(api::httpClientProvider));
    });

const di::Provider<std::shared_ptr<PaymentDatasource>>
    paymentDatasourceProvider("paymentDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<PaymentDatasource>(ref.watch(api::httpClientProvider));
    });

const di::Provider<std::shared_ptr<OrderDatasource>> orderDatasourceProvider(
    "orderDatasourceProvider",
    [](di::Ref& ref) { return std::make_shared<OrderDatasource>(ref.watch(api::httpClientProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::vip
