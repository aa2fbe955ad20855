#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"
#include "app/core/vpn/desktop_tun_models.h"
#include "app/core/vpn/desktop_tun_process_runner.h"
#include "app/core/vpn/desktop_tun_service.h"
#include "app/core/vpn/desktop_tun_command_output.h"
#include "host/tun_helper/helper_protocol.h"
#include "vespral.h"

namespace tavrel::vpn {

/// Calls a method on the desktop_tun channel and gives the host's reply.
using DesktopTunChannelCall = std::function<QCoro::Task<vespral::MethodReply>(QString method, QVariant arguments)>;

/// The channel on `messenger`, or on the running engine's messenger when it is null.
DesktopTunChannelCall desktopTunChannelOn(QPointer<vespral::BinaryMessenger> messenger);

/// The operating-system facilities the adapter works through; tests replace them.
struct DesktopTunAdapterEnvironment {
    /// The directory of the running program's executable (resolved).
    QString executableDirectory;
    /// The Windows system folder (GetSystemDirectoryW), where route, netstat and tasklist are
    /// started from by full path; empty where there is none, and then they are not started.
    QString systemDirectory;
    /// Child processes, decoded in the system's code page, with their time limits.
    DesktopTunProcessRunner processRunner;
    /// The desktop_tun channel to the host.
    DesktopTunChannelCall invokeChannel;
    /// The full path of a process's executable, when it can be read.
    std::function<std::optional<QString>(qint64 pid)> processImagePath;
    /// The process listening on an IPv4 TCP port, from the system's tables (Linux).
    std::function<std::optional<qint64>(int port)> listenerProcess;
    /// Whether the system's tables show a listener on an IPv4 TCP port, whoever owns it
    /// (Linux); not given, or false, where they cannot be read.
    std::function<bool(int port)> portListens;
    /// Whether a process runs with the rights the helper is installed with (root; Windows: an
    /// elevated token or the system account); nothing when that cannot be read.
    std::function<std::optional<bool>(qint64 pid)> processRunsWithHelperRights;
    /// A system text such as /proc/net/route, when it can be read.
    std::function<std::optional<QString>(QString path)> readSystemText;
    /// Calls `ended` once when the process ends; nothing when it cannot be watched here.
    /// Destroying the result ends the watch.
    std::function<std::unique_ptr<QObject>(qint64 pid, std::function<void()> ended)> watchProcessEnd;
    /// Time limits and delays.
    Clock* clock = &Clock::system();

    /// The real facilities of this machine, timed on `clock`.
    static DesktopTunAdapterEnvironment system(Clock& clock = Clock::system());
};

/// The platform this build's adapter is made for.
DesktopTunPlatform currentDesktopTunPlatform();

/// The platform work of the desktop TUN service: the token file, the helper file, the host's
/// start over the channel, the port probe, the routing table and the port's owner.
class DesktopTunPlatformAdapter : public std::enable_shared_from_this<DesktopTunPlatformAdapter> {
public:
    explicit DesktopTunPlatformAdapter(
        QString workingDirectory, DesktopTunPlatform platform = currentDesktopTunPlatform(),
        DesktopTunAdapterEnvironment environment = DesktopTunAdapterEnvironment::system());

    /// Prepares the token file and inspects the helper image.
    QCoro::Task<DesktopTunHelperInspection> inspectHelper();
    /// Asks the host to start the helper (macOS: runs its installation with approval).
    QCoro::Task<DesktopTunHelperLaunchResult> launchHelper();
    /// Whether anybody listens on 127.0.0.1:`port`: it takes a connection within 300 ms, or,
    /// when the connection is neither taken nor refused by then, the system's tables show a
    /// listener (a frozen helper whose queue is full takes no connection, but still listens).
    QCoro::Task<bool> isPortOpen(int port);
    /// The IPv4 routing table as text, or nothing.
    QCoro::Task<std::optional<QString>> readRouteTable();
    /// Who listens on `port`.
    QCoro::Task<DesktopTunPortOwner> inspectPortOwner(int port);
    /// Nothing: no helper log is read.
    QCoro::Task<std::optional<QString>> readHelperLogTail();
    /// Asks the helper on 127.0.0.1:`port` whether it holds a tunnel for this client's token
    /// and stops it (one an earlier run left, or one a stop of this run's left unconfirmed).
    /// The caller has verified the listener as the helper: the token goes there.
    /// The token is the file's, else the one this run knew. With neither a token file nor a
    /// token known no tunnel of ours can be up (none); a token file that is empty or cannot be
    /// read, with no token known, leaves the helper unasked (failed). Nothing is sent then.
    QCoro::Task<HelperTunnelStop> stopHelperTunnel(int port);
    /// Asks the helper on 127.0.0.1:`port` (verified by the caller) whether it holds a tunnel
    /// for this client's token; nothing when it does not answer within helperExchangeLimit, or
    /// cannot be asked (the token as for stopHelperTunnel: down without one, else nothing).
    QCoro::Task<std::optional<HelperTunnelState>> askHelperTunnel(int port);
    /// Asks the helper on 127.0.0.1:`port` (verified by the caller) to stop the tunnel of this
    /// client's token, without asking first whether one is up: a stop that waits behind a start
    /// still in the helper's queue is carried out after it. Stopped when the helper confirms,
    /// failed when it does not within helperExchangeLimit (the token as for stopHelperTunnel).
    QCoro::Task<HelperTunnelStop> releaseHelperTunnel(int port);
    /// How long one exchange with the helper may take, connection included.
    static constexpr Millis helperExchangeLimit{3000};
    /// How long the stop at an end that bypasses the quit sequence may take in all.
    static constexpr Millis abruptEndStopLimit{3000};
    /// Calls `ended` once when the process last verified as the helper ends; nothing when no
    /// owner is verified now or its process cannot be watched.
    std::unique_ptr<QObject> watchVerifiedHelperEnd(std::function<void()> ended);

    /// The operations the service takes, bound to this adapter.
    DesktopTunOperations operations();

    DesktopTunPlatform platform() const { return m_platform; }
    const QString& workingDirectory() const { return m_workingDirectory; }
    const QString& executableDirectory() const { return m_environment.executableDirectory; }
    /// The token file's path.
    QString tokenPath() const;
    /// Where the helper executable must be.
    QString helperPath() const;

    /// How long the macOS administrator approval may take.
    static constexpr Millis macosApprovalTimeout{120000};
    /// The limit of every command the adapter runs.
    static constexpr Millis commandTimeLimit{2000};

    // Steps, public for their tests.
    /// Nothing on success, or the message to show.
    std::optional<QString> _ensureAuthToken();
    std::optional<QString> _findHelper() const;
    QString _joinDesktopTunPath(const QString& folder, const QString& name) const;
    bool _probeSucceeded(const QString& command, const DesktopTunProcessResult& result) const;
    DesktopTunPortOwner _unknownOwner(const QString& reason) const;
    /// The full path of a Windows command in the system folder (C:\Windows\System32\netstat.exe).
    /// A bare name would be looked up in the program's and the current folder first.
    std::optional<QString> _windowsSystemCommand(const QString& name) const;

private:
    /// The helper's token: the file's, else the one this run knew; empty when there is no
    /// token file and none was known; nothing when the file is empty or unreadable and none
    /// was known (the helper cannot be asked, and what it holds is not known).
    std::optional<QByteArray> _helperToken();
    DesktopTunHelperInspection _inspectWindowsHelper(const QString& file);
    DesktopTunHelperInspection _inspectLinuxHelper(const QString& file);
    DesktopTunHelperInspection _inspectMacosHelper(const QString& file);
    QCoro::Task<DesktopTunHelperLaunchResult> _launchWindowsHelper();
    QCoro::Task<DesktopTunHelperLaunchResult> _launchMacosHelper();
    QCoro::Task<DesktopTunPortOwner> _isWindowsHelperPortOwner(int port);
    QCoro::Task<DesktopTunPortOwner> _isMacosHelperPortOwner(int port);
    DesktopTunPortOwner _isLinuxHelperPortOwner(int port);
    /// The owner's full executable path must be the helper's, and it must run with the
    /// helper's rights (_verifyHelperProcess).
    DesktopTunPortOwner _verifyImagePath(qint64 pid);
    /// An owner at the helper's path: it must run with the helper's rights and, once this
    /// client has started the helper, be the process that start made.
    DesktopTunPortOwner _verifyHelperProcess(qint64 pid, std::optional<bool> helperRights);
    /// Only the owner the next verification finds after a start of ours is taken as that start.
    void _helperStarted();

    DesktopTunPlatform m_platform;
    QString m_workingDirectory;
    DesktopTunAdapterEnvironment m_environment;
    /// The helper process this client started, once a verification has found it.
    std::optional<qint64> m_startedHelper;
    /// The token this run last read or wrote: a tunnel started under it is asked for with it,
    /// and it is written back, even when its file was emptied or removed since.
    QByteArray m_knownToken;
    /// The process the last owner inspection verified as the helper.
    std::optional<qint64> m_verifiedOwner;
    /// A start of ours is waiting for its first verified owner.
    bool m_awaitingStartedHelper = false;
    /// The step that stops our tunnel at the helper when the process ends bypassing its quit
    /// sequence (Linux).
    std::shared_ptr<void> m_abruptEndStop;
};

/// A DesktopTunService for the platform of this build over `adapter`, with the system timer.
std::shared_ptr<DesktopTunService> makeDesktopTunService(std::shared_ptr<DesktopTunPlatformAdapter> adapter,
                                                         std::shared_ptr<DesktopTunRuntime> runtime,
                                                         Clock& clock = Clock::system());

/// The first `limit` bytes of a file (fewer when it is shorter); a read error is raised.
std::string readDesktopTunFileHead(const QString& path, qint64 limit);
/// The process listening on an IPv4 TCP port of this system (Linux: its socket tables and
/// /proc); nothing when none or when its owner cannot be read.
std::optional<qint64> linuxSystemListenerProcess(int port);
/// Whether an IPv4 TCP port of this system has a listener, whoever owns it (Linux: its socket
/// tables); false when none, or when they cannot be read.
bool linuxSystemPortListens(int port);
/// Calls `ended` once when the process ends (Linux: its pidfd; Windows: its handle); nothing
/// where that cannot be watched.
std::unique_ptr<QObject> watchSystemProcessEnd(qint64 pid, std::function<void()> ended);
using HelperDeadline = std::chrono::steady_clock::time_point;
/// One request line to the helper on the loopback `port` and its answer line (without its line
/// end), blocking, all before `deadline`; nothing when it cannot be had by then. A signal that
/// interrupts a wait does not end the exchange.
std::optional<std::string> exchangeHelperLineNow(int port, const std::string& request, HelperDeadline deadline);
/// Stops, blocking and within `limit`, a tunnel of this client's (the token in `tokenPath`) at
/// the helper on the loopback `port`, verified first as before a start (its process's image is
/// `helperPath`, and it runs with the helper's rights). Uses no event loop, no Qt object and
/// nothing of the application: it is the step of an end that bypasses the quit sequence.
HelperTunnelStop stopHelperTunnelNow(const std::string& helperPath, const std::string& tokenPath, int port,
                                     Millis limit);

// Pure functions of the Windows operations (the image check, tun_helper::isWindowsX64Pe, is
// shared with the host).

/// The host's reply to "startTunnelHelper".
DesktopTunHelperLaunchResult parseWindowsHelperLaunchResult(const QVariant& reply);

} // namespace tavrel::vpn
