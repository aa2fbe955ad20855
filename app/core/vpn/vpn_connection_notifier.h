#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/time/clock.h"
#include "app/core/session/sign_out.h"
#include "app/core/vpn/vpn_connect_attempt.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "app/core/vpn/vpn_engine_session.h"
#include "app/core/vpn/vpn_node_source.h"
#include "engine/connection/connection_status.h"

namespace tavrel::vpn {

/// The client's own view of the VPN connection. It turns what a connect attempt and the
/// engine session report into one state: while an attempt runs it shows the attempt's own
/// state (the override), otherwise the state derived from the engine's status. Lives as long as
/// the program.
class VpnConnectionNotifier final : public di::Notifier<VpnConnectionState> {
public:
    explicit VpnConnectionNotifier(di::Container& container);

    /// Connects in the current mode; nothing while busy or while the signed-in session ends.
    QCoro::Task<> connect();
    /// Connects with automatic nodes; nothing while busy or while the signed-in session ends.
    QCoro::Task<> connectAuto();
    /// Stops the engine when connected or connecting.
    QCoro::Task<> disconnect();
    /// Disconnects when needed, waits for the engine, and connects again in the stored mode;
    /// nothing while busy or while the signed-in session ends.
    QCoro::Task<> switchConnection();
    /// The signed-in session ends: a connection running or starting stops as a disconnect does
    /// (a stop already under way is waited for), and the reports still out, its stop report
    /// among them, are answered before this returns, while the account's token still signs
    /// them. The state is left to what the stop shows; the answer says whether the helper
    /// confirmed the tunnel's stop.
    QCoro::Task<auth::TunnelAtSessionEnd> endWithSession();
    /// Stops the engine before the program exits and sends the session's stop report (and
    /// waits for the reports still out); the state is left alone.
    QCoro::Task<> shutdownDesktopTun();
    /// Drops the override and shows the state derived from the engine (the home page and the
    /// membership dialog, after an error has been seen).
    void clearOverride();
    /// The signed-in account changed (sign-out, an expired sign-in, another account): a
    /// failure of its connection (an attempt that failed, a connection that dropped) is not the
    /// next account's, so the state shows no failure until the next attempt or engine report.
    /// A connection still running, and an engine that cannot run at all, stay as they are.
    void endSession();

    /// The locally made "自动选择" region.
    static node::Region automaticRegion();
    /// The automatic region with a stored country name.
    static node::Region storedNameRegion(const QString& countryName);

    bool runtimeReady() const { return m_session->runtimeReady(); }
    /// Whether a tunnel of ours may still be up at the helper: a stop (a disconnect, the end of
    /// the session) that the helper did not confirm. It clears once the helper, asked again in
    /// the background, confirms the tunnel gone.
    bool tunnelMayBeLeft() const { return m_session->tunnelMayBeLeft(); }
    const std::optional<node::Region>& lastRegion() const { return m_lastRegion; }
    const std::optional<QString>& lastNodeId() const { return m_lastNodeId; }

    /// The service's reports of this notifier's sessions.
    VpnConnectReports& reports() const { return m_session->reports(); }
    /// The phase of the engine run; tests read it to see nothing stays in flight.
    const ConnectionPhase& phase() const { return m_session->phase(); }

    /// Polls while waiting for the engine to stop.
    static constexpr int kDisconnectChecks = 50;
    static constexpr Millis kDisconnectCheckInterval{100};
    static constexpr Millis kHelperWatchInterval = VpnEngineSession::kHelperWatchInterval;
    static constexpr Millis kHelperRecheckDelay = VpnEngineSession::kHelperRecheckDelay;
    static constexpr Millis kHelperAnswerInterval = VpnEngineSession::kHelperAnswerInterval;

private:
    void _setOverride(VpnConnectionState state);
    VpnConnectionState _deriveFromPlugin() const;
    VpnConnectionState _statusToState(const AsyncValue<engine::ConnectionStatus>& status) const;
    void _handlePluginUpdate(const AsyncValue<engine::ConnectionStatus>& next);
    void _restoreConnectionState();
    QCoro::Task<> _connectInMode();
    /// Refuses an attempt, before anything is sent, while the data folder cannot be written:
    /// the attempt would fail half-way at its first file. True when it refused.
    bool _refuseWithoutDataFolder();
    /// Whether the signed-in session is ending: every command that would connect is dropped.
    bool _sessionEnding() const;
    QCoro::Task<> _connectAutoNow();
    QCoro::Task<> _manualConnect(node::Region region, QString lineId);
    QCoro::Task<> _runAttempt(VpnConnectAttempt::Request request);
    QCoro::Task<bool> _stopBeforeAttempt();
    /// `contactHelper` false: the engine stops without asking the helper (one that does not
    /// answer is handed nothing more).
    QCoro::Task<> _disconnectDesktopRuntime(bool contactHelper = true);
    QCoro::Task<> _waitUntilDisconnected();
    /// The engine's part of endWithSession: the stop (when `running`) and the wait for it.
    QCoro::Task<> _stopForSessionEnd(bool running);
    /// A stop report of the ending session that did not get through stays for the next start,
    /// in the ending's record and signed by its token, and not in this run's connection id,
    /// where the next account's client would send it unsigned or as its own.
    QCoro::Task<> _keepOwedStopReport();
    QCoro::Task<> _helperLost(failure::Dropped reason);
    /// The TUN service's word on a tunnel left at the helper changed.
    void _tunnelLeftChanged(bool mayBeLeft);
    bool _engineConnectedOrConnecting() const;

    QPointer<di::Container> m_container;
    Clock* m_clock;
    std::optional<VpnConnectionState> m_override;
    std::vector<node::ConnectionConfig> m_currentConfigs;
    std::optional<node::Region> m_lastRegion;
    std::optional<QString> m_lastNodeId;
    /// The engine's last stop carried a failure of a session that has ended since: not shown.
    bool m_endedSessionFailure = false;
    /// The engine's side; a child, so it goes with the notifier.
    VpnEngineSession* m_session;
    di::Subscription m_statusSubscription;
    di::Subscription m_accountSubscription;
};

/// Kept for the whole run.
extern const di::NotifierProvider<VpnConnectionNotifier> vpnConnectionNotifierProvider;
/// True exactly while the connection state is `connected`.
extern const di::Provider<bool> isVpnConnectedProvider;

} // namespace tavrel::vpn
