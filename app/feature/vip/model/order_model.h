#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::vip {

/// One membership order of the signed-in user.
struct OrderModel {
    QString orderId;
    /// 0 unpaid, 1 paid, 2 cancelled; anything else is unknown.
    qint64 payStatus = 0;
    QString payPrice = QStringLiteral("0");
    QString createdAt;
    QString name;
    /// Kept, shown nowhere.
    std::optional<QString> payType;
    bool operator==(const OrderModel&) const = default;
    static OrderModel fromJson(const json::Reader& r);
    json::Json toJson() const;

    /// "未支付", "已支付", "已取消" or "未知".
    QString payStatusText() const;
    /// "¥0.00" for an empty price, "¥" and two decimals for a number, else "¥" and the text.
    QString formattedAmount() const;
    /// Local time as YYYY-MM-DD HH:mm; empty when empty; the text unchanged when it is no date.
    QString formattedCreatedAt() const;
};

/// The order list answer: an array gives one order per element (each must be an object), any
/// other value no order. Throws json::JsonError on a bad element.
std::vector<OrderModel> decodeOrderList(const json::Json& data);

} // namespace tavrel::vip
