#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/vip/data/membership_datasources.h"
#include "base/di/container.h"
#include "base/platform/url_launcher.h"
#include "base/time/clock.h"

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
    explicit PackageNotifier(std::shared_ptr<PackageDatasource> datasource) : m_datasource(std::move(datasource)) { }

    /// Loads anew. When loads overlap, only the one started last sets its outcome: an older
    /// answer arriving late is dropped.
    QCoro::Task<> loadPackageList();
    /// The same as a load; completes when the new state is set.
    QCoro::Task<> refresh() { return loadPackageList(); }

private:
    std::shared_ptr<PackageDatasource> m_datasource;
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
/// The service created an order. `reopened`: a tap for a package whose order of a few
/// minutes ago is still unpaid shows that order (its payment page) instead of creating another.
struct PaymentOrderCreated {
    PaymentResponse response;
    bool reopened = false;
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

/// How long a created order stands for its package and channel while it is unpaid: a purchase
/// of the same package on the same channel in that time shows it again instead of creating a
/// second one (two quick taps would otherwise make two orders, and two payment pages).
inline constexpr std::chrono::minutes kPendingOrderWindow{15};

/// The toast of a purchase that showed the pending order again.
QString pendingOrderMessage(const QString& orderId);

/// The text a failed call shows: the api message, the transport error's or the thrown error's text.
QString paymentFailureText(const api::ResponseFailure& failure);

/// Payment channels, order creation and the hand-over of the payment page to the system
/// browser. While an order is being created nothing else starts: a second order request
/// would be a second charge. An order it created stays pending for its package and channel
/// until it is paid or `kPendingOrderWindow` has passed; meanwhile a purchase of the same
/// package on the same channel opens that order's payment page again.
class ThirdPartyPaymentNotifier : public di::Notifier<ThirdPartyPaymentState> {
public:
    /// `orders` (the order list, which says whether a pending order was paid) and `clock` may
    /// be absent: then no order is remembered as pending.
    ThirdPartyPaymentNotifier(std::shared_ptr<PaymentDatasource> datasource,
                              std::shared_ptr<platform::UrlLauncher> launcher,
                              std::shared_ptr<OrderDatasource> orders = nullptr, Clock* clock = nullptr)
        : m_datasource(std::move(datasource)), m_launcher(std::move(launcher)), m_orders(std::move(orders)),
          m_clock(clock)
    { }

    /// The last non-empty channel list loaded; empty until one was.
    const std::vector<PaymentChannel>& channels() const { return m_channels; }
    /// An order request runs (or a pending order is being looked up).
    bool isCreatingOrder() const { return std::holds_alternative<PaymentCreatingOrder>(state()); }

    /// Loads the channels; nothing while an order is being created. When loads overlap, only
    /// the one started last sets its outcome.
    QCoro::Task<> loadPaymentChannels();
    /// Creates an order for `packageId` on `channel` and opens its payment page; true only when
    /// the page was handed to the browser. While an order is being created: false at once, no
    /// request. When an order of the last minutes for the same package and channel is still
    /// unpaid (the order list says so, or cannot say), its page opens again instead
    /// (`orderCreated` with `reopened`) and no order is created.
    QCoro::Task<bool> startPayment(PaymentChannel channel, qint64 packageId);

private:
    /// An order this notifier created, not yet known to be paid.
    struct PendingOrder {
        qint64 packageId = 0;
        QString channelId;
        PaymentResponse response;
        qint64 createdMs = 0;
    };
    /// The pending order for the package and channel, if one was created within the window.
    std::optional<PendingOrder> pendingFor(const QString& channelId, qint64 packageId);
    /// Whether the order is still unpaid: the order list lists it with status 0, or the list
    /// could not be read (then it counts as unpaid: a second order could be a second charge).
    static QCoro::Task<bool> stillUnpaid(std::shared_ptr<OrderDatasource> orders, QString orderId);
    /// Opens the order's payment page, settling `failed` when it cannot; true when opened.
    static QCoro::Task<bool> openPaymentPage(QPointer<ThirdPartyPaymentNotifier> self, quint64 generation,
                                             std::shared_ptr<platform::UrlLauncher> launcher, PaymentResponse response);
    void settle(quint64 generation, ThirdPartyPaymentState next);

    std::shared_ptr<PaymentDatasource> m_datasource;
    std::shared_ptr<platform::UrlLauncher> m_launcher;
    std::shared_ptr<OrderDatasource> m_orders;
    Clock* m_clock = nullptr;
    std::vector<PaymentChannel> m_channels;
    std::vector<PendingOrder> m_pending;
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
