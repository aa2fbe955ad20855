#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel {

/// One membership entry of the signed-in user.
struct VipInfo {
    int vipGroup = 0;
    QString vipLevel;
    qint64 expireAt = 0;
    int isForever = 0;
    int isActive = 0;
    QString expireAtText;
    bool operator==(const VipInfo&) const = default;

    static VipInfo fromJson(const json::Reader& r);
    json::Json toJson() const;
};

/// The signed-in user's record, as the service delivers it and the session store keeps it.
struct UserInfo {
    std::optional<QString> uid;
    std::optional<QString> inviteCode;
    QString tel;
    std::optional<QString> email;
    std::optional<QString> totalRecharge;
    std::vector<VipInfo> info;
    int todayCheckinBonus = 0;
    bool isGuest = false;
    bool operator==(const UserInfo&) const = default;

    /// True when any entry, of whatever group, is in force.
    bool hasAnyActiveVip() const;
    /// The first entry of `group` in list order, active or not.
    std::optional<VipInfo> vipInfoForGroup(int group) const;

    static UserInfo fromJson(const json::Reader& r);
    /// The eight keys in the service's order.
    json::Json toJson() const;
};

/// The record in `text` (JSON). Throws json::JsonError naming paths and types only: the
/// parser's own message would quote part of the text, and stored values never reach the log.
UserInfo parseUserRecord(const QString& text);
/// The stored form of `user_info` read back: an empty text is no record. Throws as `parseUserRecord`.
std::optional<UserInfo> userRecordFromText(const QString& text);
/// The stored form of `user_info`: the record's JSON text, or an empty text for none.
QString userRecordToText(const std::optional<UserInfo>& user);

} // namespace tavrel
