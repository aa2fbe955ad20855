#include "app_constants.h"

#include <algorithm>

namespace tavrel {

bool AppConstants::isVipPermissionError(int code)
{
    return std::ranges::find(vipPermissionErrorCodes, code) != vipPermissionErrorCodes.end();
}

QString AppConstants::membershipNameForGroup(int group)
{
    switch (group) {
    case 50: return QStringLiteral("青铜会员");
    case 100: return QStringLiteral("黄金会员");
    case 200: return QStringLiteral("铂金会员");
    default: return QStringLiteral("会员");
    }
}

} // namespace tavrel
