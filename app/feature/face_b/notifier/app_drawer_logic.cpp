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

} // namespace tavrel::face_b
