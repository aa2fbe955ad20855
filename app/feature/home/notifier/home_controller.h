#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/time/clock.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "app/core/widgets/action_gate.h"

namespace tavrel::home {

/// The free-membership state as the home page's prompts see it.
enum class FreeMemberPhase {
    /// Initial, not eligible, claimed or failed: nothing for the page to wait for.
    other,
    /// The status is being asked for.
    checking,
    /// The user may claim; the claim dialog is due.
    eligible,
    /// A claim is running.
    claiming,
};

/// The invitation guide stays hidden for good once this is true.
inline constexpr auto kInviteMemberGuideHiddenKey = "invite_member_guide_hidden";
/// The pause before the version check of the start-up sequence.
inline constexpr Millis kVersionCheckDelay{1000};
/// The pause before the invitation guide is considered.
inline constexpr Millis kInviteGuideDelay{1800};

/// What a tap on the connect button does for one connection state.
struct ToggleStep {
    enum class Action {
        /// Busy: the tap is ignored.
        none,
        /// Connected: stop.
        disconnect,
        /// Idle or failed: connect in the stored mode (automatic, chosen region, or ask for one).
        connect,
    };
    /// A failed state is cleared first so the engine's own state shows again.
    bool clearOverride = false;
    Action action = Action::none;
    bool operator==(const ToggleStep&) const = default;
};

/// Everything the home page's logic touches, handed in so tests drive it with fakes.
struct HomeDeps {
    Clock* clock = nullptr;
    /// Runs `fn` on the loop turn after the window's next frame.
    std::function<void(std::function<void()>)> afterFrame;
    /// Runs `fn` on the next turn of the event loop.
    std::function<void(std::function<void()>)> nextTurn;
    /// The page's route is the top one and no dialog lies over it.
    std::function<bool()> routeCurrent;
    /// The main screen's drawer is open.
    std::function<bool()> drawerOpen;

    /// Automatic node selection.
    std::function<bool()> isAutoMode;
    /// A region is chosen.
    std::function<bool()> hasSelectedRegion;
    /// The connection notifier's commands; started, not awaited.
    std::function<void()> clearOverride;
    std::function<void()> connect;
    std::function<void()> connectAuto;
    std::function<void()> disconnect;
    /// An information toast.
    std::function<void(QString)> showInfo;

    /// Starts loading the region list.
    std::function<void()> loadRegions;
    /// Returns the connection configuration to its initial state.
    std::function<void()> resetConnectionConfig;
    /// The silent version check; completes once an update dialog it showed has closed.
    std::function<QCoro::Task<>()> silentCheckForUpdate;
    /// The version-update dialog is open.
    std::function<bool()> versionDialogVisible;
    /// Asks the service whether a free membership can be claimed.
    std::function<QCoro::Task<>()> checkFreeMemberStatus;
    std::function<FreeMemberPhase()> freeMemberPhase;

    /// Reads `invite_member_guide_hidden` (absent: false).
    std::function<QCoro::Task<bool>()> inviteGuideHidden;
    /// Stores `invite_member_guide_hidden` = true.
    std::function<void()> hideInviteGuide;
    /// Opens the invitation dialog; the page reports its actions and its closing back.
    std::function<void()> openInviteDialog;
    /// Opens the invitation campaign.
    std::function<void()> openInvite;

    /// Opens the free-membership claim dialog.
    std::function<void(int minutes)> showFreeMemberClaimDialog;
    /// Opens the membership-required dialog; `group` is what "立即开通" opens.
    std::function<void(qint64 code, QString message, std::optional<int> group)> showPermissionDialog;
    /// Opens the membership page, on one group or on none.
    std::function<void(std::optional<int> group)> pushVip;

    /// Loads the signed-in user's record again.
    std::function<QCoro::Task<>()> refreshUser;
};

/// The home page's behaviour: the connect-button tap, the start-up checks with the
/// invitation guide, the deferred claim and membership-required dialogs, and the user-sync
/// retry. It lives exactly as long as the page: a guard on it is the page's "still mounted".
class HomeController : public QObject {
    Q_OBJECT
public:
    explicit HomeController(HomeDeps deps, QObject* parent = nullptr);
    ~HomeController() override;

    /// What a tap does in state `state`.
    static ToggleStep toggleStep(const vpn::VpnConnectionState& state);
    /// The connect-button tap for the state of the build that made the button.
    void handleToggle(const vpn::VpnConnectionState& state);

    /// The start-up sequence: regions, configuration reset, version check, free-membership
    /// check, then (not awaited) the invitation guide. Ends early once the page is gone or
    /// the version-update dialog is up.
    QCoro::Task<> runHomeStartupChecks();
    /// Waits 1 s, then runs the silent version check; swallows every error.
    QCoro::Task<> checkVersionUpdate();
    /// Offers the invitation guide after 1800 ms when nothing covers the page and the user
    /// has not turned it off; swallows every error.
    QCoro::Task<> maybeShowInviteMemberGuide();

    /// The invitation dialog's "invite": the campaign opens on the next loop turn.
    void inviteDialogInvite();
    /// The invitation dialog's "never prompt": the guide stays hidden from now on. False when
    /// the wish could not be stored (logged); the dialog then stays open.
    bool inviteDialogNeverPrompt();
    /// The invitation dialog closed.
    void inviteDialogClosed();
    /// Whether the invitation dialog is open (and the guide waits for it).
    bool inviteDialogOpen() const { return bool(m_inviteClosed); }

    /// Sets the free-membership phase the page found when it was built (no dialog for it).
    void setInitialFreeMemberPhase(FreeMemberPhase phase) { m_freePhase = phase; }
    /// A change of the free-membership state: a change into `eligible` offers the claim
    /// dialog after the next frame.
    void onFreeMemberChanged(FreeMemberPhase phase, int durationMinutes);

    /// A change of the connection state: a membership refusal opens its dialog after the next frame.
    void onConnectionChanged(const vpn::VpnConnectionState& state);
    /// The membership-required dialog's "立即开通".
    void upgradeFromPermissionDialog(std::optional<int> group);

    /// A ticket for the user-sync banner's "重试" when a click now may start one: none while one
    /// runs or for a further click of the gesture of the last.
    widgets::ActionGate::Ticket enterUserSyncRetry();
    /// Refreshes the user's record while `ticket` holds the retry; nothing without one.
    QCoro::Task<> handleUserSyncRetry(widgets::ActionGate::Ticket ticket);
    bool userSyncRetrying() const { return m_retryGate.running(); }

signals:
    /// The user-sync retry started or ended.
    void userSyncRetryingChanged();

private:
    static QCoro::Task<> startupSequence(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps);
    static QCoro::Task<> versionCheck(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps);
    static QCoro::Task<> inviteGuide(QPointer<HomeController> self, std::shared_ptr<const HomeDeps> deps);
    static bool guideBlocked(const HomeDeps& deps);

    std::shared_ptr<const HomeDeps> m_deps;
    FreeMemberPhase m_freePhase = FreeMemberPhase::other;
    std::shared_ptr<Latch> m_inviteClosed;
    widgets::ActionGate m_retryGate{[this] { emit userSyncRetryingChanged(); }};
    /// The invitation dialog's invite opens one invitation page per gesture.
    widgets::ActionGate m_inviteGate;
};

} // namespace tavrel::home
