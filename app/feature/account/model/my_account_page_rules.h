#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "app/core/session/user_display_data.h"
#include "app/core/widgets/page_views.h"
#include "app/feature/device/model/device_models.h"

namespace tavrel::account {

/// The avatar's ring and badge gradient and the initial's colour of one membership type.
struct MembershipColours {
    QColor start;
    QColor end;
    /// Top left to bottom right; false: left to right.
    bool diagonal = true;
    QColor initial;
    bool operator==(const MembershipColours&) const = default;
};
/// "vip", "svip" and "fvip" have colours of their own; any other type the violet-blue of "normal".
MembershipColours membershipColours(const QString& membershipType);

/// The avatar's letter: the name's first character (a whole code point, never half a surrogate
/// pair) in upper case; "U" for an empty name.
QString avatarLetter(const QString& name);
/// The avatar's letter of a user: that of the name, except for an account without a phone
/// number, whose name is only "ID: <uid>": the letter of its e-mail address then, or "U".
QString avatarLetter(const UserDisplayData& data);

/// One row of the information card.
struct AccountInfoRow {
    QString label;
    QString value;
    bool copyable = false;
    bool operator==(const AccountInfoRow&) const = default;
    QVariantMap toVariantMap() const;
};
/// The information card's rows, in order; the invitation code, e-mail and expiry rows only
/// when set.
std::vector<AccountInfoRow> accountInfoRows(const UserDisplayData& data);

/// The platform icons of the device rows.
enum class DevicePlatformIcon { phone, android, globe, laptop, devices };
/// The platform text, lower-cased, tested in order: iOS devices, Android, web, Mac, Windows or
/// Linux; anything else the generic icon.
DevicePlatformIcon devicePlatformIcon(const QString& platform);
/// The drawing of an icon under qrc:/assets/.
QString devicePlatformIconAsset(DevicePlatformIcon icon);

/// A device as its row shows it.
struct DeviceRow {
    qint64 id = 0;
    /// The device's name, or "未知设备".
    QString name;
    /// Shown only when not empty.
    QString lastSeen;
    bool isSelf = false;
    QString iconAsset;
    bool operator==(const DeviceRow&) const = default;
    QVariantMap toVariantMap() const;
};
DeviceRow deviceRow(const device::DeviceInfo& info);

/// The question before signing a device out.
QString revokeDeviceQuestion(const QString& deviceName);

/// What the device card shows under its heading.
using DeviceCardView = widgets::ListPageView::Value;
DeviceCardView deviceCardView(const AsyncValue<std::vector<device::DeviceInfo>>& list);

} // namespace tavrel::account
