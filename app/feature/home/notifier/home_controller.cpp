#include "home_controller.h"

#include "app/feature/home/model/home_texts.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::home {

namespace {
logging::Logger& log()
{
    return logging::Logger::app();
}
} // namespace

HomeController::HomeController(HomeDeps deps, QObject* parent)
    : QObject(parent), m_deps(std::make_shared<const HomeDeps>(std::move(deps)))
{ }

HomeController::~HomeController()
{
    // A guide waiting for its dialog ends here; it touches nothing of the page after the wait.
    if (const auto closed = std::exchange(m_inviteClosed, nullptr)) closed->fire();
}

ToggleStep HomeController::toggleStep(const vpn::VpnConnectionState& state)
{
    using S = vpn::VpnConnectionState;
    using A = ToggleStep::Action;
    return state.when(
        [](const S::Initial&) {
            return ToggleStep{false, A::connect};
        },
        [](const S::Disconnected&) {
            return ToggleStep{false, A::connect};
        },
        [](const S::FetchingNodes&) {
            return ToggleStep{false, A::none};
        },
        [](const S::FetchingConfigs&) {
            return ToggleStep{false, A::none};
        },
        [](const S::Connecting&) {
            return ToggleStep{false, A::none};
        },
        [](const S::Connected&) {
            return ToggleStep{false, A::disconnect};
        },
        [](const S::Disconnecting&) {
            return ToggleStep{false, A::none};
        },
        [](const S::Error&) {
            return ToggleStep{true, A::connect};
        },
        [](const S::PermissionError&) {
            return ToggleStep{true, A::connect};
        });
}

void HomeController::handleToggle(const vpn::VpnConnectionState& state)
{
    const ToggleStep step = toggleStep(state);
    const HomeDeps& d = *m_deps;
    if (step.clearOverride) d.clearOverride();
    switch (step.action) {
    case ToggleStep::Action::none: return;
    case ToggleStep::Action::disconnect: d.disconnect(); return;
    case ToggleStep::Action::connect:
        if (d.isAutoMode()) {
            d.connectAuto();
            return;
        }
        if (!d.hasSelectedRegion()) {
            d.showInfo(QStringLiteral("请先选择服务器"));
            return;
        }
        d.connect();
        return;
    }
}

QCoro::Task<> HomeController::runHomeStartupChecks()
{
    return startupSequence(QPointer<HomeController>(this), m_deps);
}

QCoro::Task<> HomeController::checkVersionUpdate()
{
    return versionCheck(QPointer<HomeController>(this), m_deps);
}

QCoro::Task<> HomeController::maybeShowInviteMemberGuide()
{
    return inviteGuide(QPointer<HomeController>(this), m_deps);
}

QCoro::Task<> HomeController::startupSequence(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps)
{
    deps->loadRegions();
    deps->resetConnectionConfig();
    co_await versionCheck(self, deps);
    if (!self || deps->versionDialogVisible()) co_return;
    co_await deps->checkFreeMemberStatus();
    if (!self || deps->versionDialogVisible()) co_return;
    // Started, not awaited: the guide waits on its own and may sit behind a dialog for long.
    auto guide = inviteGuide(self, deps);
}

QCoro::Task<> HomeController::versionCheck(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps)
{
    try {
        co_await deps->clock->sleep(kVersionCheckDelay);
        if (!self) co_return;
        co_await deps->silentCheckForUpdate();
    } catch (...) {
        rethrowIfAbandoned();
        log().warning(QStringLiteral("home: version check failed: ")
                      + QString::fromStdString(describeError(std::current_exception())));
    }
}

bool HomeController::guideBlocked(const HomeDeps& deps)
{
    return !deps.routeCurrent() || deps.versionDialogVisible() || deps.drawerOpen();
}

QCoro::Task<> HomeController::inviteGuide(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps)
{
    try {
        co_await deps->clock->sleep(kInviteGuideDelay);
        if (!self) co_return;
        const FreeMemberPhase phase = deps->freeMemberPhase();
        const bool freeMemberBusy = phase == FreeMemberPhase::checking || phase == FreeMemberPhase::eligible
            || phase == FreeMemberPhase::claiming;
        if (guideBlocked(*deps) || freeMemberBusy) co_return;
        const bool hidden = co_await deps->inviteGuideHidden();
        if (hidden) co_return;
        if (!self || guideBlocked(*deps)) co_return;
        if (self->m_inviteClosed) co_return; // one guide at a time
        const auto closed = std::make_shared<Latch>();
        self->m_inviteClosed = closed;
        deps->openInviteDialog();
        co_await closed->wait();
        // The page may be gone now (its destructor fires the latch): nothing more is touched.
    } catch (...) {
        rethrowIfAbandoned();
        log().debug(QStringLiteral("home: invite guide skipped: ")
                    + QString::fromStdString(describeError(std::current_exception())));
    }
}

void HomeController::inviteDialogInvite()
{
    const auto deps = m_deps;
    auto ticket = m_inviteGate.enter(deps->clock ? *deps->clock : Clock::system());
    if (!ticket) return;
    QPointer<HomeController> self(this);
    // The page opens on the next turn: the gate holds until it has.
    deps->nextTurn([self, deps, ticket = std::make_shared<widgets::ActionGate::Ticket>(std::move(ticket))] {
        if (self) deps->openInvite();
    });
}

bool HomeController::inviteDialogNeverPrompt()
{
    try {
        m_deps->hideInviteGuide();
        return true;
    } catch (...) {
        rethrowIfAbandoned();
        log().warning(QStringLiteral("home: could not store invite_member_guide_hidden: ")
                      + QString::fromStdString(describeError(std::current_exception())));
        return false;
    }
}

void HomeController::inviteDialogClosed()
{
    if (const auto closed = std::exchange(m_inviteClosed, nullptr)) closed->fire();
}

void HomeController::onFreeMemberChanged(FreeMemberPhase phase, int durationMinutes)
{
    const bool wasEligible = m_freePhase == FreeMemberPhase::eligible;
    m_freePhase = phase;
    if (phase != FreeMemberPhase::eligible || wasEligible) return;
    const auto deps = m_deps;
    QPointer<HomeController> self(this);
    deps->afterFrame([self, deps, durationMinutes] {
        if (deps->versionDialogVisible()) return;
        if (!self) return;
        if (deps->routeCurrent()) deps->showFreeMemberClaimDialog(durationMinutes);
    });
}

void HomeController::onConnectionChanged(const vpn::VpnConnectionState& state)
{
    const auto* refused = state.as<vpn::VpnConnectionState::PermissionError>();
    if (!refused) return;
    const auto deps = m_deps;
    QPointer<HomeController> self(this);
    const qint64 code = refused->code;
    const QString message = refused->message;
    deps->afterFrame([self, deps, code, message] {
        if (self) deps->showPermissionDialog(code, message, vipGroupForPermissionCode(code));
    });
}

void HomeController::upgradeFromPermissionDialog(std::optional<int> group)
{
    m_deps->clearOverride();
    m_deps->pushVip(group);
}

widgets::ActionGate::Ticket HomeController::enterUserSyncRetry()
{
    return m_retryGate.enter(m_deps->clock ? *m_deps->clock : Clock::system());
}

QCoro::Task<> HomeController::handleUserSyncRetry(widgets::ActionGate::Ticket ticket)
{
    if (!ticket) co_return;
    QPointer<HomeController> self(this);
    const auto deps = m_deps;
    std::exception_ptr failure;
    try {
        co_await deps->refreshUser();
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    ticket.release();
    if (failure) log().error(QStringLiteral("home: user refresh failed"), describeError(failure));
}

} // namespace tavrel::home
