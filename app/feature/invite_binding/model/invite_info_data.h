#pragma once

#include <QString>
#include <variant>

#include "base/json/json_reader.h"

namespace tavrel::invite_binding {

/// The user's invitation: the link and the ready-made share text (the rest is carried unread).
struct InviteInfoData {
    QString url;
    /// The rules text, under the JSON key "rule".
    QString info;
    qint64 maxNumForever = 0;
    QString inviteCode;
    QString bindCode;
    qint64 inviteTotal = 0;
    QString shareText;
    bool operator==(const InviteInfoData&) const = default;
    static InviteInfoData fromJson(const json::Reader& r);
    json::Json toJson() const;
};

/// The only reward-list state of this version: nothing to show.
struct RewardListInitial {
    bool operator==(const RewardListInitial&) const = default;
};
using RewardListState = std::variant<RewardListInitial>;

} // namespace tavrel::invite_binding
