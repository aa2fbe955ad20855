// Account paths: sign-in by password, SMS code and as a guest, code sending, the current
// user, logout, and the device report, list and revoke. Sample accounts:
//   user 1001 "13800138000" / "123456": all three membership groups (200 permanent, 100 active, 50 lapsed)
//   user 1002 "demo@tavrel.test" / "demo1234": no membership
// The SMS code is "123456" once a code was sent to the account. A guest is one user per
// device id header (ids from 5001 on).
#include "route.h"

#include <QDateTime>
#include <algorithm>

namespace tavrel::backend {
namespace {

constexpr const char* kSmsCode = "123456";

struct Account {
    qint64 uid;
    const char* account;
    const char* password;
    const char* tel;
    const char* email;
};

const Account kAccounts[] = {
    {1001, "13800138000", "123456", "13800138000", ""},
    {1002, "demo@tavrel.test", "demo1234", "", "demo@tavrel.test"},
};

json& accountData(Store& store)
{
    json& d = store.data["account"];
    if (!d.is_object())
        d = json{{"guests", json::object()},
                 {"codes", json::object()},
                 {"devices", json::object()},
                 {"nextGuest", 5001},
                 {"nextDevice", 1}};
    return d;
}

const Account* findAccount(const std::string& account)
{
    for (const auto& a : kAccounts)
        if (account == a.account || (*a.email && account == a.email)) return &a;
    return nullptr;
}

std::string text(const json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return body[key].get<std::string>();
}

json vip(int group, const char* level, qint64 expireAt, int permanent, int active, const char* expireText)
{
    return json{{"vip_group", group},      {"vip_level", level},  {"expire_at", expireAt},
                {"is_forever", permanent}, {"is_active", active}, {"expire_at_text", expireText}};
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
    for (const auto& [group, end] : grantsOf(store, uid).items()) {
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

json userRecord(Store& store, qint64 uid)
{
    for (const auto& a : kAccounts) {
        if (a.uid != uid) continue;
        json info = json::array();
        if (uid == 1001) {
            info.push_back(vip(200, "铂金会员", 0, 1, 1, ""));
            info.push_back(vip(100, "黄金会员", 1893456000, 0, 1, "2030-01-01 00:00"));
            info.push_back(vip(50, "", 1700000000, 0, 0, "2023-11-14 22:13"));
        }
        info = memberships(store, uid, std::move(info));
        return json{{"uid", std::to_string(uid)},
                    {"invite_code", "INV" + std::to_string(uid)},
                    {"tel", a.tel},
                    {"email", a.email},
                    {"total_recharge", uid == 1001 ? "128.00" : "0"},
                    {"info", info},
                    {"today_checkin_bonus", 0},
                    {"is_guest", false}};
    }
    return json{{"uid", std::to_string(uid)},
                {"invite_code", "G" + std::to_string(uid)},
                {"tel", ""},
                {"email", ""},
                {"total_recharge", "0"},
                {"info", memberships(store, uid, json::array())},
                {"today_checkin_bonus", 0},
                {"is_guest", true}};
}

json loginAnswer(Store& store, qint64 uid)
{
    return json{{"token", store.issueToken(uid)}, {"user", userRecord(store, uid)}};
}

ApiResult loginPwd(const ApiRequest& r)
{
    const Account* a = findAccount(text(r.body, "account"));
    if (!a || text(r.body, "pwd") != a->password) return std::unexpected(ApiError{1001, "账号或密码错误"});
    return loginAnswer(r.store, a->uid);
}

ApiResult sendCode(const ApiRequest& r)
{
    const std::string account = text(r.body, "account");
    if (account.empty()) return std::unexpected(ApiError{1002, "请输入手机号/邮箱"});
    accountData(r.store)["codes"][account] = kSmsCode;
    return json(nullptr);
}

ApiResult loginCode(const ApiRequest& r)
{
    const std::string account = text(r.body, "account");
    const json& codes = accountData(r.store)["codes"];
    if (!codes.contains(account) || text(r.body, "code") != codes[account].get<std::string>())
        return std::unexpected(ApiError{1003, "验证码错误"});
    const Account* a = findAccount(account);
    if (!a) return std::unexpected(ApiError{1004, "账号不存在"});
    accountData(r.store)["codes"].erase(account);
    return loginAnswer(r.store, a->uid);
}

ApiResult guestLogin(const ApiRequest& r)
{
    if (r.deviceId.empty()) return std::unexpected(ApiError{1005, "缺少设备标识"});
    json& d = accountData(r.store);
    if (!d["guests"].contains(r.deviceId)) {
        d["guests"][r.deviceId] = d["nextGuest"];
        d["nextGuest"] = d["nextGuest"].get<qint64>() + 1;
    }
    return loginAnswer(r.store, d["guests"][r.deviceId].get<qint64>());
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

json& devicesOf(const ApiRequest& r)
{
    json& all = accountData(r.store)["devices"];
    const std::string key = std::to_string(*r.userId);
    if (!all.contains(key)) all[key] = json::array();
    return all[key];
}

ApiResult reportDevice(const ApiRequest& r)
{
    if (!r.body.is_object() || text(r.body, "platform").empty())
        return std::unexpected(ApiError{1006, "设备信息不完整"});
    json& list = devicesOf(r);
    for (auto& d : list)
        if (d["device_key"] == r.deviceId) {
            d["device_name"] = text(r.body, "deviceModel");
            d["report"] = r.body;
            return json(nullptr);
        }
    json& data = accountData(r.store);
    const qint64 id = data["nextDevice"].get<qint64>();
    data["nextDevice"] = id + 1;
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
    for (const auto& d : devicesOf(r))
        out.push_back(json{{"id", d["id"]},
                           {"device_name", d["device_name"]},
                           {"platform", d["platform"]},
                           {"last_seen_at", d["last_seen_at"]},
                           {"is_self", d["device_key"] == r.deviceId}});
    return out;
}

ApiResult revokeDevice(const ApiRequest& r)
{
    const std::string id = text(r.body, "id");
    json& list = devicesOf(r);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (std::to_string((*it)["id"].get<qint64>()) == id) {
            list.erase(it);
            return json(nullptr);
        }
    return std::unexpected(ApiError{1007, "设备不存在"});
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

} // namespace

qint64 grantMembership(Store& store, qint64 userId, int group, qint64 seconds, qint64 now)
{
    json& grants = grantsOf(store, userId);
    const std::string key = std::to_string(group);
    const qint64 from = grants.contains(key) ? std::max(grants[key].get<qint64>(), now) : now;
    grants[key] = from + seconds;
    return from + seconds;
}

} // namespace tavrel::backend
