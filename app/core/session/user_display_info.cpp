#include "user_display_info.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/session/user_info_notifier.h"
#include "base/time/container_clock.h"

namespace tavrel {

const di::NotifierProvider<UserDisplayInfo> userDisplayInfoProvider(
    "userDisplayInfoProvider",
    [](di::Ref& ref) {
        return std::make_shared<UserDisplayInfo>(UserDisplayData::fromState(ref.watch(userInfoNotifierProvider)));
    },
    di::Lifetime::AutoDispose);

void UserDisplayModel::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    m_subscription = m_container->listen(userDisplayInfoProvider, [this](const UserDisplayData& d) { update(d); });
    update(m_container->read(userDisplayInfoProvider));
}

void UserDisplayModel::refresh()
{
    if (!m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    const auto notifier = m_container->notifier(userInfoNotifierProvider);
    widgets::ActionGate::holdDuring(std::move(ticket), notifier->refresh());
}

void UserDisplayModel::update(const UserDisplayData& data)
{
    const QVariantMap next = data.toVariantMap();
    if (next == m_user) return;
    m_user = next;
    emit userChanged();
}

} // namespace tavrel
