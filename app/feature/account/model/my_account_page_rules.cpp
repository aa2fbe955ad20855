#include "my_account_page_rules.h"

namespace tavrel::account {

MembershipColours membershipColours(const QString& membershipType)
{
    // The badge writes the membership's name in white over this gradient: both ends are deep
    // enough shades of the type's hues to carry it at 4.5:1.
    if (membershipType == QLatin1String("vip"))
        return {QColor(0xFF7C3AED), QColor(0xFF2563EB), true, QColor(0xFF7C3AED)};
    if (membershipType == QLatin1String("svip"))
        return {QColor(0xFFB45309), QColor(0xFF92400E), true, QColor(0xFFB45309)};
    if (membershipType == QLatin1String("fvip"))
        return {QColor(0xFF0E7490), QColor(0xFF2563EB), true, QColor(0xFF0E7490)};
    return {QColor(0xFF7C3AED), QColor(0xFF2563EB), false, QColor(0xFF7C3AED)};
}

QString avatarLetter(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("U");
    // A character outside the basic plane takes two UTF-16 units; cutting after the first
    // would leave a lone surrogate that no font can draw.
    const qsizetype length = name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    return name.left(length).toUpper();
}

QString avatarLetter(const UserDisplayData& data)
{
    // Without a phone number the name is "ID: <uid>", whose "I" says nothing of the user.
    if (data.isLoggedIn && data.phone.isEmpty())
        return data.email.isEmpty() ? QStringLiteral("U") : avatarLetter(data.email);
    return avatarLetter(data.name);
}

QVariantMap AccountInfoRow::toVariantMap() const
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("copyable"), copyable}};
}

std::vector<AccountInfoRow> accountInfoRows(const UserDisplayData& data)
{
    std::vector<AccountInfoRow> rows;
    rows.push_back({QStringLiteral("用户ID"), bareUserId(data.userId), true});
    if (!data.inviteCode.isEmpty()) rows.push_back({QStringLiteral("我的邀请码"), data.inviteCode, true});
    rows.push_back({QStringLiteral("手机号"), data.phone.isEmpty() ? QStringLiteral("未绑定") : data.phone, false});
    if (!data.email.isEmpty()) rows.push_back({QStringLiteral("邮箱"), data.email, false});
    rows.push_back({QStringLiteral("会员类型"), data.membershipText, false});
    if (!data.membershipExpiry.isEmpty()) rows.push_back({QStringLiteral("到期时间"), data.membershipExpiry, false});
    return rows;
}

DevicePlatformIcon devicePlatformIcon(const QString& platform)
{
    const QString p = platform.toLower();
    const auto has = [&](const char* word) { return p.contains(QLatin1String(word)); };
    if (has("ios") || has("iphone") || has("ipad")) return DevicePlatformIcon::phone;
    if (has("android")) return DevicePlatformIcon::android;
    if (has("web")) return DevicePlatformIcon::globe;
    if (has("mac")) return DevicePlatformIcon::laptop;
    if (has("windows") || has("linux")) return DevicePlatformIcon::laptop;
    return DevicePlatformIcon::devices;
}

QString devicePlatformIconAsset(DevicePlatformIcon icon)
{
    switch (icon) {
    case DevicePlatformIcon::phone: return QStringLiteral("assets/icons/device-phone.svg");
    case DevicePlatformIcon::android: return QStringLiteral("assets/icons/device-android.svg");
    case DevicePlatformIcon::globe: return QStringLiteral("assets/icons/fa-globe.svg");
    case DevicePlatformIcon::laptop: return QStringLiteral("assets/icons/device-laptop.svg");
    case DevicePlatformIcon::devices: return QStringLiteral("assets/icons/devices.svg");
    }
    return QStringLiteral("assets/icons/devices.svg");
}

QVariantMap DeviceRow::toVariantMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("lastSeen"), lastSeen},
            {QStringLiteral("isSelf"), isSelf},
            {QStringLiteral("iconAsset"), iconAsset}};
}

DeviceRow deviceRow(const device::DeviceInfo& info)
{
    return {info.id, info.deviceName.isEmpty() ? QStringLiteral("未知设备") : info.deviceName, info.lastSeenAt,
            info.isSelf, devicePlatformIconAsset(devicePlatformIcon(info.platform))};
}

QString revokeDeviceQuestion(const QString& deviceName)
{
    const QString name = deviceName.isEmpty() ? QStringLiteral("未知设备") : deviceName;
    return QStringLiteral("确定要踢出设备「") + name + QStringLiteral("」吗？");
}

DeviceCardView deviceCardView(const AsyncValue<std::vector<device::DeviceInfo>>& list)
{
    return std::visit(overloaded{[](const AsyncLoading&) { return DeviceCardView::Loading; },
                                 [](const AsyncData<std::vector<device::DeviceInfo>>& d) {
                                     return d.value.empty() ? DeviceCardView::Empty : DeviceCardView::List;
                                 },
                                 [](const AsyncError&) { return DeviceCardView::Error; }},
                      list.variant());
}

} // namespace tavrel::account
