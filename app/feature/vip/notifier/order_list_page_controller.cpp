#include "order_list_page_controller.h"

#include "base/async/async_value.h"
#include "base/di/listen_afresh.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/vip/model/vip_tier_style.h"
#include "app/feature/vip/notifier/desktop_payment_resume_listener.h"
#include "app/feature/vip/notifier/membership_notifiers.h"
#include "base/logging/logger.h"

namespace tavrel::vip {

QVariantMap orderCard(const OrderModel& order)
{
    return {{QStringLiteral("orderLine"),
             QStringLiteral("订单号: ") + (order.orderId.isEmpty() ? QStringLiteral("-") : order.orderId)},
            {QStringLiteral("orderId"), order.orderId},
            {QStringLiteral("canCopy"), !order.orderId.isEmpty()},
            {QStringLiteral("statusText"), order.payStatusText()},
            {QStringLiteral("statusColor"), orderStatusColor(order.payStatus)},
            {QStringLiteral("name"), order.name},
            {QStringLiteral("amount"), order.formattedAmount()},
            {QStringLiteral("createdAt"), order.formattedCreatedAt()}};
}

void OrderListPageController::attach()
{
    // Watching creates the list, which loads at once (also while the last visit's page is still
    // leaving); it goes with the page.
    keep(di::listenAfresh(*container(), orderNotifierProvider, [this](const OrderState& state) { follow(state); }));
    // The load the list started as it was made holds the page's gate until it ends.
    if (std::holds_alternative<OrderLoading>(container()->read(orderNotifierProvider))) listLoading();
    follow(container()->read(orderNotifierProvider));
}

void OrderListPageController::follow(const OrderState& state)
{
    using View = widgets::ListPageView::Value;
    QVariantList orders;
    if (const auto* s = std::get_if<OrderSuccess>(&state))
        for (const auto& o : s->orders) orders << orderCard(o);
    const auto* failed = std::get_if<OrderError>(&state);
    const View view = std::visit(overloaded{
                                     [](const OrderLoading&) { return View::Loading; },
                                     [](const OrderError&) { return View::Error; },
                                     [](const OrderSuccess& s) { return s.orders.empty() ? View::Empty : View::List; },
                                 },
                                 state);
    if (view != View::Loading) listLoaded();
    const bool itemsChanged = orders != m_orders;
    m_orders = orders;
    show(view, failed ? failed->message : QString(), itemsChanged);
}

QCoro::Task<> OrderListPageController::reload()
{
    if (!container()) co_return;
    // An order paid in the browser shows as membership once the user is loaded again.
    refreshSignedInUser(container());
    const auto notifier = container()->notifier(orderNotifierProvider);
    co_await notifier->refresh();
}

void OrderListPageController::copyOrderId(int index)
{
    if (!container()) return;
    const auto* s = std::get_if<OrderSuccess>(&container()->notifier(orderNotifierProvider)->state());
    if (!s || index < 0 || index >= int(s->orders.size())) return;
    const QString id = s->orders[std::size_t(index)].orderId;
    if (id.isEmpty()) return;
    copyTask(id);
}

QCoro::Task<bool> OrderListPageController::copyTask(QString text)
{
    auto copying = ShareService::copyWithToast(std::move(text), this, kOrderCopiedMessage,
                                               QStringLiteral("OrderListPageController"));
    co_return co_await std::move(copying);
}

} // namespace tavrel::vip
