#include "product_config_model.h"

namespace tavrel::vip {

namespace {
QString lenientText(const json::Reader& r, std::string_view key)
{
    const auto v = r.optional<json::Json>(key);
    if (!v) return QString();
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    return QString::fromStdString(v->dump());
}
} // namespace

ProductConfigModel ProductConfigModel::fromJson(const json::Reader& r)
{
    return ProductConfigModel{lenientText(r, "customer_email"), lenientText(r, "company_email"),
                              lenientText(r, "official_address")};
}

json::Json ProductConfigModel::toJson() const
{
    json::Json j = json::Json::object();
    j["customer_email"] = json::utf8(customerEmail);
    j["company_email"] = json::utf8(companyEmail);
    j["official_address"] = json::utf8(officialAddress);
    return j;
}

} // namespace tavrel::vip
