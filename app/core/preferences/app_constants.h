#pragma once

#include <QString>
#include <array>

namespace tavrel {

/// Service constants the client interprets.
struct AppConstants {
    /// Service error codes saying the user's membership does not allow the request.
    static constexpr std::array<int, 5> vipPermissionErrorCodes{40041, 40042, 40043, 40044, 40045};

    /// True for the membership-permission error codes.
    static bool isVipPermissionError(int code);
    /// "青铜会员", "黄金会员", "铂金会员" for groups 50, 100, 200; "会员" for any other.
    static QString membershipNameForGroup(int group);
};

} // namespace tavrel
