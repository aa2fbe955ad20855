#include "order_list_page_controller.h"

#include "app/core/qml/qml_scope.h"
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

void OrderListPageController::setContainer(di::Container* container)
{
    m_container = container;
    componentComplete();
}

void OrderListPageController::componentComplete()
{
    if (m_started) return;
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) return;
    m_started = true;
    // Watching creates the list, which loads at once (also while the last visit's page is still
    // leaving); it goes with the page.
    m_subscription = di::listenAfresh(*m_container, orderNotifierProvider, [this](const auto&) { emit changed(); });
    emit changed();
}

bool OrderListPageController::loading() const
{
    return !m_container || std::holds_alternative<OrderLoading>(m_container->read(orderNotifierProvider));
}

widgets::ListPageView::Value OrderListPageController::view() const
{
    using View = widgets::ListPageView::Value;
    if (!m_container) return View::Loading;
    return std::visit(overloaded{
                          [](const OrderLoading&) { return View::Loading; },
                          [](const OrderError&) { return View::Error; },
                          [](const OrderSuccess& s) { return s.orders.empty() ? View::Empty : View::List; },
                      },
                      m_container->read(orderNotifierProvider));
}

QString OrderListPageController::errorMessage() const
{
    if (!m_container) return {};
    const auto* e = std::get_if<OrderError>(&m_container->notifier(orderNotifierProvider)->state());
    return e ? e->message : QString();
}

QVariantList OrderListPageController::orders() const
{
    QVariantList out;
    if (!m_container) return out;
    if (const auto* s = std::get_if<OrderSuccess>(&m_container->notifier(orderNotifierProvider)->state()))
        for (const auto& o : s->orders) out << orderCard(o);
    return out;
}

void OrderListPageController::refresh()
{
    refreshTask();
}

QCoro::Task<> OrderListPageController::refreshTask()
{
    if (!m_container) co_return;
    QPointer<OrderListPageController> self(this);
    // An order paid in the browser shows as membership once the user is loaded again.
    refreshSignedInUser(m_container);
    const auto notifier = m_container->notifier(orderNotifierProvider);
    co_await notifier->refresh();
    if (self) emit self->refreshFinished();
}

void OrderListPageController::copyOrderId(int index)
{
    if (!m_container) return;
    const auto* s = std::get_if<OrderSuccess>(&m_container->notifier(orderNotifierProvider)->state());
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
