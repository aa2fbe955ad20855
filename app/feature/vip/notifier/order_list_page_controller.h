#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/feature/vip/model/order_model.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"

namespace tavrel::vip {

inline const QString kOrderCopiedMessage = QStringLiteral("已复制订单号");

/// One order card as the page shows it: orderLine ("订单号: " and the number or "-"),
/// orderId, canCopy, statusText, statusColor, name, amount, createdAt.
QVariantMap orderCard(const OrderModel& order);

/// The order list page: the orders' state as cards, pull and retry, and copying a number.
class OrderListPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// A load runs.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The cards, in the order received.
    Q_PROPERTY(QVariantList orders READ orders NOTIFY changed)
public:
    explicit OrderListPageController(QObject* parent = nullptr) : QObject(parent) { }

    bool loading() const;
    widgets::ListPageView::Value view() const;
    QString errorMessage() const;
    QVariantList orders() const;

    /// A pull or "重试": the orders load again, and so does the user (a paid order's membership).
    Q_INVOKABLE void refresh();
    /// Puts order `index`'s number on the clipboard; tells whether it took it.
    Q_INVOKABLE void copyOrderId(int index);

    /// Uses `container` instead of the QML engine's (tests without a window).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;
    /// The copy as a task, for tests; true when the clipboard took the text.
    QCoro::Task<bool> copyTask(QString text);

signals:
    void changed();
    void refreshFinished();

private:
    QCoro::Task<> refreshTask();

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    bool m_started = false;
};

} // namespace tavrel::vip
