#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/api/dio_http_client.h"
#include "app/feature/vip/model/order_model.h"
#include "app/feature/vip/model/package_models.h"
#include "app/feature/vip/model/payment_models.h"

namespace tavrel::vip {

/// The tiers and their packages.
class PackageDatasource {
public:
    explicit PackageDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~PackageDatasource() = default;

    /// GET /api/vip_types with the client's error toast; a data that is null or no object gives
    /// no groups, a wrongly typed member a data-processing failure.
    virtual QCoro::Task<api::Result<PackageListData>> getVipTypes();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// The payment channels and order creation.
class PaymentDatasource {
public:
    explicit PaymentDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~PaymentDatasource() = default;

    /// GET /api/pay_channels; null data gives no value, a data that is no array an empty list.
    virtual QCoro::Task<api::Result<std::optional<std::vector<PaymentChannel>>>> getPaymentChannels();
    /// GET /api/pay_client?vip_id=<package id>&pay_channel_target_id=<channel id>; null data gives no value.
    virtual QCoro::Task<api::Result<std::optional<PaymentResponse>>> createPayment(QString channelId, qint64 packageId);

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// The user's orders.
class OrderDatasource {
public:
    explicit OrderDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~OrderDatasource() = default;

    /// GET /api/order_list; null data gives no value, a data that is no array an empty list.
    virtual QCoro::Task<api::Result<std::optional<std::vector<OrderModel>>>> getOrderList();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Each is rebuilt with the API client.
extern const di::Provider<std::shared_ptr<PackageDatasource>> packageDatasourceProvider;
extern const di::Provider<std::shared_ptr<PaymentDatasource>> paymentDatasourceProvider;
extern const di::Provider<std::shared_ptr<OrderDatasource>> orderDatasourceProvider;

} // namespace tavrel::vip
