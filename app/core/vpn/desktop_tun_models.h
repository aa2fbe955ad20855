#pragma once

#include <QString>
#include <optional>

namespace tavrel::vpn {

/// Which operating system's helper operations the adapter uses.
enum class DesktopTunPlatform {
    /// Mach-O helper, osascript approval, netstat and ps.
    macos,
    /// PE helper started by the host, route/netstat/tasklist.
    windows,
    /// ELF helper started by the host, the routing table and the listener's owner from /proc.
    linuxDesktop,
};

/// Why the desktop TUN service failed.
enum class DesktopTunFailureCode {
    /// The helper executable is missing.
    helperMissing,
    /// The helper is not a usable image, or its token file could not be prepared.
    helperIncompatible,
    /// Another VPN holds the split default routes.
    routeConflict,
    /// The user declined the administrator prompt.
    authorizationCancelled,
    /// The host could not start the helper.
    helperLaunchFailed,
    /// The helper's port did not open in time.
    helperTimeout,
    /// Another program listens on the helper's port.
    portOccupied,
    /// The owner of the helper's port could not be established.
    helperVerificationFailed,
    /// The engine did not start.
    coreStartFailed,
    /// The engine did not stop.
    coreStopFailed,
    /// The helper did not answer within its limit (it confirmed no stop of the tunnel).
    helperUnresponsive,
};
QString desktopTunFailureCodeName(DesktopTunFailureCode code);

/// What the failure codes do not tell: the macOS helper inspection's findings, a helper that
/// must be started from the installed application, a data folder that cannot be written (a
/// connect refused before anything ran), and a failed result without a code.
enum class DesktopTunFinding {
    helperUnreadable,
    helperInvalidFormat,
    helperArchitectureMismatch,
    installRequired,
    dataFolderUnwritable,
    /// The engine's start failed, and the helper did not confirm the stop of a tunnel the start
    /// may have left: it may still be up.
    startStopUnconfirmed,
    unknown,
};
QString desktopTunFindingName(DesktopTunFinding finding);

/// The outcome of a desktop TUN operation; no failure code means success.
struct DesktopTunOperationResult {
    std::optional<DesktopTunFailureCode> failureCode;
    std::optional<QString> message;
    /// What the user hears of a failure when it is more precise than the code (the macOS
    /// helper inspection's findings).
    std::optional<DesktopTunFinding> finding = std::nullopt;

    bool ok() const { return !failureCode; }
    static DesktopTunOperationResult success() { return {}; }
    static DesktopTunOperationResult failure(DesktopTunFailureCode code, QString message)
    {
        return {code, std::move(message), std::nullopt};
    }
    bool operator==(const DesktopTunOperationResult&) const = default;
};

enum class DesktopTunHelperInspectionStatus {
    /// The helper exists and is the right kind of image.
    ready,
    /// There is no helper file.
    missing,
    /// The helper cannot be used here.
    incompatible,
};
QString desktopTunHelperInspectionStatusName(DesktopTunHelperInspectionStatus status);

/// What the helper inspection found.
struct DesktopTunHelperInspection {
    DesktopTunHelperInspectionStatus status = DesktopTunHelperInspectionStatus::missing;
    std::optional<QString> message;
    /// The finding as the user hears of it, when it is more precise than the status.
    std::optional<DesktopTunFinding> finding = std::nullopt;
    bool operator==(const DesktopTunHelperInspection&) const = default;
};

enum class DesktopTunHelperLaunchStatus {
    /// The helper was started.
    started,
    /// The helper already listened.
    alreadyRunning,
    /// There is no helper to start.
    missing,
    /// The user declined the administrator prompt.
    cancelled,
    /// The start failed.
    failed,
};
QString desktopTunHelperLaunchStatusName(DesktopTunHelperLaunchStatus status);

/// The host's (or the macOS launcher's) answer to a launch.
struct DesktopTunHelperLaunchResult {
    DesktopTunHelperLaunchStatus status = DesktopTunHelperLaunchStatus::failed;
    std::optional<QString> message;
    std::optional<int> errorCode;
    bool operator==(const DesktopTunHelperLaunchResult&) const = default;
};

/// Who listens on the helper's port.
enum class DesktopTunPortOwner {
    /// The helper itself.
    helper,
    /// Another program.
    other,
    /// It could not be established.
    unknown,
};

enum class DesktopTunProcessCompletion {
    /// The process ended by itself.
    exited,
    /// The time limit ran out and the process was ended.
    timedOut,
};
QString desktopTunProcessCompletionName(DesktopTunProcessCompletion completion);

/// What a child process gave.
struct DesktopTunProcessResult {
    DesktopTunProcessCompletion completion = DesktopTunProcessCompletion::exited;
    /// Present only when the process exited.
    std::optional<int> exitCode;
    QString standardOutput;
    QString standardError;
    /// Reading either stream failed.
    bool outputReadFailed = false;
    bool operator==(const DesktopTunProcessResult&) const = default;
};

} // namespace tavrel::vpn
