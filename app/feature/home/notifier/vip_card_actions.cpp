#include "vip_card_actions.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "app/feature/home/model/home_texts.h"

namespace tavrel::home {

void handleVipCardTap(di::Container& container, const MembershipDetails& membership)
{
    const VipCardTapTarget target = vipCardTapTarget(membership.groupId);
    if (target.openInvite) {
        ActivityLauncherInvite::openInvite(container);
        return;
    }
    AppRoutes::pushVip(*container.read(appRouterProvider), target.vipGroup);
}

VipCardActions* VipCardActions::create(QQmlEngine*, QJSEngine* js)
{
    return new VipCardActions(qml::containerOf(js));
}

void VipCardActions::handleTap(const QVariantMap& membership)
{
    if (!m_container) return;
    MembershipDetails details;
    details.isActive = membership.value(QStringLiteral("isActive")).toBool();
    details.isPermanent = membership.value(QStringLiteral("isPermanent")).toBool();
    details.groupId = membership.value(QStringLiteral("groupId")).toInt();
    details.displayText = membership.value(QStringLiteral("displayText")).toString();
    details.expiryText = membership.value(QStringLiteral("expiryText")).toString();
    handleVipCardTap(*m_container, details);
}

QVariantMap VipCardActions::style(int groupId)
{
    return VipCardStyle::forGroup(groupId).toVariantMap();
}

} // namespace tavrel::home
