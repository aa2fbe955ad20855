#include "membership_notifiers.h"

#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::vip {

// ---- packages ---------------------------------------------------------------------------

QString toString(const PackageState& state)
{
    return std::visit(
        overloaded{
            [](const PackageInitial&) { return QStringLiteral("PackageState.initial()"); },
            [](const PackageLoading&) { return QStringLiteral("PackageState.loading()"); },
            [](const PackageSuccess& s) {
                return QStringLiteral("PackageState.success(packageData: %1)").arg(s.packageData.toString());
            },
            [](const PackageError& s) {
                return QStringLiteral("PackageState.error(failure: %1)").arg(s.failure.toString());
            },
        },
        state);
}

QCoro::Task<> PackageNotifier::loadPackageList()
{
    QPointer<PackageNotifier> self(this);
    const quint64 generation = ++m_generation;
    auto datasource = m_datasource;
    setState(PackageLoading{});
    if (!datasource) co_return;
    const auto r = co_await datasource->getVipTypes();
    if (!self || generation != self->m_generation) co_return;
    if (r) self->setState(PackageSuccess{*r});
    else self->setState(PackageError{r.error()});
}

const di::NotifierProvider<PackageNotifier> packageNotifierProvider(
    "packageNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<PackageNotifier>(ref.watch(packageDatasourceProvider)); },
    di::Lifetime::AutoDispose);

// ---- payment ----------------------------------------------------------------------------

QString paymentFailureText(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure& d) { return d.error.toString(); },
                        [](const api::UnexpectedFailure& u) { return u.error; });
}

QCoro::Task<> ThirdPartyPaymentNotifier::loadPaymentChannels()
{
    if (isCreatingOrder()) co_return;
    QPointer<ThirdPartyPaymentNotifier> self(this);
    const quint64 generation = ++m_generation;
    auto datasource = m_datasource;
    setState(PaymentLoadingChannels{});
    const auto r = co_await datasource->getPaymentChannels();
    if (!self || generation != self->m_generation) co_return;
    if (!r) {
        self->setState(PaymentFailed{paymentFailureText(r.error())});
        co_return;
    }
    const std::vector<PaymentChannel> list = r->value_or(std::vector<PaymentChannel>{});
    if (list.empty()) {
        self->setState(PaymentFailed{kNoChannelsMessage});
        co_return;
    }
    self->m_channels = list;
    self->setState(PaymentChannelsLoaded{list});
}

QString pendingOrderMessage(const QString& orderId)
{
    return QStringLiteral("您有一笔待支付的订单（订单号: %1），已重新打开支付页面").arg(orderId);
}

void ThirdPartyPaymentNotifier::settle(quint64 generation, ThirdPartyPaymentState next)
{
    if (generation == m_generation) setState(std::move(next));
}

std::optional<ThirdPartyPaymentNotifier::PendingOrder> ThirdPartyPaymentNotifier::pendingFor(const QString& channelId,
                                                                                             qint64 packageId)
{
    if (!m_clock) return std::nullopt;
    const qint64 now = m_clock->epochMs();
    const qint64 window = std::chrono::duration_cast<Millis>(kPendingOrderWindow).count();
    std::erase_if(m_pending, [&](const PendingOrder& p) { return now - p.createdMs >= window || now < p.createdMs; });
    for (const auto& p : m_pending)
        if (p.packageId == packageId && p.channelId == channelId) return p;
    return std::nullopt;
}

QCoro::Task<bool> ThirdPartyPaymentNotifier::stillUnpaid(std::shared_ptr<OrderDatasource> orders, QString orderId)
{
    if (!orders) co_return true;
    const auto r = co_await orders->getOrderList();
    if (!r) co_return true;
    for (const auto& order : r->value_or(std::vector<OrderModel>{}))
        if (order.orderId == orderId) co_return order.payStatus == 0;
    // The service does not list it (cancelled and removed, or another account's): not pending.
    co_return false;
}

QCoro::Task<bool> ThirdPartyPaymentNotifier::openPaymentPage(QPointer<ThirdPartyPaymentNotifier> self,
                                                             quint64 generation,
                                                             std::shared_ptr<platform::UrlLauncher> launcher,
                                                             PaymentResponse response)
{
    const auto fail = [&](const QString& message) {
        if (self) self->settle(generation, PaymentFailed{message});
    };
    if (response.payUrl.isEmpty()) {
        fail(kNoPayUrlMessage);
        co_return false;
    }
    // The address comes from the service: only an https address reaches the system browser
    // (a payment page must not be one that anybody on the way can read or replace).
    const QUrl url(response.payUrl, QUrl::StrictMode);
    if (!platform::isWebUrl(url) || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        logging::Logger::app().warning(QStringLiteral("payment page refused: not an https address"));
        fail(kCannotOpenPayPageMessage);
        co_return false;
    }
    bool opened = false;
    QString error;
    try {
        opened = co_await platform::launchWebUrl(launcher, url);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    } catch (...) {
        rethrowIfAbandoned();
        error = QString::fromStdString(describeError(std::current_exception()));
    }
    if (!error.isEmpty()) {
        fail(kPayPageErrorPrefix + error);
        co_return false;
    }
    if (!opened) {
        fail(kCannotOpenPayPageMessage);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ThirdPartyPaymentNotifier::startPayment(PaymentChannel channel, qint64 packageId)
{
    if (isCreatingOrder()) co_return false;
    QPointer<ThirdPartyPaymentNotifier> self(this);
    // A channel load still running must not overwrite the order's outcome.
    const quint64 generation = ++m_generation;
    auto datasource = m_datasource;
    auto launcher = m_launcher;
    auto orders = m_orders;
    setState(PaymentCreatingOrder{});

    // An order of the last minutes for this package and channel that is still unpaid is shown
    // again: its payment page opens, and nothing is created.
    if (const auto pending = pendingFor(channel.id, packageId)) {
        const PaymentResponse response = pending->response;
        const bool unpaid = co_await stillUnpaid(orders, response.order);
        if (!self) co_return false;
        if (unpaid) {
            self->settle(generation, PaymentOrderCreated{response, true});
            co_return co_await openPaymentPage(self, generation, launcher, response);
        }
        std::erase_if(self->m_pending, [&](const PendingOrder& p) { return p.response.order == response.order; });
    }

    const auto r = co_await datasource->createPayment(channel.id, packageId);
    if (!r) {
        if (self) self->settle(generation, PaymentFailed{paymentFailureText(r.error())});
        co_return false;
    }
    if (!*r) {
        if (self) self->settle(generation, PaymentFailed{kNoOrderMessage});
        co_return false;
    }
    const PaymentResponse response = **r;
    if (self && self->m_clock && !response.order.isEmpty())
        self->m_pending.push_back(PendingOrder{packageId, channel.id, response, self->m_clock->epochMs()});
    // Listeners see every created order, also one whose page then fails to open.
    if (self) self->settle(generation, PaymentOrderCreated{response});
    co_return co_await openPaymentPage(self, generation, launcher, response);
}

const di::NotifierProvider<ThirdPartyPaymentNotifier>
    thirdPartyPaymentNotifierProvider("thirdPartyPaymentNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<ThirdPartyPaymentNotifier>(ref.watch(paymentDatasourceProvider),
                                                           ref.read(platform::urlLauncherProvider),
                                                           ref.watch(orderDatasourceProvider), ref.read(clockProvider));
    });

// ---- orders -----------------------------------------------------------------------------

OrderNotifier::OrderNotifier(std::shared_ptr<OrderDatasource> datasource)
    : di::Notifier<OrderState>(OrderLoading{}), m_datasource(std::move(datasource))
{
    loadOrders();
}

QCoro::Task<> OrderNotifier::loadOrders()
{
    QPointer<OrderNotifier> self(this);
    const quint64 generation = ++m_generation;
    auto datasource = m_datasource;
    setState(OrderLoading{});
    if (!datasource) co_return;
    const auto r = co_await datasource->getOrderList();
    if (!self || generation != self->m_generation) co_return;
    if (r) {
        self->setState(OrderSuccess{r->value_or(std::vector<OrderModel>{})});
        co_return;
    }
    self->setState(
        OrderError{r.error().when([](const api::ApiFailure& a) { return a.message; },
                                  [](const api::DioErrorFailure&) { return QStringLiteral("网络请求失败"); },
                                  [](const api::UnexpectedFailure&) { return QStringLiteral("发生未知错误"); })});
}

const di::NotifierProvider<OrderNotifier> orderNotifierProvider(
    "orderNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<OrderNotifier>(ref.watch(orderDatasourceProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::vip
