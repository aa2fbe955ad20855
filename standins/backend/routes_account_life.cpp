// The account life cycle: registration, password recovery and change, binding a guest, and
// closing the account; and the control paths tests steer accounts with. Accounts are the
// store's (account.h), so created ones and the samples are handled alike.
#include "account.h"
#include "crypto.h"

namespace tavrel::backend {
namespace {

using namespace account;

const ApiError kWrongCode{1003, "验证码错误"};
const ApiError kNoPassword{1002, "请输入密码"};
const ApiError kInUse{1008, "账号已存在"};

ApiResult registerAccount(const ApiRequest& r)
{
    const std::string account = text(r.body, "account"), pwd = text(r.body, "pwd");
    if (!codeMatches(r.store, account, text(r.body, "code"))) return std::unexpected(kWrongCode);
    if (const json* u = byAccount(r.store, account)) {
        if ((*u)["closed"] == true) return std::unexpected(ApiError{1014, "该账号已注销，180天内无法重新注册"});
        return std::unexpected(kInUse);
    }
    if (pwd.empty()) return std::unexpected(kNoPassword);
    json& d = data(r.store);
    const qint64 uid = d["nextUser"].get<qint64>();
    d["nextUser"] = uid + 1;
    const bool email = isEmail(account);
    d["users"][std::to_string(uid)] = json{{"uid", uid},
                                           {"tel", email ? "" : account},
                                           {"email", email ? account : ""},
                                           {"pwd", passwordHash(pwd)},
                                           {"guest", false},
                                           {"closed", false},
                                           {"invite_code", "INV" + std::to_string(uid)},
                                           {"total_recharge", "0"},
                                           {"info", json::array()}};
    spendCode(r.store, account);
    return loginAnswer(r.store, uid, r.deviceId);
}

ApiResult forgetPassword(const ApiRequest& r)
{
    const std::string account = text(r.body, "account"), pwd = text(r.body, "pwd");
    if (!codeMatches(r.store, account, text(r.body, "code"))) return std::unexpected(kWrongCode);
    json* u = byAccount(r.store, account);
    if (!u) return std::unexpected(ApiError{1004, "账号不存在"});
    if ((*u)["closed"] == true) return std::unexpected(ApiError{1013, "账号已注销"});
    if (pwd.empty()) return std::unexpected(kNoPassword);
    (*u)["pwd"] = passwordHash(pwd);
    spendCode(r.store, account);
    return json(nullptr);
}

// `offline` signs the account out everywhere else; the calling token stays until the client's
// own logout, so the client can still send it.
ApiResult resetPassword(const ApiRequest& r)
{
    json* u = user(r.store, *r.userId);
    if (!u || (*u)["guest"] == true) return std::unexpected(ApiError{1011, "游客账号请先绑定"});
    if (!passwordMatches((*u)["pwd"].get<std::string>(), text(r.body, "old_pwd")))
        return std::unexpected(ApiError{1009, "原密码错误"});
    const std::string pwd = text(r.body, "new_pwd");
    if (pwd != text(r.body, "new_pwd_again")) return std::unexpected(ApiError{1010, "两次输入的新密码不一致"});
    if (pwd.empty()) return std::unexpected(kNoPassword);
    (*u)["pwd"] = passwordHash(pwd);
    if (r.body.value("offline", json(false)) == true)
        r.store.revokeWhere(*r.userId, [&](const std::string& token, const Store::Token&) { return token != r.token; });
    return json(nullptr);
}

ApiResult bindGuest(const ApiRequest& r)
{
    json* u = user(r.store, *r.userId);
    if (!u || (*u)["guest"] != true) return std::unexpected(ApiError{1012, "账号已绑定"});
    const std::string account = text(r.body, "account"), pwd = text(r.body, "pwd");
    if (!codeMatches(r.store, account, text(r.body, "code"))) return std::unexpected(kWrongCode);
    if (byAccount(r.store, account)) return std::unexpected(kInUse);
    if (pwd.empty()) return std::unexpected(kNoPassword);
    (*u)["guest"] = false;
    (*u)[isEmail(account) ? "email" : "tel"] = account;
    (*u)["pwd"] = passwordHash(pwd);
    spendCode(r.store, account);
    forgetGuest(r.store, *r.userId); // the device's next guest sign-in is a new guest
    return json(nullptr);
}

ApiResult revokeAccount(const ApiRequest& r)
{
    if (json* u = user(r.store, *r.userId)) (*u)["closed"] = true;
    forgetGuest(r.store, *r.userId);
    r.store.revokeWhere(*r.userId, [](const std::string&, const Store::Token&) { return true; });
    return json(nullptr);
}

// Back to the accounts as the stand-in starts: no created account, closed mark, binding, code,
// device, granted membership or token.
json restore(const json&, Store& store)
{
    store.data["account"] = fresh();
    store.data.erase("memberships");
    store.tokens.clear();
    return json::object();
}

json tokenValid(const json& body, Store& store)
{
    if (!body.contains("token") || !body["token"].is_string()) throw std::invalid_argument("token must be a text");
    return json{{"valid", store.userFor(body["token"].get<std::string>()).has_value()}};
}

const RouteTable::Add routes{{
    {"POST", "/api/register_code", Access::Signed, registerAccount},
    {"POST", "/api/forget_pwd", Access::Signed, forgetPassword},
    {"POST", "/api/reset_pwd", Access::User, resetPassword},
    {"POST", "/api/yk_bind", Access::User, bindGuest},
    {"GET", "/api/revoke_account", Access::User, revokeAccount},
}};

const ControlTable::Add controls{{
    {"/control/account/restore", restore},
    {"/control/account/token-valid", tokenValid},
}};

} // namespace
} // namespace tavrel::backend
