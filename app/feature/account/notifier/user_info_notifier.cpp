#include "user_info_notifier.h"

#include "app/core/preferences/auth_service.h"

namespace tavrel {

QCoro::Task<std::optional<UserInfo>> UserInfoNotifier::build()
{
    co_return m_container ? m_container->read(AuthService::localUserInfoProvider) : std::nullopt;
}

QCoro::Task<> UserInfoNotifier::clear()
{
    QPointer<UserInfoNotifier> self(this);
    QPointer<di::Container> container = m_container;
    if (container) co_await container->notifier(AuthService::localUserInfoProvider)->reset();
    if (self) self->setState(AsyncValue<std::optional<UserInfo>>::data(std::nullopt));
}

const di::AsyncNotifierProvider<UserInfoNotifier> userInfoNotifierProvider(
    "userInfoNotifierProvider", [](di::Ref& ref) { return std::make_shared<UserInfoNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

} // namespace tavrel
