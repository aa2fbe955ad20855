#pragma once

// The host's handling of "startTunnelHelper": the ordered checks, the reply and the helper's
// command line. Plain C++ without Qt, so the same code is built natively (and tested with fake
// operations) and by the MinGW cross compiler for the Windows layer.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/tun_helper/helper_protocol.h"

namespace tavrel::host {

// Windows system error codes carried in the reply.
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorPathNotFound = 3;
inline constexpr std::int32_t kErrorBadExeFormat = 193;
inline constexpr std::int32_t kErrorAlreadyExists = 183;
inline constexpr std::int32_t kErrorCancelled = 1223;

/// How a platform spells paths.
enum class PathStyle { windows, posix };

/// The outcome the reply's "status" names.
enum class TunnelHelperStatus {
    /// The helper was started (the user allowed elevation).
    started,
    /// The helper already listens on the control port.
    alreadyRunning,
    /// The helper executable is not beside the program.
    missing,
    /// A check or the start failed.
    failed,
    /// The user declined the elevation prompt.
    cancelled,
};
const char* tunnelHelperStatusName(TunnelHelperStatus status);

/// What the handler answers: status, message ("" for none) and error code (0 for none).
struct TunnelHelperReply {
    TunnelHelperStatus status = TunnelHelperStatus::failed;
    std::string message;
    std::int32_t errorCode = 0;
    bool operator==(const TunnelHelperReply&) const = default;
};

/// One entry of the reply map: text or 32-bit integer.
using ReplyValue = std::variant<std::string, std::int32_t>;
using ReplyMap = std::vector<std::pair<std::string, ReplyValue>>;

/// The reply map: "status" always, "message" when non-empty, "errorCode" when non-zero.
ReplyMap BuildTunnelHelperReply(TunnelHelperStatus status, const std::string& message, std::int32_t errorCode);
ReplyMap BuildTunnelHelperReply(const TunnelHelperReply& reply);

/// The request's "workingDirectory" as the channel delivered it.
struct WorkingDirectoryArgument {
    enum class Kind {
        /// The argument is no map, or the map has no "workingDirectory".
        absent,
        /// The value is not a string.
        notText,
        /// The value is a string; `utf8` holds its bytes.
        text,
    };
    Kind kind = Kind::absent;
    std::string utf8;
};

/// Everything the platform needs to start the helper elevated.
struct HelperLaunch {
    std::u16string helperPath;
    std::u16string workingDirectory;
    std::u16string tokenPath;
    /// The Windows command-line text of the arguments (for ShellExecuteExW).
    std::u16string parameterText;
    /// The same arguments one by one (for exec-style starts).
    std::vector<std::u16string> arguments;
};

/// The result of an elevated start: success, or the system's error code.
struct LaunchOutcome {
    bool ok = false;
    std::int32_t errorCode = 0;
};

/// The operating-system calls the handler makes; one implementation per platform.
class TunnelHelperPlatform {
public:
    virtual ~TunnelHelperPlatform() = default;
    /// Windows or POSIX path rules.
    virtual PathStyle pathStyle() const = 0;
    /// The helper's file name (tun_helper::kWindowsExecutableName on Windows).
    virtual std::u16string helperFileName() const = 0;
    /// The directory of the running program, or empty when it cannot be read.
    virtual std::u16string executableDirectory() = 0;
    /// An existing regular file, symbolic links followed.
    virtual bool isRegularFile(const std::u16string& path) = 0;
    /// A 64-bit x86 executable image.
    virtual bool isX64Executable(const std::u16string& path) = 0;
    /// An existing directory.
    virtual bool isDirectory(const std::u16string& path) = 0;
    /// The process listening on the IPv4 TCP port, or 0 when there is none.
    virtual std::uint32_t findTcpListenerProcess(std::uint16_t port) = 0;
    /// Whether that process runs the executable at `path`.
    virtual bool isProcessImage(std::uint32_t processId, const std::u16string& path) = 0;
    /// Whether that process runs with the rights the helper is installed with (root, or an
    /// elevated token or the system account); false when that cannot be read.
    virtual bool runsWithHelperRights(std::uint32_t processId) = 0;
    /// Starts the helper with administrator rights, without waiting for it.
    virtual LaunchOutcome startElevated(const HelperLaunch& launch) = 0;
    /// Whether startElevated() waits for the launcher to report (POSIX: up to two minutes).
    /// Calls are then handled off the window thread, which keeps drawing meanwhile.
    virtual bool startWaitsForLauncher() const { return false; }

    /// The implementation for this build.
    static TunnelHelperPlatform& current();
};

/// Runs the checks in order and answers with the first failure, or starts the helper.
TunnelHelperReply HandleStartTunnelHelper(const WorkingDirectoryArgument& argument, TunnelHelperPlatform& platform,
                                          std::uint16_t port = tun_helper::kControlPort);

/// UTF-8 to UTF-16; empty for an empty or invalid input (overlong forms, surrogates, > U+10FFFF).
std::u16string Utf8ToWide(std::string_view text);
/// UTF-16 to UTF-8; empty when the text is not valid UTF-16.
std::string WideToUtf8(std::u16string_view text);

/// Windows rules: "C:\x" and "C:/x", "\\server\share" and "\\?\..." are absolute; "C:x" and "\x" are not.
bool IsWindowsAbsolutePath(std::u16string_view path);
/// POSIX rules: a path that begins with "/".
bool IsPosixAbsolutePath(std::u16string_view path);

/// `folder` and `name` with one separator between them (none added when the folder ends with one).
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name, PathStyle style);

/// The directory of a module path: without its last element and the separators before it.
std::u16string DirectoryOfModulePath(std::u16string_view modulePath, PathStyle style);

/// One argument quoted by the Windows command-line rules (CommandLineToArgvW reads it back as is).
std::u16string QuoteWindowsArgument(std::u16string_view argument);
/// The helper's launch: command-line text, argument list and token path for the working folder.
HelperLaunch BuildHelperLaunch(const std::u16string& helperPath, const std::u16string& workingDirectory,
                               PathStyle style);

} // namespace tavrel::host
