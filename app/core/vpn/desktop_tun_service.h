#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/time/clock.h"
#include "app/core/vpn/desktop_tun_helper_answer.h"
#include "app/core/vpn/desktop_tun_models.h"
#include "app/core/vpn/vpn_connection_failure.h"
#include "host/tun_helper/helper_protocol.h"

namespace tavrel::vpn {

/// The engine as the TUN service sees it.
class DesktopTunRuntime {
public:
    virtual ~DesktopTunRuntime() = default;
    /// Starts the engine with the configuration file; an error text, or nothing on success.
    virtual QCoro::Task<std::optional<QString>> start(QString configPath) = 0;
    /// Stops the engine; an error text, or nothing on success. The engine may release its TUN
    /// device through the helper's port, sending the helper's token there.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    /// Stops the engine without it contacting the helper: for when nobody vouches for whoever
    /// listens on the helper's port. When that cannot be guaranteed the engine is not stopped
    /// and the error text says so.
    virtual QCoro::Task<std::optional<QString>> stopWithoutHelper() = 0;
};

/// The platform work the service depends on (normally a DesktopTunPlatformAdapter's).
struct DesktopTunOperations {
    std::function<QCoro::Task<DesktopTunHelperInspection>()> inspectHelper;
    std::function<QCoro::Task<std::optional<QString>>()> readRouteTable;
    std::function<QCoro::Task<bool>(int port)> isPortOpen;
    std::function<QCoro::Task<DesktopTunPortOwner>(int port)> inspectPortOwner;
    std::function<QCoro::Task<DesktopTunHelperLaunchResult>()> launchHelper;
    std::function<QCoro::Task<std::optional<QString>>()> readHelperLogTail;
    /// Asks the helper on `port` (verified by the caller) for the tunnel it holds for this
    /// client's token, and stops it; empty where no helper is spoken to (tests' fakes): there
    /// is then nothing to stop.
    std::function<QCoro::Task<HelperTunnelStop>(int port)> stopHelperTunnel;
    /// Asks the helper on `port` (verified by the caller) whether it holds a tunnel for this
    /// client's token; nothing when it does not answer within its limit. Empty where no helper
    /// is spoken to (tests' fakes): the helper then counts as answering.
    std::function<QCoro::Task<std::optional<HelperTunnelState>>(int port)> askHelperTunnel;
    /// Asks the helper on `port` (verified by the caller) to stop the tunnel it holds for this
    /// client's token, whether or not one is up; empty where no helper is spoken to (tests'
    /// fakes): nothing is then released.
    std::function<QCoro::Task<HelperTunnelStop>(int port)> releaseHelperTunnel;
    /// Calls `ended` once when the process last verified as the helper ends; nothing when it
    /// cannot be watched here (or the operation is not given), and the caller then looks from
    /// time to time instead. Destroying what it gives ends the watch.
    std::function<std::unique_ptr<QObject>(std::function<void()> ended)> watchHelperEnd;
};

/// What a look at the helper found: whether its port is open and, if so, whether the listener
/// is verified as the helper (success) or not (portOccupied, helperVerificationFailed), and
/// whether the helper verified answered within its limit (a stopped process keeps its port:
/// the system takes the connection, but nobody answers).
struct DesktopTunHelperCheck {
    bool listening = false;
    DesktopTunOperationResult owner;
    bool answering = true;
    bool ok() const { return listening && owner.ok() && answering; }
};

/// What one look at the helper for a tunnel that may be left there found.
enum class LeftTunnelLook {
    /// The helper, verified, confirmed that it holds no tunnel of ours: none was up, it stopped
    /// the one that was, or it serves another client's token.
    stopped,
    /// The helper, verified, did not confirm within its limit (a stopped process keeps its
    /// port), or its answer was not understood.
    unconfirmed,
    /// Nobody verified as the helper holds its port: nothing was sent.
    noVerifiedHelper,
};

/// The first look at a tunnel that may be left comes this soon after it was left; each look
/// that does not settle it doubles the wait, up to the ceiling.
inline constexpr Millis kLeftTunnelFirstLook{2000};
inline constexpr Millis kLeftTunnelLookCeiling{15000};
/// Looks made in the background before they stop (about an hour at the ceiling); the next
/// connect, disconnect, quit or start still stops the tunnel.
inline constexpr int kLeftTunnelLookLimit = 240;

/// What follows a look at a tunnel that may be left at the helper.
struct LeftTunnelDecision {
    /// Whether the tunnel may still be up at the helper.
    bool mayBeLeft = false;
    /// When to look again; nothing when no more looks are made in the background.
    std::optional<Millis> nextLook;
    bool operator==(const LeftTunnelDecision&) const = default;
};
/// The wait before the next background look, after `looksMade` looks that did not settle the
/// tunnel; nothing once kLeftTunnelLookLimit looks were made.
std::optional<Millis> leftTunnelLookDelay(int looksMade);
/// What follows `look`, the `looksMade`-th look (counted from 1): only a verified helper's
/// confirmation settles the tunnel; silence, an unclear answer and an unverified listener
/// leave it where it was, to be looked at again.
LeftTunnelDecision decideLeftTunnel(LeftTunnelLook look, int looksMade);

/// Makes the persistent TUN helper ready before every engine start and stops the engine on
/// disconnect and quit. Every call inspects and probes anew; the one fact it keeps is whether a
/// tunnel of ours may be up at the helper with no engine running it (a stop the helper did not
/// confirm), which every connect, disconnect and quit then settles first, and which it keeps
/// asking the verified helper to settle in the background until it is.
/// Hold it in a shared_ptr: a call in flight keeps the service alive.
class DesktopTunService : public std::enable_shared_from_this<DesktopTunService> {
public:
    DesktopTunService(DesktopTunPlatform platform, std::shared_ptr<DesktopTunRuntime> runtime,
                      DesktopTunOperations operations, Clock& clock, int helperPort = tun_helper::kControlPort,
                      int maxProbeAttempts = 60, Millis probeInterval = Millis(250));

    /// Inspects the helper, starts it through the host when its port is closed, waits for the
    /// port and verifies who listens on it.
    QCoro::Task<DesktopTunOperationResult> ensureReady();
    /// Makes the helper ready, then starts the engine with the configuration file. An engine
    /// start that fails is followed by a stop at the verified helper, as a disconnect is: the
    /// start's request may still wait there, or have been carried out under an answer the engine
    /// did not take. A failure after which a tunnel may be up (that stop unconfirmed, or a
    /// tunnel left before the start that the helper did not confirm gone) has the finding
    /// startStopUnconfirmed.
    QCoro::Task<DesktopTunOperationResult> connect(QString configPath);
    /// Stops the engine; the helper keeps running. The engine talks to the helper's port only
    /// when its listener was verified as the helper; otherwise it stops locally, an
    /// unverified listener is still reported as the failure, and a tunnel the engine had may be
    /// left (tunnelMayBeLeft: nobody confirmed it gone). The engine's stop succeeds
    /// whatever the helper answered it, so the helper is asked afterwards (also when the engine
    /// had stopped already and a tunnel may be left) and stops a tunnel it still holds: one
    /// that does not confirm fails the stop with helperUnresponsive, and tunnelMayBeLeft()
    /// then holds.
    /// `contactHelper` false: the engine stops locally whoever listens (the helper does not
    /// answer, and is handed nothing more).
    QCoro::Task<DesktopTunOperationResult> disconnect(bool contactHelper = true);
    /// The disconnect made while the application quits; afterwards no background look starts.
    QCoro::Task<DesktopTunOperationResult> shutdown();
    /// Whether a tunnel of ours may be up at the helper with no engine running it: a stop that
    /// no verified helper confirmed (it was silent, or the engine stopped without it). It holds
    /// until a verified helper confirms that the tunnel is gone.
    bool tunnelMayBeLeft() const { return m_tunnel == TunnelAtHelper::mayBeLeft; }
    /// Called with tunnelMayBeLeft() whenever it changes (the one listener: the connection's
    /// engine session).
    void setTunnelLeftListener(std::function<void(bool mayBeLeft)> listener) { m_leftListener = std::move(listener); }
    /// At start: a tunnel that a run ended by force left up at the helper is stopped. The
    /// token goes only to a listener verified as the helper, as for an engine start.
    QCoro::Task<HelperTunnelStop> stopLeftoverTunnel();
    /// Whether the helper still listens on its port, is still the helper and still answers: a
    /// connection attempt to the port, the owner verified as before a start, then the helper
    /// asked for its tunnel's state within its limit.
    QCoro::Task<DesktopTunHelperCheck> checkHelper();
    /// Calls `ended` once when the verified helper's process ends; nothing when that cannot be
    /// watched. Destroying the result ends the watch.
    std::unique_ptr<QObject> watchHelperEnd(std::function<void()> ended);

    DesktopTunPlatform platform() const { return m_platform; }
    int helperPort() const { return m_helperPort; }

private:
    /// Where a tunnel of ours stands at the helper.
    enum class TunnelAtHelper {
        /// None, as far as a verified helper confirmed or nothing was started.
        none,
        /// Started, or being started, by the engine, which stops it.
        engine,
        /// Perhaps up with no engine running it.
        mayBeLeft,
    };
    void _setTunnel(TunnelAtHelper tunnel);
    /// The tunnel may be left: background looks begin.
    void _markLeft();
    void _scheduleLook(std::optional<Millis> delay);
    QCoro::Task<> _lookForLeftTunnel();
    /// Waits for the background look in flight, if any.
    QCoro::Task<> _letLookEnd();
    /// Asks the helper, once verified (here, or already by the caller), to stop a tunnel of ours.
    QCoro::Task<LeftTunnelLook> _stopLeftTunnel(bool ownerVerified);
    /// A connect or disconnect runs: no background look starts. Ending, it lets them go on.
    std::shared_ptr<void> _holdLooks();
    QCoro::Task<DesktopTunOperationResult> _verifyPortOwner();
    QCoro::Task<std::optional<QString>> _readHelperLogTailSafely();
    QCoro::Task<HelperTunnelStop> _releaseAfterFailedStart();
    static bool _isAlreadyStopped(const QString& text);

    DesktopTunPlatform m_platform;
    std::shared_ptr<DesktopTunRuntime> m_runtime;
    DesktopTunOperations m_operations;
    Clock* m_clock;
    int m_helperPort;
    int m_maxProbeAttempts;
    Millis m_probeInterval;
    TunnelAtHelper m_tunnel = TunnelAtHelper::none;
    std::function<void(bool)> m_leftListener;
    /// Background looks made since the tunnel was last left.
    int m_looksMade = 0;
    std::unique_ptr<TimerHandle> m_nextLook;
    /// Fired when the background look in flight ends; empty while none runs.
    std::shared_ptr<Latch> m_lookRunning;
    /// Connects and disconnects in flight.
    int m_holds = 0;
    /// Counts connects and disconnects begun: a connect that a disconnect overtook leaves the
    /// state to it.
    quint64 m_calls = 0;
    bool m_shutDown = false;
};

/// What the user hears of a failed result: its finding when it has one, else its code (the
/// connection-error notice chooses the text).
DesktopTunUserError desktopTunUserError(const DesktopTunOperationResult& result);

} // namespace tavrel::vpn
