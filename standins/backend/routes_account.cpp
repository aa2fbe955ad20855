// Account paths: sign-in by password, code and as a guest, code sending, the current user,
// logout, and the device report, list and revoke. The accounts live in the store (see
// account.h); the stand-in starts with two samples:
//   user 1001 "13800138000" / "123456": all three membership groups (200 permanent, 100 active, 50 lapsed)
//   user 1002 "demo@tavrel.test" / "demo1234": no membership
// The code is "2468" once a code was sent to the account, good for one use. A guest is one
// user per device id header (ids from 5001 on).
#include "account.h"
#include "crypto.h"

#include <QDateTime>
#include <algorithm>

namespace tavrel::backend {
namespace {

using namespace account;

json vip(int group, const char* level, qint64 expireAt, int permanent, int active, const char* expireText)
{
    return json{{"vip_group", group},      {"vip_level", level},  {"expire_at", expireAt},
                {"is_forever", permanent}, {"is_active", active}, {"expire_at_text", expireText}};
}

json storedUser(qint64 uid, const std::string& tel, const std::string& email, const std::string& pwd, bool guest,
                std::string inviteCode, const char* recharge = "0", json info = json::array())
{
    return json{{"uid", uid},
                {"tel", tel},
                {"email", email},
                {"pwd", pwd},
                {"guest", guest},
                {"closed", false},
                {"invite_code", std::move(inviteCode)},
                {"total_recharge", recharge},
                {"info", std::move(info)}};
}

const char* groupName(int group)
{
    return group == 50 ? "青铜会员" : group == 200 ? "铂金会员" : group == 100 ? "黄金会员" : "普通用户";
}

// The grants of one user, keyed by group: {"<group>": end in seconds}.
json& grantsOf(Store& store, qint64 uid)
{
    json& all = store.data["memberships"];
    if (!all.is_object()) all = json::object();
    json& mine = all[std::to_string(uid)];
    if (!mine.is_object()) mine = json::object();
    return mine;
}

// The user's memberships: the sample ones and the granted ones. A grant stands in for a sample
// entry of its group unless that one is permanent or ends later.
json memberships(Store& store, qint64 uid, json sample)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    json out = std::move(sample);
    const json& all = store.data.value("memberships", json::object());
    const json mine = all.is_object() ? all.value(std::to_string(uid), json::object()) : json::object();
    for (const auto& [group, end] : mine.items()) {
        const int g = std::stoi(group);
        const qint64 expireAt = end.get<qint64>();
        const std::string text = QDateTime::fromSecsSinceEpoch(expireAt).toString("yyyy-MM-dd HH:mm").toStdString();
        json granted = vip(g, groupName(g), expireAt, 0, expireAt > now ? 1 : 0, text.c_str());
        auto same = std::find_if(out.begin(), out.end(), [g](const json& e) { return e["vip_group"] == g; });
        if (same == out.end()) out.push_back(std::move(granted));
        else if ((*same)["is_forever"] != 1 && (*same)["expire_at"].get<qint64>() < expireAt)
            *same = std::move(granted);
    }
    return out;
}

ApiResult loginPwd(const ApiRequest& r)
{
    const json* u = byAccount(r.store, text(r.body, "account"));
    if (!u || (*u)["guest"] == true || text(r.body, "pwd") != (*u)["pwd"].get<std::string>())
        return std::unexpected(ApiError{1001, "账号或密码错误"});
    if ((*u)["closed"] == true) return std::unexpected(ApiError{1013, "账号已注销"});
    return loginAnswer(r.store, (*u)["uid"].get<qint64>(), r.deviceId);
}

ApiResult sendCode(const ApiRequest& r)
{
    const std::string account = text(r.body, "account");
    if (account.empty()) return std::unexpected(ApiError{1002, "请输入手机号/邮箱"});
    data(r.store)["codes"][account] = kCode;
    return json(nullptr);
}

ApiResult loginCode(const ApiRequest& r)
{
    const std::string account = text(r.body, "account");
    if (!codeMatches(r.store, account, text(r.body, "code"))) return std::unexpected(ApiError{1003, "验证码错误"});
    const json* u = byAccount(r.store, account);
    if (!u) return std::unexpected(ApiError{1004, "账号不存在"});
    if ((*u)["closed"] == true) return std::unexpected(ApiError{1013, "账号已注销"});
    spendCode(r.store, account);
    return loginAnswer(r.store, (*u)["uid"].get<qint64>(), r.deviceId);
}

ApiResult guestLogin(const ApiRequest& r)
{
    if (r.deviceId.empty()) return std::unexpected(ApiError{1005, "缺少设备标识"});
    json& d = data(r.store);
    if (!d["guests"].contains(r.deviceId)) {
        const qint64 uid = d["nextGuest"].get<qint64>();
        d["nextGuest"] = uid + 1;
        d["guests"][r.deviceId] = uid;
        d["users"][std::to_string(uid)] = storedUser(uid, "", "", "", true, "G" + std::to_string(uid));
    }
    return loginAnswer(r.store, d["guests"][r.deviceId].get<qint64>(), r.deviceId);
}

ApiResult userInfo(const ApiRequest& r)
{
    return userRecord(r.store, *r.userId);
}

ApiResult logout(const ApiRequest& r)
{
    r.store.revoke(r.token);
    return json(nullptr);
}

json& devicesOf(Store& store, qint64 uid)
{
    json& all = data(store)["devices"];
    const std::string key = std::to_string(uid);
    if (!all.contains(key)) all[key] = json::array();
    return all[key];
}

ApiResult reportDevice(const ApiRequest& r)
{
    if (!r.body.is_object() || text(r.body, "platform").empty())
        return std::unexpected(ApiError{1006, "设备信息不完整"});
    json& list = devicesOf(r.store, *r.userId);
    for (auto& d : list)
        if (d["device_key"] == r.deviceId) {
            d["device_name"] = text(r.body, "deviceModel");
            d["report"] = r.body;
            return json(nullptr);
        }
    json& d = data(r.store);
    const qint64 id = d["nextDevice"].get<qint64>();
    d["nextDevice"] = id + 1;
    list.push_back(json{{"id", id},
                        {"device_name", text(r.body, "deviceModel")},
                        {"platform", text(r.body, "platform")},
                        {"last_seen_at", "刚刚"},
                        {"device_key", r.deviceId},
                        {"report", r.body}});
    return json(nullptr);
}

ApiResult deviceList(const ApiRequest& r)
{
    json out = json::array();
    for (const auto& d : devicesOf(r.store, *r.userId))
        out.push_back(json{{"id", d["id"]},
                           {"device_name", d["device_name"]},
                           {"platform", d["platform"]},
                           {"last_seen_at", d["last_seen_at"]},
                           {"is_self", d["device_key"] == r.deviceId}});
    return out;
}

// Removing a device signs it out: the user's tokens issued for its device key stop working.
ApiResult revokeDevice(const ApiRequest& r)
{
    const std::string id = text(r.body, "id");
    json& list = devicesOf(r.store, *r.userId);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (std::to_string((*it)["id"].get<qint64>()) == id) {
            const std::string key = (*it)["device_key"].get<std::string>();
            list.erase(it);
            if (!key.empty())
                r.store.revokeWhere(*r.userId,
                                    [&](const std::string&, const Store::Token& t) { return t.deviceKey == key; });
            return json(nullptr);
        }
    return std::unexpected(ApiError{1007, "设备不存在"});
}

// A second device of a user with a token issued for it, as if the user had signed in there.
json addDevice(const json& body, Store& store)
{
    if (!body.contains("userId") || !body["userId"].is_number_integer() || body["userId"].get<qint64>() < 1)
        throw std::invalid_argument("userId must be a positive integer");
    const auto optional = [&](const char* key, const char* fallback) {
        if (!body.contains(key) || body[key].is_null()) return std::string(fallback);
        if (!body[key].is_string()) throw std::invalid_argument(std::string(key) + " must be a text");
        return body[key].get<std::string>();
    };
    const std::string name = optional("deviceName", "Pixel 8"), platform = optional("platform", "Android");
    const qint64 uid = body["userId"].get<qint64>();
    json& d = data(store);
    const qint64 id = d["nextDevice"].get<qint64>();
    d["nextDevice"] = id + 1;
    const std::string key = randomHex(8).toStdString();
    devicesOf(store, uid)
        .push_back(json{{"id", id},
                        {"device_name", name},
                        {"platform", platform},
                        {"last_seen_at", "刚刚"},
                        {"device_key", key},
                        {"report", json::object()}});
    return json{{"token", store.issueToken(uid, {}, key)}, {"deviceId", id}, {"deviceKey", key}};
}

const RouteTable::Add routes{{
    {"POST", "/api/login_pwd", Access::Signed, loginPwd},
    {"POST", "/api/login_code", Access::Signed, loginCode},
    {"POST", "/api/send_code", Access::Signed, sendCode},
    {"GET", "/api/yk_login", Access::Signed, guestLogin},
    {"GET", "/api/get_userinfo", Access::User, userInfo},
    {"GET", "/api/login_out", Access::User, logout},
    {"POST", "/api/report_device", Access::User, reportDevice},
    {"GET", "/api/device_list", Access::User, deviceList},
    {"POST", "/api/revoke_device", Access::User, revokeDevice},
}};

const ControlTable::Add controls{{
    {"/control/account/add-device", addDevice},
}};

} // namespace

namespace account {

json fresh()
{
    json users = json::object();
    users["1001"] = storedUser(
        1001, "13800138000", "", "123456", false, "INV1001", "128.00",
        json::array({vip(200, "铂金会员", 0, 1, 1, ""), vip(100, "黄金会员", 1893456000, 0, 1, "2030-01-01 00:00"),
                     vip(50, "", 1700000000, 0, 0, "2023-11-14 22:13")}));
    users["1002"] = storedUser(1002, "", "demo@tavrel.test", "demo1234", false, "INV1002");
    return json{{"users", users},   {"guests", json::object()}, {"codes", json::object()}, {"devices", json::object()},
                {"nextUser", 2001}, {"nextGuest", 5001},        {"nextDevice", 1}};
}

json& data(Store& store)
{
    json& d = store.data["account"];
    if (!d.is_object()) d = fresh();
    return d;
}

json* user(Store& store, qint64 uid)
{
    json& users = data(store)["users"];
    const auto it = users.find(std::to_string(uid));
    return it == users.end() ? nullptr : &*it;
}

json* byAccount(Store& store, const std::string& account)
{
    if (account.empty()) return nullptr;
    for (auto& u : data(store)["users"])
        if (u["tel"] == account || u["email"] == account) return &u;
    return nullptr;
}

std::string text(const json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return body[key].get<std::string>();
}

bool codeMatches(Store& store, const std::string& account, const std::string& code)
{
    const json& codes = data(store)["codes"];
    return !code.empty() && codes.contains(account) && codes[account] == code;
}

void spendCode(Store& store, const std::string& account)
{
    data(store)["codes"].erase(account);
}

json userRecord(Store& store, qint64 uid)
{
    const json* u = user(store, uid);
    if (!u) // a user the store never made (a token of the control interface): a bare guest
        return json{{"uid", std::to_string(uid)},
                    {"invite_code", "G" + std::to_string(uid)},
                    {"tel", ""},
                    {"email", ""},
                    {"total_recharge", "0"},
                    {"info", memberships(store, uid, json::array())},
                    {"today_checkin_bonus", 0},
                    {"is_guest", true}};
    return json{{"uid", std::to_string(uid)},
                {"invite_code", (*u)["invite_code"]},
                {"tel", (*u)["tel"]},
                {"email", (*u)["email"]},
                {"total_recharge", (*u)["total_recharge"]},
                {"info", memberships(store, uid, (*u)["info"])},
                {"today_checkin_bonus", 0},
                {"is_guest", (*u)["guest"]}};
}

json loginAnswer(Store& store, qint64 uid, const std::string& deviceKey)
{
    return json{{"token", store.issueToken(uid, {}, deviceKey)}, {"user", userRecord(store, uid)}};
}

void forgetGuest(Store& store, qint64 uid)
{
    json& guests = data(store)["guests"];
    for (auto it = guests.begin(); it != guests.end();) it = *it == uid ? guests.erase(it) : std::next(it);
}

} // namespace account

qint64 grantMembership(Store& store, qint64 userId, int group, qint64 seconds, qint64 now)
{
    json& grants = grantsOf(store, userId);
    const std::string key = std::to_string(group);
    const qint64 from = grants.contains(key) ? std::max(grants[key].get<qint64>(), now) : now;
    grants[key] = from + seconds;
    return from + seconds;
}

} // namespace tavrel::backend
