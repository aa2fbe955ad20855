#include "guest_bind_dialog.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/session/user_info_notifier.h"

namespace tavrel::account {

const di::NotifierProvider<GuestBindDialogVisible> guestBindDialogProvider("guestBindDialogProvider", [](di::Ref&) {
    return std::make_shared<GuestBindDialogVisible>(false);
});

bool shouldOfferGuestBinding(const AsyncValue<std::optional<UserInfo>>& refreshed)
{
    const auto user = refreshed.valueOrNull();
    return user && *user && (*user)->isGuest;
}

void showGuestBindDialog(di::Container& container)
{
    container.notifier(guestBindDialogProvider)->setState(true);
}

QCoro::Task<bool> offerGuestBinding(QPointer<di::Container> container)
{
    if (!container) co_return false;
    // The current user is released when nothing watches it; hold it until the reloaded record
    // has been read, so the read below sees the reload and does not start another.
    di::Subscription keep = container->listen(userInfoNotifierProvider, [](const auto&) {});
    const auto notifier = container->notifier(userInfoNotifierProvider);
    co_await notifier->refresh();
    if (!container) co_return false;
    if (!shouldOfferGuestBinding(container->read(userInfoNotifierProvider))) co_return false;
    showGuestBindDialog(*container);
    co_return true;
}

GuestBinding* GuestBinding::create(QQmlEngine* qml, QJSEngine*)
{
    return new GuestBinding(qml::containerOf(qml));
}

void GuestBinding::offerGuestBinding()
{
    account::offerGuestBinding(m_container);
}

void GuestBindDialogController::setContainer(di::Container* container)
{
    m_container = container;
    componentComplete();
}

void GuestBindDialogController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) return;
    m_subscription = m_container->listen(guestBindDialogProvider, [this](bool shown) { update(shown); });
    update(m_container->read(guestBindDialogProvider));
}

void GuestBindDialogController::update(bool open)
{
    if (m_open == open) return;
    m_open = open;
    emit openChanged();
}

void GuestBindDialogController::close()
{
    if (m_container) m_container->notifier(guestBindDialogProvider)->setState(false);
}

void GuestBindDialogController::later()
{
    close();
}

void GuestBindDialogController::bindNow()
{
    if (!m_open || !m_container) return;
    close();
    m_container->read(appRouterProvider)->push(QStringLiteral("/bind-account"));
}

} // namespace tavrel::account
