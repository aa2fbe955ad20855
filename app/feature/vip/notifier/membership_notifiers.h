#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/vip/data/membership_datasources.h"
#include "base/di/container.h"
#include "base/platform/url_launcher.h"

namespace tavrel::vip {

// ---- packages ---------------------------------------------------------------------------

/// Nothing requested yet.
struct PackageInitial {
    bool operator==(const PackageInitial&) const = default;
};
/// A load runs.
struct PackageLoading {
    bool operator==(const PackageLoading&) const = default;
};
/// The last load succeeded.
struct PackageSuccess {
    PackageListData packageData;
    bool operator==(const PackageSuccess&) const = default;
};
/// The last load failed.
struct PackageError {
    api::ResponseFailure failure;
    bool operator==(const PackageError&) const = default;
};
using PackageState = std::variant<PackageInitial, PackageLoading, PackageSuccess, PackageError>;

/// "PackageState.initial()", "PackageState.success(packageData: …)", …
QString toString(const PackageState& state);

/// The tiers and packages of the membership page.
class PackageNotifier : public di::Notifier<PackageState> {
public:
    explicit PackageNotifier(std::shared_ptr<PackageRepository> repository) : m_repository(std::move(repository)) { }

    /// Loads anew. When loads overlap, only the one started last sets its outcome: an older
    /// answer arriving late is dropped.
    QCoro::Task<> loadPackageList();
    /// The same as a load; completes when the new state is set.
    QCoro::Task<> refresh() { return loadPackageList(); }

private:
    std::shared_ptr<PackageRepository> m_repository;
    quint64 m_generation = 0;
};

/// Released when the membership page goes.
extern const di::NotifierProvider<PackageNotifier> packageNotifierProvider;

// ---- payment ----------------------------------------------------------------------------

/// Nothing loaded yet.
struct PaymentInitial {
    bool operator==(const PaymentInitial&) const = default;
};
/// The channel request runs.
struct PaymentLoadingChannels {
    bool operator==(const PaymentLoadingChannels&) const = default;
};
/// Channels are ready (never empty).
struct PaymentChannelsLoaded {
    std::vector<PaymentChannel> channels;
    bool operator==(const PaymentChannelsLoaded&) const = default;
};
/// The order request runs.
struct PaymentCreatingOrder {
    bool operator==(const PaymentCreatingOrder&) const = default;
};
/// The service created an order.
struct PaymentOrderCreated {
    PaymentResponse response;
    bool operator==(const PaymentOrderCreated&) const = default;
};
/// The last operation failed; `message` is for the user.
struct PaymentFailed {
    QString message;
    bool operator==(const PaymentFailed&) const = default;
};
using ThirdPartyPaymentState = std::variant<PaymentInitial, PaymentLoadingChannels, PaymentChannelsLoaded,
                                            PaymentCreatingOrder, PaymentOrderCreated, PaymentFailed>;

inline const QString kNoChannelsMessage = QStringLiteral("暂无可用支付渠道");
inline const QString kNoOrderMessage = QStringLiteral("创建订单失败");
inline const QString kNoPayUrlMessage = QStringLiteral("获取支付链接失败");
inline const QString kCannotOpenPayPageMessage = QStringLiteral("无法打开支付页面");
inline const QString kPayPageErrorPrefix = QStringLiteral("打开支付页面失败: ");

/// The text a failed call shows: the api message, the transport error's or the thrown error's text.
QString paymentFailureText(const api::ResponseFailure& failure);

/// Payment channels, order creation and the hand-over of the payment page to the system
/// browser. While an order is being created nothing else starts: a second order request
/// would be a second charge.
class ThirdPartyPaymentNotifier : public di::Notifier<ThirdPartyPaymentState> {
public:
    ThirdPartyPaymentNotifier(std::shared_ptr<PaymentDatasource> datasource,
                              std::shared_ptr<platform::UrlLauncher> launcher)
        : m_datasource(std::move(datasource)), m_launcher(std::move(launcher))
    { }

    /// The last non-empty channel list loaded; empty until one was.
    const std::vector<PaymentChannel>& channels() const { return m_channels; }
    /// An order request runs.
    bool isCreatingOrder() const { return std::holds_alternative<PaymentCreatingOrder>(state()); }

    /// Loads the channels; nothing while an order is being created. When loads overlap, only
    /// the one started last sets its outcome.
    QCoro::Task<> loadPaymentChannels();
    /// Creates an order for `packageId` on `channel` and opens its payment page; true only when
    /// the page was handed to the browser. While an order is being created: false at once, no request.
    QCoro::Task<bool> startPayment(PaymentChannel channel, qint64 packageId);

private:
    std::shared_ptr<PaymentDatasource> m_datasource;
    std::shared_ptr<platform::UrlLauncher> m_launcher;
    std::vector<PaymentChannel> m_channels;
    quint64 m_generation = 0;
};

/// Kept for the container's life; rebuilt (initial, no channels) with the API client.
extern const di::NotifierProvider<ThirdPartyPaymentNotifier> thirdPartyPaymentNotifierProvider;

// ---- orders -----------------------------------------------------------------------------

/// A load runs.
struct OrderLoading {
    bool operator==(const OrderLoading&) const = default;
};
/// The orders in the order received.
struct OrderSuccess {
    std::vector<OrderModel> orders;
    bool operator==(const OrderSuccess&) const = default;
};
/// The load failed.
struct OrderError {
    QString message;
    bool operator==(const OrderError&) const = default;
};
using OrderState = std::variant<OrderLoading, OrderSuccess, OrderError>;

/// The user's orders; loads at creation.
class OrderNotifier : public di::Notifier<OrderState> {
public:
    explicit OrderNotifier(std::shared_ptr<OrderDatasource> datasource);

    /// Loads anew; only the load started last sets its outcome.
    QCoro::Task<> loadOrders();
    QCoro::Task<> refresh() { return loadOrders(); }

private:
    std::shared_ptr<OrderDatasource> m_datasource;
    quint64 m_generation = 0;
};

/// Released when the order list goes, so every visit loads anew.
extern const di::NotifierProvider<OrderNotifier> orderNotifierProvider;

} // namespace tavrel::vip
