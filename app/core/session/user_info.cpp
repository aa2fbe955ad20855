#include "user_info.h"

#include <cmath>

namespace tavrel {

namespace {

/// Any JSON number with its fractional part dropped; missing or null gives 0.
qint64 wholeNumber(const json::Reader& r, std::string_view key)
{
    if (!r.has(key)) return 0;
    const json::Json& v = r.raw().at(std::string(key));
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            throw json::JsonError(std::string(key) + ": number out of range");
        return qint64(std::trunc(d));
    }
    throw json::JsonError((r.path().empty() ? std::string(key) : r.path() + "." + std::string(key))
                          + ": expected number, got " + v.type_name());
}

int wholeInt(const json::Reader& r, std::string_view key)
{
    const qint64 n = wholeNumber(r, key);
    if (n < INT32_MIN || n > INT32_MAX) throw json::JsonError(std::string(key) + ": integer out of range");
    return int(n);
}

json::Json optionalText(const std::optional<QString>& s)
{
    return s ? json::Json(json::utf8(*s)) : json::Json(nullptr);
}

} // namespace

VipInfo VipInfo::fromJson(const json::Reader& r)
{
    return VipInfo{wholeInt(r, "vip_group"),  r.get<QString>("vip_level"), wholeNumber(r, "expire_at"),
                   wholeInt(r, "is_forever"), wholeInt(r, "is_active"),    r.get<QString>("expire_at_text")};
}

json::Json VipInfo::toJson() const
{
    json::Json j = json::Json::object();
    j["vip_group"] = vipGroup;
    j["vip_level"] = json::utf8(vipLevel);
    j["expire_at"] = expireAt;
    j["is_forever"] = isForever;
    j["is_active"] = isActive;
    j["expire_at_text"] = json::utf8(expireAtText);
    return j;
}

bool UserInfo::hasAnyActiveVip() const
{
    for (const auto& v : info)
        if (v.isActive == 1) return true;
    return false;
}

std::optional<VipInfo> UserInfo::vipInfoForGroup(int group) const
{
    for (const auto& v : info)
        if (v.vipGroup == group) return v;
    return std::nullopt;
}

UserInfo UserInfo::fromJson(const json::Reader& r)
{
    UserInfo u;
    u.uid = r.optional<QString>("uid");
    u.inviteCode = r.optional<QString>("invite_code");
    // The service sends the phone number as text or as a number.
    if (r.has("tel")) {
        const json::Json& tel = r.raw().at("tel");
        u.tel = tel.is_string() ? QString::fromStdString(tel.get<std::string>()) : QString::fromStdString(tel.dump());
    }
    u.email = r.optional<QString>("email");
    u.totalRecharge = r.optional<QString>("total_recharge");
    u.info = r.records<VipInfo>("info", &VipInfo::fromJson);
    u.todayCheckinBonus = wholeInt(r, "today_checkin_bonus");
    u.isGuest = r.get<bool>("is_guest", false);
    return u;
}

json::Json UserInfo::toJson() const
{
    json::Json j = json::Json::object();
    j["uid"] = optionalText(uid);
    j["invite_code"] = optionalText(inviteCode);
    j["tel"] = json::utf8(tel);
    j["email"] = optionalText(email);
    j["total_recharge"] = optionalText(totalRecharge);
    json::Json list = json::Json::array();
    for (const auto& v : info) list.push_back(v.toJson());
    j["info"] = std::move(list);
    j["today_checkin_bonus"] = todayCheckinBonus;
    j["is_guest"] = isGuest;
    return j;
}

UserInfo parseUserRecord(const QString& text)
{
    json::Json doc;
    try {
        doc = json::parseText(text.toStdString());
    } catch (const json::JsonError&) {
        throw json::JsonError("user record is not valid JSON");
    }
    return UserInfo::fromJson(json::Reader(doc));
}

std::optional<UserInfo> userRecordFromText(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    return parseUserRecord(text);
}

QString userRecordToText(const std::optional<UserInfo>& user)
{
    return user ? QString::fromStdString(user->toJson().dump()) : QString();
}

} // namespace tavrel
