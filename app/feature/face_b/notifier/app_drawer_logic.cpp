#include "app_drawer_logic.h"

#include "app/core/session/sign_out.h"

namespace tavrel::face_b {

DrawerHeaderLines drawerHeaderLines(const UserDisplayData& data)
{
    DrawerHeaderLines out;
    out.name = data.name;
    // Loading, failed and signed-out records carry the name only.
    out.userId = data.userId;
    out.inviteCode = data.inviteCode;
    if (!data.phone.isEmpty()) out.phone = QStringLiteral("手机：") + data.phone;
    if (!data.email.isEmpty()) out.email = QStringLiteral("邮箱：") + data.email;
    return out;
}

std::optional<QString> unreadBadgeText(const AsyncValue<int>& count)
{
    const std::optional<int> value = count.valueOrNull();
    if (!value || *value < 1) return std::nullopt;
    return QString::number(*value);
}

QCoro::Task<> runLogout(QPointer<QObject> drawer, QPointer<di::Container> container, LogoutConfirm confirm,
                        std::function<void()> closeDrawer)
{
    const std::optional<bool> answer = co_await confirm();
    if (!answer || !*answer) co_return;
    if (!container) co_return;
    // The question outlives the drawer (a tap beside it, Escape): a confirmed logout goes on
    // without it, there is just nothing left to close.
    if (drawer && closeDrawer) closeDrawer();
    co_await auth::signOut(container);
}

const std::vector<std::vector<DrawerRow>>& drawerRows()
{
    using E = DrawerEntry;
    static const std::vector<std::vector<DrawerRow>> rows = {
        {
            {E::vip, QStringLiteral("vip"), QStringLiteral("assets/icons/crown.svg"), QStringLiteral("会员中心")},
            {E::regions, QStringLiteral("regions"), QStringLiteral("assets/icons/fa-globe.svg"),
             QStringLiteral("地区列表")},
            {E::invite, QStringLiteral("invite"), QStringLiteral("assets/icons/fa-gift.svg"),
             QStringLiteral("邀请绑定")},
        },
        {
            {E::support, QStringLiteral("support"), QStringLiteral("assets/icons/fa-headset.svg"),
             QStringLiteral("在线客服")},
            {E::announcement, QStringLiteral("announcement"), QStringLiteral("assets/icons/fa-info-circle.svg"),
             QStringLiteral("系统公告")},
            {E::feedback, QStringLiteral("feedback"), QStringLiteral("assets/icons/email.svg"),
             QStringLiteral("问题反馈")},
        },
        {
            {E::share, QStringLiteral("share"), QStringLiteral("assets/icons/share.svg"), QStringLiteral("分享给好友")},
        },
    };
    return rows;
}

std::optional<DrawerEntry> drawerEntryOf(const QString& key)
{
    for (const auto& group : drawerRows())
        for (const DrawerRow& row : group)
            if (row.key == key) return row.entry;
    return std::nullopt;
}

DrawerTap drawerTap(DrawerEntry entry)
{
    using K = DrawerTap::Kind;
    switch (entry) {
    case DrawerEntry::vip: return {K::push, QStringLiteral("/vip")};
    case DrawerEntry::regions: return {K::pushPage, QStringLiteral("ServerListPage")};
    case DrawerEntry::invite: return {K::openInvite, {}};
    case DrawerEntry::support: return {K::customerService, {}};
    case DrawerEntry::announcement: return {K::push, QStringLiteral("/announcement")};
    case DrawerEntry::feedback: return {K::push, QStringLiteral("/feedback")};
    case DrawerEntry::share: return {K::share, {}};
    }
    return {K::share, {}};
}

} // namespace tavrel::face_b
