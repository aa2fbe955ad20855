// Membership sales: the three tiers with their packages, the payment channels, order creation
// with a payment page on the page host, the user's orders, and the payment itself (the page's
// button or the control call), which marks the order paid and extends the user's membership of
// the package's tier by its days. Orders live in the store:
//
// store.data["membership"] = {"orders": [{"order_id", "uid", "package_id", "group", "days",
//                              "pay_status", "pay_price", "created_at", "name", "pay_type"}],
//                              "nextOrder": 1}
#include "route.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace tavrel::backend {
namespace {

struct SamplePackage {
    qint64 id;
    int group;
    const char* tierName;
    const char* name;
    int days;
    json price; ///< as the service sends it: some as numbers, some as texts
    json breakPrice;
    const char* avgPrice;
    const char* badge;
    const char* payPrice; ///< what the order charges
};

const std::vector<SamplePackage>& packages()
{
    static const std::vector<SamplePackage> all{
        {11, 50, "青铜会员", "月卡", 30, 9.9, "19.9", "0.33", "", "9.90"},
        {12, 50, "青铜会员", "季卡", 90, 26, "59.70", "0.29", "热销", "26.00"},
        {13, 50, "青铜会员", "年卡", 365, "88", nullptr, "0.24", "", "88.00"},
        {21, 100, "黄金会员", "月卡", 30, 19.9, 29.9, "0.66", "", "19.90"},
        {22, 100, "黄金会员", "季卡", 90, "49.90", "89.70", "0.55", "推荐", "49.90"},
        {23, 100, "黄金会员", "年卡", 365, 168, 358.8, "0.46", "超值", "168.00"},
        {31, 200, "铂金会员", "月卡", 30, 29.9, "39.9", "1.00", "", "29.90"},
        {32, 200, "铂金会员", "季卡", 90, "79.9", 119.7, "0.89", "", "79.90"},
        {33, 200, "铂金会员", "年卡", 365, 268, "478.8", "0.73", "尊享", "268.00"},
    };
    return all;
}

const SamplePackage* packageById(qint64 id)
{
    for (const auto& p : packages())
        if (p.id == id) return &p;
    return nullptr;
}

const json& channels()
{
    static const json all = json::array({
        json{{"id", "alipay"}, {"name", "支付宝"}, {"type", 1}, {"isSelected", true}},
        json{{"id", "wechat"}, {"name", "微信支付"}, {"type", 2}, {"isSelected", false}},
    });
    return all;
}

json& membershipData(Store& store)
{
    json& d = store.data["membership"];
    if (!d.is_object() || !d["orders"].is_array()) d = json{{"orders", json::array()}, {"nextOrder", 1}};
    return d;
}

json* orderByNumber(Store& store, const std::string& number)
{
    for (json& o : membershipData(store)["orders"])
        if (o["order_id"] == number) return &o;
    return nullptr;
}

ApiResult vipTypes(const ApiRequest&)
{
    json groups = json::array();
    for (const auto& p : packages()) {
        if (groups.empty() || groups.back()["group_id"] != p.group)
            groups.push_back(json{{"group_id", p.group}, {"name", p.tierName}, {"packages", json::array()}});
        groups.back()["packages"].push_back(json{{"id", p.id},
                                                 {"name", p.name},
                                                 {"desc", std::to_string(p.days) + " 天会员"},
                                                 {"price", p.price},
                                                 {"break_price", p.breakPrice},
                                                 {"off_price", nullptr},
                                                 {"avg_price", p.avgPrice},
                                                 {"badge_text", p.badge},
                                                 {"product_id", "tavrel." + std::to_string(p.id)}});
    }
    return json{{"groups", groups}};
}

ApiResult payChannels(const ApiRequest&)
{
    return channels();
}

ApiResult payClient(const ApiRequest& r)
{
    const std::string vipId = r.query.value("vip_id", "");
    const std::string channel = r.query.value("pay_channel_target_id", "");
    qint64 id = 0;
    try {
        id = std::stoll(vipId);
    } catch (...) {
        return std::unexpected(ApiError{2001, "套餐不存在"});
    }
    const SamplePackage* p = packageById(id);
    if (!p) return std::unexpected(ApiError{2001, "套餐不存在"});
    const auto known =
        std::find_if(channels().begin(), channels().end(), [&](const json& c) { return c["id"] == channel; });
    if (known == channels().end()) return std::unexpected(ApiError{2002, "支付渠道不可用"});

    json& d = membershipData(r.store);
    const qint64 seq = d.value("nextOrder", 1);
    d["nextOrder"] = seq + 1;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string number =
        "TV" + now.toString("yyyyMMdd").toStdString() + QStringLiteral("%1").arg(seq, 4, 10, QChar(u'0')).toStdString();
    d["orders"].push_back(json{{"order_id", number},
                               {"uid", *r.userId},
                               {"package_id", p->id},
                               {"group", p->group},
                               {"days", p->days},
                               {"pay_status", 0},
                               {"pay_price", p->payPrice},
                               {"created_at", now.toString(Qt::ISODate).toStdString()},
                               {"name", std::string(p->tierName) + " " + p->name},
                               {"pay_type", channel}});
    return json{{"order_id", number}, {"pay_url", r.pagesBaseUrl + "/pages/pay?order_no=" + number}};
}

ApiResult orderList(const ApiRequest& r)
{
    json out = json::array();
    const json& orders = membershipData(r.store)["orders"];
    // Newest first, as an order history reads.
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
        if ((*it)["uid"] != *r.userId) continue;
        out.push_back(json{{"order_id", (*it)["order_id"]},
                           {"pay_status", (*it)["pay_status"]},
                           {"pay_price", (*it)["pay_price"]},
                           {"created_at", (*it)["created_at"]},
                           {"name", (*it)["name"]},
                           {"pay_type", (*it)["pay_type"]}});
    }
    return out;
}

/// Marks the order paid and extends its user's membership; a second payment changes nothing.
/// Answers whether this call paid it and the membership's new end (seconds).
json pay(Store& store, json& order)
{
    if (order["pay_status"] == 1) return json{{"paid", false}, {"expireAt", nullptr}};
    order["pay_status"] = 1;
    const qint64 end = grantMembership(store, order["uid"].get<qint64>(), order["group"].get<int>(),
                                       order["days"].get<qint64>() * 86400, QDateTime::currentSecsSinceEpoch());
    return json{{"paid", true}, {"expireAt", end}};
}

json payControl(const json& body, Store& store)
{
    const auto it = body.find("orderNo");
    if (it == body.end() || !it->is_string()) throw std::invalid_argument("orderNo (text) is required");
    json* order = orderByNumber(store, it->get<std::string>());
    if (!order) throw std::invalid_argument("no such order");
    return pay(store, *order);
}

std::string escaped(const json& value)
{
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump())
        .toHtmlEscaped()
        .toStdString();
}

// The payment page the client opens in the browser: the order, and a button that pays it.
std::pair<int, std::string> payPage(const std::string& method, const json& query, Store& store)
{
    json* order = orderByNumber(store, query.value("order_no", ""));
    const std::string head =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tavrel 支付</title></head><body>";
    if (!order) return {404, head + "<h1>订单不存在</h1></body></html>"};
    std::string note;
    if (method == "POST") note = pay(store, *order)["paid"] == true ? "<p id=\"result\">支付成功</p>" : "";
    const bool paid = (*order)["pay_status"] == 1;
    std::string page = head + "<h1>Tavrel 支付</h1>" + note + "<p>订单号: <span id=\"order\">"
        + escaped((*order)["order_id"]) + "</span></p><p>套餐: " + escaped((*order)["name"]) + "</p><p>金额: ¥"
        + escaped((*order)["pay_price"]) + "</p><p id=\"status\">" + (paid ? "已支付" : "未支付") + "</p>";
    if (!paid)
        page += "<form method=\"post\" action=\"/pages/pay?order_no=" + escaped((*order)["order_id"])
            + "\"><button type=\"submit\">确认支付</button></form>";
    return {200, page + "</body></html>"};
}

// Grants membership as a paid order would, without one (a test's starting point).
json grantControl(const json& body, Store& store)
{
    const auto number = [&](const char* key) {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_number_integer())
            throw std::invalid_argument(std::string(key) + " (integer) is required");
        return it->get<qint64>();
    };
    const qint64 user = number("userId"), group = number("group"), days = number("days");
    if (group != 50 && group != 100 && group != 200) throw std::invalid_argument("group must be 50, 100 or 200");
    if (days <= 0 || days > 36500) throw std::invalid_argument("days must be 1 to 36500");
    return json{
        {"expireAt", grantMembership(store, user, int(group), days * 86400, QDateTime::currentSecsSinceEpoch())}};
}

const RouteTable::Add routes{{
    {"GET", "/api/vip_types", Access::Signed, vipTypes},
    {"GET", "/api/pay_channels", Access::User, payChannels},
    {"GET", "/api/pay_client", Access::User, payClient},
    {"GET", "/api/order_list", Access::User, orderList},
}};

const ControlTable::Add controls{{
    {"/control/order/pay", payControl},
    {"/control/membership/grant", grantControl},
}};

const PageTable::Add pages{{
    {QStringLiteral("pay"),
     [](const PageRequest& r) {
         const auto [status, html] = payPage(r.http.method.toStdString(), r.query, r.store);
         return HttpReply{status, "text/html; charset=utf-8", QByteArray::fromStdString(html), {}, 0};
     }},
}};

} // namespace
} // namespace tavrel::backend
