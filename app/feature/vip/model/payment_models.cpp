#include "payment_models.h"

#include "app/core/node/node_models.h"

namespace tavrel::vip {

PaymentChannel PaymentChannel::fromJson(const json::Reader& r)
{
    PaymentChannel c;
    c.id = r.get<QString>("id");
    c.name = r.get<QString>("name");
    const qint64 type = node::readTruncatedInteger(r, "type");
    if (type < 0 || type > 3) throw json::JsonError(r.path() + ".type: unknown payment type " + std::to_string(type));
    c.type = PaymentType(type);
    c.isSelected = r.get<bool>("isSelected", false);
    return c;
}

json::Json PaymentChannel::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["type"] = int(type);
    j["isSelected"] = isSelected;
    return j;
}

std::vector<PaymentChannel> decodePaymentChannels(const json::Json& data)
{
    return recordsOfData(data, &PaymentChannel::fromJson);
}

PaymentResponse PaymentResponse::fromJson(const json::Reader& r)
{
    return PaymentResponse{r.get<QString>("order_id"), r.get<QString>("pay_url")};
}

json::Json PaymentResponse::toJson() const
{
    json::Json j = json::Json::object();
    j["order_id"] = order.toStdString();
    j["pay_url"] = payUrl.toStdString();
    return j;
}

} // namespace tavrel::vip
