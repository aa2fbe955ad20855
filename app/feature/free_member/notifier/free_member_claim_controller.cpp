#include "free_member_claim_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/feature/free_member/notifier/free_member_notifier.h"
#include "base/time/container_clock.h"

namespace tavrel::free_member {

QString freeMemberValueText(int minutes)
{
    return QString::number(minutes > 0 ? minutes : 0) + QStringLiteral(" 分钟体验会员");
}

QString freeMemberClaimedToast(int minutes)
{
    return QStringLiteral("领取成功，已发放") + QString::number(minutes) + QStringLiteral("分钟会员");
}

void FreeMemberClaimController::setMinutes(int minutes)
{
    if (m_minutes == minutes) return;
    m_minutes = minutes;
    emit minutesChanged();
}

void FreeMemberClaimController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    m_subscription = m_container->listen(
        freeMemberNotifierProvider, [this](const FreeMemberState&) { follow(); }, false);
    follow();
}

void FreeMemberClaimController::follow()
{
    const bool claiming =
        m_container && std::holds_alternative<FreeMemberClaiming>(m_container->read(freeMemberNotifierProvider));
    if (claiming == m_claiming) return;
    const bool was = this->claiming();
    m_claiming = claiming;
    if (this->claiming() != was) emit claimingChanged();
}

namespace {
QCoro::Task<> runClaim(QPointer<FreeMemberClaimController> controller, std::shared_ptr<FreeMemberNotifier> notifier,
                       int minutes, widgets::ActionGate::Ticket ticket)
{
    const bool ok = co_await notifier->claim();
    ticket.release();
    // A dialog that went away meanwhile neither closes nor tells.
    if (!ok || !controller) co_return;
    emit controller->claimSucceeded();
    Toast::success(freeMemberClaimedToast(minutes));
}
} // namespace

void FreeMemberClaimController::claim()
{
    if (!m_container) return;
    // The notifier claims only an offer that stands; the gate keeps the rest of the gesture out.
    auto ticket = m_claimGate.enter(clockOf(m_container));
    if (!ticket) return;
    runClaim(QPointer<FreeMemberClaimController>(this), m_container->notifier(freeMemberNotifierProvider), m_minutes,
             std::move(ticket));
}

bool FreeMemberClaimController::dismiss()
{
    if (claiming()) return false;
    if (m_container) m_container->notifier(freeMemberNotifierProvider)->dismiss();
    return true;
}

} // namespace tavrel::free_member
