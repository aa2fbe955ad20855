#include "app_drawer_logic.h"

#include "app/core/preferences/auth_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/account/notifier/user_info_notifier.h"
#include "app/feature/account/data/auth_data_repository.h"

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

QString bareUserId(const QString& displayed)
{
    QString out = displayed;
    const qsizetype at = out.indexOf(QStringLiteral("ID: "));
    if (at >= 0) out.remove(at, 4);
    return out;
}

std::optional<QString> logoutFailureText(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return QStringLiteral("网络异常"); },
                        [](const api::UnexpectedFailure&) { return QStringLiteral("退出异常"); });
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
    Toast::loading(QStringLiteral("正在退出..."));

    // From here on only the container is used: the drawer is normally gone before the answer.
    std::optional<QString> failureText;
    try {
        const auto repository = container->read(auth::authDataRepositoryProvider);
        const auto outcome = co_await repository->logout();
        if (!outcome) failureText = logoutFailureText(outcome.error());
    } catch (...) {
        failureText = QStringLiteral("退出异常");
    }
    Toast::hide();

    // The local session ends whatever the service said.
    try {
        if (container) {
            const auto auth = container->read(authServiceProvider);
            co_await auth->logout();
        }
    } catch (...) { }
    try {
        if (container) {
            const auto user = container->notifier(userInfoNotifierProvider);
            co_await user->clear();
        }
    } catch (...) { }
    if (container) container->invalidate(loginStateProvider);

    if (!failureText) Toast::success(QStringLiteral("已退出登录"));
    else Toast::error(QStringLiteral("已退出登录（离线）：") + *failureText);
}

} // namespace tavrel::face_b
