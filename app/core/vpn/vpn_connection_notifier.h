#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/time/clock.h"
#include "app/core/vpn/desktop_tun_service.h"
#include "app/core/vpn/vpn_connect_reports.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "app/core/vpn/vpn_node_source.h"
#include "app/core/vpn/vpn_runtime_config.h"
#include "engine/connection/connection_status.h"

namespace tavrel::vpn {

/// Where the notifier stands with the engine run it drives: the TUN call in flight, whether the
/// engine's session is open and which reports wait. One value, so these cannot contradict.
namespace phase {
/// No TUN call in flight and no session open.
struct Idle { };
/// The engine reported connected and has not stopped since.
struct Session { };
/// The engine connected while the TUN start ran; its start report waits for the start's end,
/// whose transport switch would cancel it.
struct OpenedDuringStart {
    std::optional<QString> nodeId;
    bool operator==(const OpenedDuringStart&) const = default;
};
/// The TUN start runs.
struct Starting {
    std::optional<OpenedDuringStart> opened;
};
/// The TUN stop runs; a session that ends meanwhile has its stop report wait for the stop's end.
struct Stopping {
    enum class SessionAt { none, open, ended };
    SessionAt session = SessionAt::none;
};
} // namespace phase
using ConnectionPhase = std::variant<phase::Idle, phase::Session, phase::Starting, phase::Stopping>;

/// Drives one connection attempt from the choice of nodes to a running engine, then follows
/// the engine's connection status. Lives as long as the program.
class VpnConnectionNotifier final : public di::Notifier<VpnConnectionState> {
public:
    explicit VpnConnectionNotifier(di::Container& container);

    /// Connects in the current mode; nothing while busy.
    QCoro::Task<> connect();
    /// Connects with automatic nodes; nothing while busy.
    QCoro::Task<> connectAuto();
    /// Stops the engine when connected or connecting.
    QCoro::Task<> disconnect();
    /// Disconnects when needed, waits for the engine, and connects again in the stored mode.
    QCoro::Task<> switchConnection();
    /// Stops the engine before the program exits and sends the session's stop report (and
    /// waits for the reports still out); the state is left alone.
    QCoro::Task<> shutdownDesktopTun();
    /// Drops the override and shows the state derived from the engine.
    void _clearOverride();

    /// The user's text for an engine or connection failure text.
    static QString _mapConnectFailureMessage(const std::optional<QString>& text);
    /// The locally made "自动选择" region.
    static node::Region automaticRegion();
    /// The automatic region with a stored country name.
    static node::Region storedNameRegion(const QString& countryName);

    const std::optional<VpnConnectionState>& overrideState() const { return m_override; }
    bool runtimeReady() const { return m_runtimeReady; }
    const std::optional<node::Region>& lastRegion() const { return m_lastRegion; }
    const std::optional<QString>& lastNodeId() const { return m_lastNodeId; }

    /// The service's reports of this notifier's sessions.
    VpnConnectReports& reports() const { return *m_reports; }
    /// The phase of the engine run; tests read it to see nothing stays in flight.
    const ConnectionPhase& phase() const { return m_phase; }

    /// Polls while waiting for the engine to stop.
    static constexpr int kDisconnectChecks = 50;
    static constexpr Millis kDisconnectCheckInterval{100};
    /// While connected the helper's port is probed this often; a closed port is probed once
    /// more after the recheck delay before the helper counts as gone.
    static constexpr Millis kHelperWatchInterval{2000};
    static constexpr Millis kHelperRecheckDelay{1000};
    /// How long a stop waits for a start report still out, which goes through the engine's
    /// proxy and would be cut off by the stop.
    static constexpr Millis kStartReportWait{3000};
    /// How long the delay test after connecting waits for the engine's first group list.
    static constexpr Millis kDelayTestGroupsWait{10000};
    /// The error shown when the helper went away under a running connection.
    static QString helperLostMessage() { return QStringLiteral("连接服务已停止运行，连接已断开，请重新连接"); }

private:
    void _setOverride(VpnConnectionState state);
    VpnConnectionState _deriveFromPlugin() const;
    VpnConnectionState _statusToState(const AsyncValue<engine::ConnectionStatus>& status) const;
    void _handlePluginUpdate(const AsyncValue<engine::ConnectionStatus>& next);
    void _restoreConnectionState();
    QCoro::Task<> _manualConnect(node::Region region, QString lineId);
    QCoro::Task<> _afterNodes(bool automatic, node::Region region, QString lineId, VpnNodeSource::Loaded loaded);
    QCoro::Task<> _fetchConfigsAndConnect(std::vector<node::NodeDetail> nodes, QString prefix, node::Region region);
    QCoro::Task<bool> _buildConfigAndConnect(std::vector<NodePair> pairs, QString prefix);
    QCoro::Task<> _connectInMode();
    /// Refuses an attempt, before anything is sent, while the data folder cannot be written:
    /// the attempt would fail half-way at its first file. True when it refused.
    bool _refuseWithoutDataFolder();
    QCoro::Task<> _connectAutoNow();
    QCoro::Task<bool> _stopBeforeAttempt();
    QCoro::Task<> _disconnectDesktopRuntime();
    QCoro::Task<> _waitUntilDisconnected();
    bool _sessionOpen() const;
    void _followEngine(const QString& reason);
    void _reportStartConnect(const std::optional<QString>& nodeId);
    void _reportStopConnect();
    void _endSessionForQuit();
    QCoro::Task<> _letStartReportsLand();
    void _watchHelper();
    QCoro::Task<> _checkHelper();
    QCoro::Task<> _helperLost();
    void _testDelay();
    void _runDelayTest(std::optional<QString> tag);
    void _resetBusinessHttpTransport(const QString& reason, bool useLocalProxy);
    std::shared_ptr<DesktopTunService> _desktopTun();
    AsyncValue<engine::ConnectionStatus> _engineStatus() const;
    bool _engineConnectedOrConnecting() const;

    QPointer<di::Container> m_container;
    Clock* m_clock;
    std::optional<VpnConnectionState> m_override;
    std::vector<node::ConnectionConfig> m_currentConfigs;
    std::optional<node::Region> m_lastRegion;
    std::optional<QString> m_lastNodeId;
    bool m_runtimeReady = false;
    std::shared_ptr<DesktopTunService> m_desktopTunService;
    AsyncValue<engine::ConnectionStatus> m_lastStatus;
    ConnectionPhase m_phase = phase::Idle{};
    /// The transport last handed to the API client: the local proxy only while the engine runs.
    bool m_transportLocal = false;
    di::Subscription m_statusSubscription;
    std::shared_ptr<VpnConnectReports> m_reports;
    /// The next probe of the helper's port, while a session is open.
    std::unique_ptr<TimerHandle> m_helperWatch;
    bool m_helperChecking = false;
    /// The delay test after connecting, waiting for the engine's first group list.
    bool m_delayTestPending = false;
    di::Subscription m_delayTestGroups;
    std::unique_ptr<TimerHandle> m_delayTestTimer;
};

/// Kept for the whole run.
extern const di::NotifierProvider<VpnConnectionNotifier> vpnConnectionNotifierProvider;
/// True exactly while the connection state is `connected`.
extern const di::Provider<bool> isVpnConnectedProvider;

/// The desktop TUN service the notifier makes on first use (tests give their own).
extern const di::Provider<std::shared_ptr<DesktopTunService>> vpnDesktopTunServiceProvider;
/// Switches the API client between direct transport (false) and the engine's local proxy (true).
extern const di::Provider<std::function<void(bool)>> vpnTransportSwitchProvider;
/// The clock of the notifier's waits and of "now".
/// The API host in use, for the route-policy log line.
extern const di::Provider<QString> vpnApiHostProvider;

} // namespace tavrel::vpn
