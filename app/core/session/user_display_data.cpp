#include "user_display_data.h"

#include <QVariantList>

namespace tavrel {

namespace {

const QString kPermanent = QStringLiteral("永久");
const QString kNotOpened = QStringLiteral("未开通");

MembershipDetails detailsFor(const UserInfo& user, int group)
{
    MembershipDetails d;
    d.groupId = group;
    const auto entry = user.vipInfoForGroup(group);
    d.displayText = entry && !entry->vipLevel.isEmpty() ? entry->vipLevel : membershipGroupName(group);
    if (!entry) {
        d.expiryText = kNotOpened;
        return d;
    }
    d.isActive = entry->isActive == 1;
    d.isPermanent = entry->isForever == 1;
    d.expiryText = d.isPermanent ? kPermanent : entry->expireAtText;
    return d;
}

bool anyActive(const UserInfo& user, int group)
{
    for (const auto& v : user.info)
        if (v.vipGroup == group && v.isActive == 1) return true;
    return false;
}

} // namespace

QString membershipGroupName(int group)
{
    switch (group) {
    case 50: return QStringLiteral("青铜会员");
    case 100: return QStringLiteral("黄金会员");
    case 200: return QStringLiteral("铂金会员");
    default: return QStringLiteral("普通用户");
    }
}

QString maskPhone(const QString& tel)
{
    if (tel.size() < 11) return tel;
    return tel.left(3) + QStringLiteral("****") + tel.mid(7);
}

UserDisplayData UserDisplayData::placeholder(const QString& text, const QString& expiry, const QString& vipName,
                                             const QString& svipName, const QString& vipExpiry)
{
    UserDisplayData d;
    d.name = text;
    d.membershipType = QStringLiteral("normal");
    d.membershipText = QStringLiteral("普通用户");
    d.membershipExpiry = expiry;
    d.vipDetails = MembershipDetails{false, false, 100, vipName, vipExpiry};
    d.svipDetails = MembershipDetails{false, false, 200, svipName, vipExpiry};
    d.fvipDetails = MembershipDetails{false, false, 50, QStringLiteral("青铜会员"), vipExpiry};
    return d;
}

UserDisplayData UserDisplayData::fromUser(const UserInfo& user)
{
    UserDisplayData d;
    int group = 0;
    if (anyActive(user, 200)) {
        d.membershipType = QStringLiteral("svip");
        group = 200;
    } else if (anyActive(user, 100)) {
        d.membershipType = QStringLiteral("vip");
        group = 100;
    } else if (anyActive(user, 50)) {
        d.membershipType = QStringLiteral("fvip");
        group = 50;
    } else {
        d.membershipType = QStringLiteral("normal");
    }
    const auto entry = user.vipInfoForGroup(group);
    d.membershipText = entry && !entry->vipLevel.isEmpty() ? entry->vipLevel : membershipGroupName(group);
    if (group == 0) d.membershipExpiry = QStringLiteral("开通会员享特权");
    else if (!entry) d.membershipExpiry = kNotOpened;
    else if (entry->isForever == 1) d.membershipExpiry = kPermanent;
    else d.membershipExpiry = entry->expireAtText;

    const QString uid = user.uid.value_or(QString());
    d.phone = maskPhone(user.tel);
    d.name = user.tel.isEmpty() ? QStringLiteral("ID: ") + uid : d.phone;
    d.userId = QStringLiteral("ID: ") + uid;
    d.email = user.email.value_or(QString());
    d.inviteCode = user.inviteCode.value_or(QString());
    d.isGuest = user.isGuest;
    d.isLoggedIn = true;
    d.vipDetails = detailsFor(user, 100);
    d.svipDetails = detailsFor(user, 200);
    d.fvipDetails = detailsFor(user, 50);
    for (int g : {200, 100, 50}) {
        const auto e = user.vipInfoForGroup(g);
        if (!e || e->isActive != 1) continue;
        d.activeMemberships.push_back(detailsFor(user, g));
    }
    d.hasAnyActiveVip = !d.activeMemberships.empty();
    return d;
}

UserDisplayData UserDisplayData::fromState(const AsyncValue<std::optional<UserInfo>>& state)
{
    return std::visit(overloaded{
                          [](const AsyncLoading&) {
                              const QString t = QStringLiteral("加载中...");
                              return placeholder(t, t, QStringLiteral("黄金会员"), QStringLiteral("铂金会员"), t);
                          },
                          [](const AsyncError&) {
                              const QString t = QStringLiteral("加载失败");
                              return placeholder(t, t, QStringLiteral("黄金会员"), QStringLiteral("铂金会员"), t);
                          },
                          [](const AsyncData<std::optional<UserInfo>>& d) {
                              if (d.value) return fromUser(*d.value);
                              return placeholder(QStringLiteral("未登录"), QStringLiteral("开通会员享特权"),
                                                 QStringLiteral("VIP"), QStringLiteral("SVIP"), kNotOpened);
                          },
                      },
                      state.variant());
}

QVariantMap MembershipDetails::toVariantMap() const
{
    return {{QStringLiteral("isActive"), isActive},
            {QStringLiteral("isPermanent"), isPermanent},
            {QStringLiteral("groupId"), groupId},
            {QStringLiteral("displayText"), displayText},
            {QStringLiteral("expiryText"), expiryText}};
}

QVariantMap UserDisplayData::toVariantMap() const
{
    QVariantList active;
    for (const auto& m : activeMemberships) active << m.toVariantMap();
    return {{QStringLiteral("name"), name},
            {QStringLiteral("userId"), userId},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("email"), email},
            {QStringLiteral("membershipType"), membershipType},
            {QStringLiteral("membershipText"), membershipText},
            {QStringLiteral("membershipExpiry"), membershipExpiry},
            {QStringLiteral("isLoggedIn"), isLoggedIn},
            {QStringLiteral("vipDetails"), vipDetails.toVariantMap()},
            {QStringLiteral("svipDetails"), svipDetails.toVariantMap()},
            {QStringLiteral("fvipDetails"), fvipDetails.toVariantMap()},
            {QStringLiteral("hasAnyActiveVip"), hasAnyActiveVip},
            {QStringLiteral("activeMemberships"), active},
            {QStringLiteral("inviteCode"), inviteCode},
            {QStringLiteral("isGuest"), isGuest}};
}

QString bareUserId(const QString& displayed)
{
    QString out = displayed;
    const qsizetype at = out.indexOf(QStringLiteral("ID: "));
    if (at >= 0) out.remove(at, 4);
    return out;
}

} // namespace tavrel
