#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/async/async_value.h"
#include "base/async/latch.h"
#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/core/vpn/desktop_tun_service.h"
#include "app/core/vpn/vpn_connect_reports.h"
#include "app/core/vpn/vpn_connection_failure.h"
#include "engine/connection/connection_status.h"

namespace tavrel::vpn {

/// Where the engine run stands: the TUN call in flight, whether the engine's session is open
/// and which reports wait. One value, so these cannot contradict.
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

/// The engine's side of the connection: starts and stops it through the desktop TUN service,
/// follows its status into a session, reports each session's start and stop to the service,
/// keeps the API client's transport on the engine's proxy only while the engine runs, watches
/// the helper while connected and runs the delay test after connecting. Holds no screen state.
class VpnEngineSession final : public QObject {
    Q_OBJECT
public:
    /// What the session needs of its owner: whether the connection is shown as connected now
    /// (the delay test runs only then), and what to do when the helper went away or can no
    /// longer be verified, and so the connection dropped.
    struct Owner {
        std::function<bool()> connected;
        std::function<QCoro::Task<>(failure::Dropped reason)> helperLost;
        /// The TUN service's word on a tunnel that may be left at the helper changed: false
        /// once a verified helper confirmed it gone.
        std::function<void(bool mayBeLeft)> tunnelLeftChanged;
    };

    VpnEngineSession(di::Container& container, Owner owner, QObject* parent = nullptr);

    /// What a status change did to the session.
    enum class Change { none, started, ended };
    /// The engine's status changed to `next`; a session that starts is recorded with the
    /// country name and node id of the attempt behind it.
    Change engineChanged(const AsyncValue<engine::ConnectionStatus>& next, const std::optional<QString>& countryName,
                         const std::optional<QString>& nodeId);
    /// After the owner has shown the change: the helper watch follows the phase, and a session
    /// that started gets its delay test.
    void afterChange(Change change);

    /// Starts the engine with the configuration file through the TUN service. Nothing when a
    /// stop that came meanwhile took over (its end decides), or once the program's shutdown has
    /// begun (nothing starts then); what the TUN service raised is raised on once the phase is
    /// settled.
    QCoro::Task<std::optional<DesktopTunOperationResult>> start(QString configPath);
    /// Stops the engine (the helper keeps running); a raised failure becomes a stop failure.
    /// `contactHelper` false: the engine stops without asking the helper.
    QCoro::Task<DesktopTunOperationResult> stop(bool contactHelper = true);
    /// Stops the engine before the program exits (a failure is only logged), reports the
    /// session stopped and waits for the reports still out. From its first step no start
    /// begins, and a start already running is let end first, so what it stops is whatever
    /// runs at its end.
    QCoro::Task<> shutdown();

    /// The engine status last seen.
    const AsyncValue<engine::ConnectionStatus>& status() const { return m_lastStatus; }
    /// The engine status now.
    AsyncValue<engine::ConnectionStatus> currentStatus() const;
    const ConnectionPhase& phase() const { return m_phase; }
    VpnConnectReports& reports() const { return *m_reports; }
    /// Whether the engine service has been set up in this run.
    bool runtimeReady() const { return m_runtimeReady; }
    void markRuntimeReady() { m_runtimeReady = true; }
    std::shared_ptr<DesktopTunService> desktopTun();
    /// Whether a tunnel of ours may still be up at the helper, its stop not confirmed.
    bool tunnelMayBeLeft() const { return m_desktopTunService && m_desktopTunService->tunnelMayBeLeft(); }

    /// While connected the helper's end is watched as an event; where its process cannot be
    /// watched, its port and owner are looked at this often instead. After the event, or a look
    /// that finds the port closed, a closed port is probed once more after the recheck delay
    /// before the helper counts as gone.
    static constexpr Millis kHelperWatchInterval{2000};
    /// Where the helper's end is watched as an event, how often the helper is still asked
    /// whether it answers (a stopped process does not end).
    static constexpr Millis kHelperAnswerInterval{10000};
    static constexpr Millis kHelperRecheckDelay{1000};
    /// How long a stop waits for a start report still out, which goes through the engine's
    /// proxy and would be cut off by the stop.
    static constexpr Millis kStartReportWait{3000};
    /// How long the delay test after connecting waits for the engine's first group list.
    static constexpr Millis kDelayTestGroupsWait{10000};

private:
    bool _sessionOpen() const;
    void _followEngine(const QString& reason);
    void _reportStartConnect(const std::optional<QString>& nodeId);
    void _reportStopConnect();
    void _endSessionForQuit();
    QCoro::Task<> _letStartReportsLand();
    void _watchHelper();
    QCoro::Task<> _checkHelper();
    void _testDelay();
    void _runDelayTest(std::optional<QString> tag);
    void _resetBusinessHttpTransport(const QString& reason, bool useLocalProxy);

    QPointer<di::Container> m_container;
    Clock* m_clock;
    Owner m_owner;
    AsyncValue<engine::ConnectionStatus> m_lastStatus;
    ConnectionPhase m_phase = phase::Idle{};
    bool m_runtimeReady = false;
    /// Set once the program's shutdown has begun: no start from then on.
    bool m_shuttingDown = false;
    /// Fired when the start in progress ends; empty while none runs.
    std::shared_ptr<Latch> m_startEnded;
    std::shared_ptr<DesktopTunService> m_desktopTunService;
    /// The transport last handed to the API client: the local proxy only while the engine runs.
    bool m_transportLocal = false;
    std::shared_ptr<VpnConnectReports> m_reports;
    /// The next look at the helper, while a session is open and its end cannot be watched.
    std::unique_ptr<TimerHandle> m_helperWatch;
    /// The watch on the verified helper's end, while a session is open.
    std::unique_ptr<QObject> m_helperEndWatch;
    bool m_helperChecking = false;
    /// The delay test after connecting, waiting for the engine's first group list.
    bool m_delayTestPending = false;
    di::Subscription m_delayTestGroups;
    std::unique_ptr<TimerHandle> m_delayTestTimer;
};

/// The desktop TUN service the session makes on first use (tests give their own).
extern const di::Provider<std::shared_ptr<DesktopTunService>> vpnDesktopTunServiceProvider;
/// Switches the API client between direct transport (false) and the engine's local proxy (true).
extern const di::Provider<std::function<void(bool)>> vpnTransportSwitchProvider;

} // namespace tavrel::vpn
