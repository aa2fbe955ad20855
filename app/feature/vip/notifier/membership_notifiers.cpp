#include "membership_notifiers.h"

#include "base/async/async_value.h"
#include "base/logging/logger.h"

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
    auto repository = m_repository;
    setState(PackageLoading{});
    if (!repository) co_return;
    const auto r = co_await repository->getVipTypes();
    if (!self || generation != self->m_generation) co_return;
    if (r) self->setState(PackageSuccess{*r});
    else self->setState(PackageError{r.error()});
}

const di::NotifierProvider<PackageNotifier> packageNotifierProvider(
    "packageNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<PackageNotifier>(ref.watch(packageRepositoryProvider)); },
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

QCoro::Task<bool> ThirdPartyPaymentNotifier::startPayment(PaymentChannel channel, qint64 packageId)
{
    if (isCreatingOrder()) co_return false;
    QPointer<ThirdPartyPaymentNotifier> self(this);
    // A channel load still running must not overwrite the order's outcome.
    const quint64 generation = ++m_generation;
    auto datasource = m_datasource;
    auto launcher = m_launcher;
    setState(PaymentCreatingOrder{});
    const auto r = co_await datasource->createPayment(channel.id, packageId);
    const auto settle = [&](ThirdPartyPaymentState next) {
        if (self && generation == self->m_generation) self->setState(std::move(next));
    };
    if (!r) {
        settle(PaymentFailed{paymentFailureText(r.error())});
        co_return false;
    }
    if (!*r) {
        settle(PaymentFailed{kNoOrderMessage});
        co_return false;
    }
    const PaymentResponse response = **r;
    // Listeners see every created order, also one whose page then fails to open.
    settle(PaymentOrderCreated{response});
    if (response.payUrl.isEmpty()) {
        settle(PaymentFailed{kNoPayUrlMessage});
        co_return false;
    }
    // The address comes from the service: only an https address reaches the system browser
    // (a payment page must not be one that anybody on the way can read or replace).
    const QUrl url(response.payUrl, QUrl::StrictMode);
    if (!platform::isWebUrl(url) || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        logging::Logger::app().warning(QStringLiteral("payment page refused: not an https address"));
        settle(PaymentFailed{kCannotOpenPayPageMessage});
        co_return false;
    }
    bool opened = false;
    QString error;
    try {
        opened = co_await platform::launchWebUrl(launcher, url);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    } catch (...) {
        error = QString::fromStdString(describeError(std::current_exception()));
    }
    if (!error.isEmpty()) {
        settle(PaymentFailed{kPayPageErrorPrefix + error});
        co_return false;
    }
    if (!opened) {
        settle(PaymentFailed{kCannotOpenPayPageMessage});
        co_return false;
    }
    co_return true;
}

const di::NotifierProvider<ThirdPartyPaymentNotifier>
    thirdPartyPaymentNotifierProvider("thirdPartyPaymentNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<ThirdPartyPaymentNotifier>(ref.watch(paymentDatasourceProvider),
                                                           ref.read(platform::urlLauncherProvider));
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
