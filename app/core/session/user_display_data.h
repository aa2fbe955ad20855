#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

#include "base/async/async_value.h"
#include "app/core/session/user_info.h"

namespace tavrel {

/// One membership group as the pages show it.
struct MembershipDetails {
    bool isActive = false;
    bool isPermanent = false;
    int groupId = 0;
    QString displayText;
    QString expiryText;
    bool operator==(const MembershipDetails&) const = default;
    QVariantMap toVariantMap() const;
};

/// The current user as the home page, the drawer and the account pages show it.
struct UserDisplayData {
    QString name;
    QString userId;
    QString phone;
    QString email;
    QString membershipType;
    QString membershipText;
    QString membershipExpiry;
    bool isLoggedIn = false;
    MembershipDetails vipDetails;
    MembershipDetails svipDetails;
    MembershipDetails fvipDetails;
    bool hasAnyActiveVip = false;
    std::vector<MembershipDetails> activeMemberships;
    QString inviteCode;
    bool isGuest = false;
    bool operator==(const UserDisplayData&) const = default;

    /// The record while the user loads, after a failed load and with no user.
    static UserDisplayData placeholder(const QString& text, const QString& expiry, const QString& vipName,
                                       const QString& svipName, const QString& vipExpiry);
    /// The display of a user record.
    static UserDisplayData fromUser(const UserInfo& user);
    /// The display of the current-user state.
    static UserDisplayData fromState(const AsyncValue<std::optional<UserInfo>>& state);
    /// The fields under their own names, for pages.
    QVariantMap toVariantMap() const;
};

/// "青铜会员", "黄金会员", "铂金会员" for 50, 100, 200; "普通用户" for any other group.
QString membershipGroupName(int group);
/// The user id as copied: the displayed text with its first "ID: " removed.
QString bareUserId(const QString& displayed);

/// An 11-character or longer number keeps its first three and everything from the eighth on.
QString maskPhone(const QString& tel);

} // namespace tavrel
