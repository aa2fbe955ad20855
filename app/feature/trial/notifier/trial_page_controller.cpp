#include "trial_page_controller.h"

#include <QRandomGenerator>
#include <QVariantMap>

#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/toast/toast.h"
#include "base/di/listen_afresh.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::trial {

namespace {

/// The offered minutes, when the service has made its offer.
std::optional<int> offeredMinutes(const TrialState& state)
{
    return std::visit(overloaded{
                          [](const TrialInitial&) -> std::optional<int> { return std::nullopt; },
                          [](const TrialLoading&) -> std::optional<int> { return std::nullopt; },
                          [](const TrialAvailable& s) -> std::optional<int> { return s.durationMinutes; },
                          [](const TrialClaimed& s) -> std::optional<int> { return s.durationMinutes; },
                          [](const TrialExpired&) -> std::optional<int> { return std::nullopt; },
                          [](const TrialError&) -> std::optional<int> { return std::nullopt; },
                      },
                      state);
}

} // namespace

QString trialOfferTitle(const TrialState& state)
{
    const auto minutes = offeredMinutes(state);
    return (minutes ? trialDurationText(*minutes) : QString()) + QStringLiteral("VIP会员体验");
}

QString trialValidityText(const TrialState& state)
{
    const auto minutes = offeredMinutes(state);
    if (!minutes) return QStringLiteral("领取后立即生效");
    return QStringLiteral("领取后") + trialDurationText(*minutes) + QStringLiteral("内有效");
}

QString trialClaimBlock(const TrialState& state)
{
    return std::visit(overloaded{
                          [](const TrialInitial&) { return kTrialCheckingText; },
                          [](const TrialLoading&) { return QString(); },
                          [](const TrialAvailable&) { return QString(); },
                          // Granted in this visit: the success page follows; there is nothing more to claim.
                          [](const TrialClaimed&) { return kTrialUnavailableText; },
                          [](const TrialExpired&) { return kTrialUnavailableText; },
                          [](const TrialError& s) { return s.message; },
                      },
                      state);
}

QString trialGrantedToast(int minutes)
{
    return QStringLiteral("恭喜！") + trialDurationText(minutes) + QStringLiteral("VIP会员已到账");
}

void TrialPageController::attach()
{
    // Listening keeps this visit's notifier (its check and its offer) alive with the page; a
    // visit while the last one's page is still leaving asks the service again all the same.
    keep(di::listenAfresh(
        *container(), trialNotifierProvider, [this](const TrialState& s) { follow(s); }, true));
}

void TrialPageController::follow(const TrialState& state)
{
    const QString title = trialOfferTitle(state);
    const QString validity = trialValidityText(state);
    const QString block = trialClaimBlock(state);
    // A claim in flight keeps the offer's words on screen.
    if (std::holds_alternative<TrialLoading>(state)
        || (title == m_offerTitle && validity == m_validityText && block == m_claimBlock))
        return;
    m_offerTitle = title;
    m_validityText = validity;
    m_claimBlock = block;
    emit offerChanged();
}

namespace {
QCoro::Task<> runClaim(QPointer<TrialPageController> controller, std::shared_ptr<TrialNotifier> notifier,
                       std::function<void(bool, int)> finish)
{
    bool granted = false;
    try {
        granted = co_await notifier->claimTrial();
    } catch (...) {
        rethrowIfAbandoned();
        granted = false;
    }
    int minutes = 0;
    if (const auto* claimed = std::get_if<TrialClaimed>(&notifier->state())) minutes = claimed->durationMinutes;
    Toast::hide();
    if (controller) finish(granted, minutes);
}
} // namespace

void TrialPageController::claimTrial()
{
    if (!container()) return;
    auto ticket = m_claimGate.enter(clockOf(container()));
    if (!ticket) return;
    // Nothing is sent, and nothing reads as a failed claim, when the gift is not to be had.
    if (const QString block = trialClaimBlock(container()->notifier(trialNotifierProvider)->state());
        !block.isEmpty()) {
        Toast::info(block);
        return;
    }
    m_claim = std::move(ticket);
    Toast::loading(kTrialClaimingToast);
    QPointer<TrialPageController> self(this);
    const std::function<void(bool, int)> finish = [self](bool granted, int minutes) {
        if (self) self->finishClaim(granted, minutes);
    };
    runClaim(self, container()->notifier(trialNotifierProvider), finish);
}

void TrialPageController::finishClaim(bool granted, int minutes)
{
    if (granted) {
        Toast::success(trialGrantedToast(minutes));
        QPointer<TrialPageController> self(this);
        m_push = clockOf(container()).schedule(kTrialSuccessPushDelay, [self] {
            if (!self || !self->container()) return;
            if (const auto router = self->container()->read(appRouterProvider)) TrialRoutes::pushTrialSuccess(*router);
        });
    } else if (const QString block = trialClaimBlock(container()->notifier(trialNotifierProvider)->state());
               !block.isEmpty()) {
        // The service refused the claim: trying again would not change that.
        Toast::error(block);
    } else {
        Toast::error(kTrialFailedToast);
    }
    m_claim.release();
}

void TrialPageController::back()
{
    if (!container()) return;
    const auto router = container()->read(appRouterProvider);
    if (!router) return;
    if (router->canPop()) router->pop();
    else router->go(QStringLiteral("/"));
}

void TrialSuccessPageController::attach()
{
    m_grant = container()->read(lastTrialGrantProvider);
    emit changed();
}

QString TrialSuccessPageController::message() const
{
    if (!m_grant) return QStringLiteral("没有可显示的领取记录");
    return QStringLiteral("恭喜您获得") + trialDurationText(m_grant->durationMinutes)
        + QStringLiteral("VIP会员体验特权");
}

QString TrialSuccessPageController::remainingText() const
{
    if (!m_grant) return {};
    return QStringLiteral("剩余时长：") + trialDurationText(m_grant->durationMinutes);
}

void TrialSuccessPageController::startExperience()
{
    if (!container()) return;
    if (const auto router = container()->read(appRouterProvider)) router->go(QStringLiteral("/"));
}

QVariantList TrialSuccessPageController::makeConfetti(double width, int count) const
{
    static const QStringList colors{QStringLiteral("#2563EB"), QStringLiteral("#60A5FA"), QStringLiteral("#93C5FD"),
                                    QStringLiteral("#3B82F6")};
    QVariantList pieces;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < count; ++i) {
        QVariantMap piece;
        piece[QStringLiteral("color")] = colors.at(int(random->bounded(4)));
        piece[QStringLiteral("x")] = random->generateDouble() * width;
        piece[QStringLiteral("duration")] = 1 + 2 * random->generateDouble();
        piece[QStringLiteral("delay")] = random->generateDouble();
        pieces.append(piece);
    }
    return pieces;
}

} // namespace tavrel::trial
