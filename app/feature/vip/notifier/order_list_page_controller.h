#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/core/qml/page_controller.h"
#include "app/feature/vip/model/order_model.h"
#include "app/feature/vip/notifier/membership_notifiers.h"

namespace tavrel::vip {

inline const QString kOrderCopiedMessage = QStringLiteral("已复制订单号");

/// One order card as the page shows it: orderLine ("订单号: " and the number or "-"),
/// orderId, canCopy, statusText, statusColor, name, amount, createdAt.
QVariantMap orderCard(const OrderModel& order);

/// The order list page: the orders' state as cards, pull and retry, and copying a number.
/// Its list starts loading as it is made; "重试" and the pull are the list page's refresh.
class OrderListPageController : public tavrel::qml::ListPageController {
    Q_OBJECT
    QML_ELEMENT
    /// A load runs.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The cards, in the order received.
    Q_PROPERTY(QVariantList orders READ orders NOTIFY changed)
public:
    using ListPageController::ListPageController;

    bool loading() const { return view() == widgets::ListPageView::Value::Loading; }
    QVariantList orders() const { return m_orders; }

    /// Puts order `index`'s number on the clipboard; tells whether it took it.
    Q_INVOKABLE void copyOrderId(int index);

    /// The copy as a task, for tests; true when the clipboard took the text.
    QCoro::Task<bool> copyTask(QString text);

protected:
    void attach() override;
    /// A pull or "重试": the orders load again, and so does the user (a paid order's membership).
    QCoro::Task<> reload() override;

private:
    void follow(const OrderState& state);

    QVariantList m_orders;
};

} // namespace tavrel::vip
