#include "user_info_notifier.h"

#include <cstdio>

#include "app/core/session/auth_service.h"
#include "app/core/session/auth_data_repository.h"
#include "base/async/latch.h"

namespace tavrel {

namespace {

// These lines are meant for a developer watching the console, not for the log files.
void consolePrint(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

std::optional<UserInfo> cachedUser(const QPointer<di::Container>& container)
{
    try {
        if (!container) return std::nullopt;
        return container->read(AuthService::localUserInfoProvider);
    } catch (...) {
        rethrowIfAbandoned();
        consolePrint(QStringLiteral("❌ UserInfoProvider: 加载用户信息失败 - ")
                     + QString::fromStdString(describeError(std::current_exception())));
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<UserInfo>> UserInfoNotifier::loadFromServer(QPointer<di::Container> container)
{
    try {
        if (!container || !container->read(loginStateProvider)) co_return std::nullopt;
        auto repository = container->read(auth::authDataRepositoryProvider);
        auto r = co_await repository->loadUserInfo();
        if (r) {
            consolePrint(QStringLiteral("✅ UserInfoProvider: 从服务器加载用户信息成功"));
            if (container)
                co_await container->notifier(AuthService::localUserInfoProvider)->update(std::optional<UserInfo>(*r));
            co_return std::optional<UserInfo>(*r);
        }
        if (const auto* a = r.error().asApi(); a && a->code == 3) {
            consolePrint(QStringLiteral("🚨 UserInfoProvider: Token失效，授权拦截器将处理登出"));
            co_return std::nullopt;
        }
        consolePrint(QStringLiteral("❌ UserInfoProvider: 从服务器加载用户信息失败 - ") + r.error().toString());
    } catch (...) {
        rethrowIfAbandoned();
        consolePrint(QStringLiteral("❌ UserInfoProvider: 从服务器加载用户信息异常 - ")
                     + QString::fromStdString(describeError(std::current_exception())));
    }
    co_return cachedUser(container);
}

QCoro::Task<std::optional<UserInfo>> UserInfoNotifier::build()
{
    if (!m_loggedIn) co_return std::nullopt;
    co_return co_await loadFromServer(m_container);
}

QCoro::Task<> UserInfoNotifier::refresh()
{
    QPointer<UserInfoNotifier> self(this);
    setState(AsyncValue<std::optional<UserInfo>>::loading());
    auto user = co_await loadFromServer(m_container);
    if (self) self->setState(AsyncValue<std::optional<UserInfo>>::data(std::move(user)));
}

QCoro::Task<> UserInfoNotifier::clear()
{
    QPointer<UserInfoNotifier> self(this);
    QPointer<di::Container> container = m_container;
    if (container) co_await container->notifier(AuthService::localUserInfoProvider)->reset();
    if (self) self->setState(AsyncValue<std::optional<UserInfo>>::data(std::nullopt));
}

const di::AsyncNotifierProvider<UserInfoNotifier> userInfoNotifierProvider(
    "userInfoNotifierProvider",
    [](di::Ref& ref) {
        const bool loggedIn = ref.watch(loginStateProvider);
        return std::make_shared<UserInfoNotifier>(ref.container(), loggedIn);
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel
