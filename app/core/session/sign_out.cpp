#include "sign_out.h"

#include "app/core/session/auth_service.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_data_repository.h"
#include "app/core/session/user_info_notifier.h"

namespace tavrel::auth {

std::optional<QString> logoutFailureText(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return QStringLiteral("网络异常"); },
                        [](const api::UnexpectedFailure&) { return QStringLiteral("退出异常"); });
}

QCoro::Task<std::optional<QString>> endSessionAtService(QPointer<di::Container> container)
{
    if (!container) co_return QStringLiteral("退出异常");
    try {
        const auto repository = container->read(authDataRepositoryProvider);
        const auto outcome = co_await repository->logout();
        if (!outcome) co_return logoutFailureText(outcome.error());
    } catch (...) {
        co_return QStringLiteral("退出异常");
    }
    co_return std::nullopt;
}

QCoro::Task<> clearLocalSession(QPointer<di::Container> container)
{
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
}

QCoro::Task<> signOut(QPointer<di::Container> container)
{
    Toast::loading(QStringLiteral("正在退出..."));
    const std::optional<QString> failureText = co_await endSessionAtService(container);
    Toast::hide();
    co_await clearLocalSession(container);
    if (!failureText) Toast::success(QStringLiteral("已退出登录"));
    else Toast::error(QStringLiteral("已退出登录（离线）：") + *failureText);
}

} // namespace tavrel::auth
