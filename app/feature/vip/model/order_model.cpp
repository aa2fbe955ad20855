#include "order_model.h"

#include <QDateTime>

#include "app/core/node/node_models.h"
#include "app/feature/vip/model/package_models.h"
#include "app/feature/vip/model/payment_models.h"

namespace tavrel::vip {

OrderModel OrderModel::fromJson(const json::Reader& r)
{
    OrderModel o;
    o.orderId = r.get<QString>("order_id");
    o.payStatus = node::readTruncatedInteger(r, "pay_status");
    o.payPrice = r.get<QString>("pay_price", QStringLiteral("0"));
    o.createdAt = r.get<QString>("created_at");
    o.name = r.get<QString>("name");
    o.payType = r.optional<QString>("pay_type");
    return o;
}

json::Json OrderModel::toJson() const
{
    json::Json j = json::Json::object();
    j["order_id"] = orderId.toStdString();
    j["pay_status"] = payStatus;
    j["pay_price"] = payPrice.toStdString();
    j["created_at"] = createdAt.toStdString();
    j["name"] = name.toStdString();
    if (payType) j["pay_type"] = payType->toStdString();
    return j;
}

QString OrderModel::payStatusText() const
{
    switch (payStatus) {
    case 0: return QStringLiteral("未支付");
    case 1: return QStringLiteral("已支付");
    case 2: return QStringLiteral("已取消");
    default: return QStringLiteral("未知");
    }
}

QString OrderModel::formattedAmount() const
{
    if (payPrice.isEmpty()) return QStringLiteral("¥0.00");
    const auto fixed = decimalWithTwoPlaces(payPrice);
    return QStringLiteral("¥") + (fixed ? *fixed : payPrice);
}

QString OrderModel::formattedCreatedAt() const
{
    if (createdAt.isEmpty()) return {};
    QString text = createdAt.trimmed();
    // A blank between date and time is as good as the "T".
    if (text.size() > 10 && text[10] == u' ') text[10] = u'T';
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) return createdAt;
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'))
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'));
}

std::vector<OrderModel> decodeOrderList(const json::Json& data)
{
    return recordsOfData(data, &OrderModel::fromJson);
}

} // namespace tavrel::vip
