#include "auth_models.h"

namespace tavrel::auth {

json::Json LoginRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["account"] = json::utf8(account);
    j["pwd"] = json::utf8(pwd);
    return j;
}

json::Json SmsLoginRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["account"] = json::utf8(account);
    j["code"] = json::utf8(code);
    return j;
}

json::Json SendSmsRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["account"] = json::utf8(account);
    return j;
}

LoginResponse LoginResponse::fromJson(const json::Reader& r)
{
    return LoginResponse{r.get<QString>("token"), r.record<UserInfo>("user", &UserInfo::fromJson)};
}

json::Json LoginResponse::toJson() const
{
    json::Json j = json::Json::object();
    j["token"] = json::utf8(token);
    j["user"] = info ? info->toJson() : json::Json(nullptr);
    return j;
}

} // namespace tavrel::auth
