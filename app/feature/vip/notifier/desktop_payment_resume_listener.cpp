#include "desktop_payment_resume_listener.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/account/notifier/guest_bind_dialog.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/vip/notifier/membership_notifiers.h"

namespace tavrel::vip {

QCoro::Task<> refreshSignedInUser(QPointer<di::Container> container)
{
    if (!container) co_return;
    // Released when nothing watches it: hold it so that the refresh is not lost midway.
    di::Subscription keep = container->listen(userInfoNotifierProvider, [](const auto&) {});
    const auto notifier = container->notifier(userInfoNotifierProvider);
    co_await notifier->refresh();
}

void DesktopPaymentResumeListener::setContainer(di::Container* container)
{
    m_container = container;
    componentComplete();
}

void DesktopPaymentResumeListener::componentComplete()
{
    if (m_started) return;
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) return;
    m_started = true;
    m_subscription = m_container->listen(thirdPartyPaymentNotifierProvider, [this](const auto&) { onPaymentState(); });
}

void DesktopPaymentResumeListener::onPaymentState()
{
    if (!m_container) return;
    const ThirdPartyPaymentState state = m_container->read(thirdPartyPaymentNotifierProvider);
    const auto* created = std::get_if<PaymentOrderCreated>(&state);
    if (!created) return;
    m_awaitingReturn = true;
    // A pending order shown again is no new order: its page opens once more, and the user is
    // refreshed when the window comes back.
    if (created->reopened) return;
    // Refreshes the user, then offers binding when the refreshed record is a guest's.
    account::offerGuestBinding(m_container);
}

void DesktopPaymentResumeListener::setWindowActive(bool active)
{
    if (m_active == active) return;
    m_active = active;
    emit windowActiveChanged();
    if (!active || !m_awaitingReturn) return;
    m_awaitingReturn = false;
    refreshSignedInUser(m_container);
}

} // namespace tavrel::vip
