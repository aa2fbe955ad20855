#pragma once

#include <QString>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::vip {

/// An answer's data as a list of records: an array gives one record per element (each must be
/// an object), any other value none. Throws json::JsonError on a bad element.
template <class T>
std::vector<T> recordsOfData(const json::Json& data, T (*fromJson)(const json::Reader&))
{
    std::vector<T> out;
    if (!data.is_array()) return out;
    for (std::size_t i = 0; i < data.size(); ++i)
        out.push_back(fromJson(json::Reader(data[i], "data[" + std::to_string(i) + "]")));
    return out;
}

/// The kind of a payment channel, carried as a number.
enum class PaymentType { unknown = 0, alipay = 1, wechat = 2, iap = 3 };

/// A payment channel the service offers.
struct PaymentChannel {
    QString id;
    QString name;
    PaymentType type = PaymentType::unknown;
    /// Carried and written back; nothing chooses by it.
    bool isSelected = false;
    bool operator==(const PaymentChannel&) const = default;
    /// Strict: `type` must be one of the four numbers (or null), `isSelected` a boolean.
    static PaymentChannel fromJson(const json::Reader& r);
    json::Json toJson() const;
};

/// The channels answer: an array gives one channel per element (each must be an object), any
/// other value no channel. Throws json::JsonError on a bad element.
std::vector<PaymentChannel> decodePaymentChannels(const json::Json& data);

/// A created order.
struct PaymentResponse {
    /// The order number.
    QString order;
    /// The payment page the system browser opens.
    QString payUrl;
    bool operator==(const PaymentResponse&) const = default;
    static PaymentResponse fromJson(const json::Reader& r);
    json::Json toJson() const;
};

} // namespace tavrel::vip
