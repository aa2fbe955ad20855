#pragma once

// What the application, the host program and the TUN helper agree on: the channel that
// starts the helper, its file name, its control port and its token file, and the checks
// both the host and the application make of the helper's image and of who listens on its
// port. Plain C++ (the standard library, and the system only for the rights of a process): the
// host builds it natively and with the MinGW cross compiler, the application and the stand-ins
// build it as it is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::tun_helper {

/// The channel on which the application asks the host to start the helper.
inline constexpr std::string_view kChannelName = "com.kestro.dovrem/desktop_tun";
/// Its one method.
inline constexpr std::string_view kStartMethod = "startTunnelHelper";

/// The helper's control port on the loopback address.
inline constexpr std::uint16_t kControlPort = 18020;
/// The token file the application prepares in its working folder; the helper reads it.
inline constexpr std::string_view kTokenFileName = "tunnel-auth-token";

/// The helper's file name beside the program on Windows.
inline constexpr std::string_view kWindowsExecutableName = "TavrelCli.exe";
/// Its file name beside the program on Linux and macOS.
inline constexpr std::string_view kPosixExecutableName = "TavrelCli";

/// Whether the first bytes of a file are a PE image for x64: "MZ", the PE header offset at
/// byte 60, "PE\0\0" there and machine 0x8664 after it.
bool isWindowsX64Pe(std::string_view bytes);
/// Whether the first bytes of a file are an ELF header of a 64-bit little-endian x86-64
/// executable or shared object.
bool isElfX8664(std::string_view bytes);

/// The socket inode of the IPv4 listener on `port` in the text of /proc/net/tcp.
std::optional<std::uint64_t> findProcNetTcpListenerInode(std::string_view procNetTcp, std::uint16_t port);

/// An IPv4 TCP listener as /proc shows it.
struct ProcListener {
    /// Its socket's inode.
    std::uint64_t inode = 0;
    /// The process holding the socket; none when /proc does not show it (another user's
    /// process, read without root).
    std::optional<std::uint32_t> processId;
    bool operator==(const ProcListener&) const = default;
};

/// The listener on `port` from `<procRoot>/net/tcp` and the process whose descriptors hold
/// its socket (`<procRoot>/<pid>/fd/*` → "socket:[inode]"); none when nothing listens.
/// `likelyOwner` (the owner an earlier call found) has its descriptors read first: when it
/// still holds the socket, the walk over every process is skipped. The answer is the same
/// either way, since only a descriptor that links to the socket names its owner.
std::optional<ProcListener> findProcListener(std::uint16_t port, const std::filesystem::path& procRoot = "/proc",
                                             std::optional<std::uint32_t> likelyOwner = std::nullopt);

/// What one read of the kernel's answer to a listening-socket dump (netlink sock_diag,
/// inet_diag messages) tells: the inode of the IPv4 TCP listener on the port when it is in
/// this read, and whether the answer goes on, has ended, or failed (an error message, or
/// bytes that are not well-formed messages).
struct InetDiagScan {
    enum class Answer { continues, ended, failed };
    std::optional<std::uint64_t> inode;
    Answer answer = Answer::continues;
    bool operator==(const InetDiagScan&) const = default;
};
/// Reads the messages of one netlink read in `answer` for the listener on `port`.
InetDiagScan scanInetDiagListeners(std::string_view answer, std::uint16_t port);

/// The IPv4 TCP listener on `port` of this system and its process, as findProcListener finds
/// it in /proc. The kernel is asked for its listening sockets only (netlink sock_diag), since
/// reading /proc/net/tcp walks every socket of the system; /proc/net/tcp is read only where
/// that interface cannot be used. The owner is found in /proc as by findProcListener.
std::optional<ProcListener> findSystemListener(std::uint16_t port,
                                               std::optional<std::uint32_t> likelyOwner = std::nullopt);

/// Whether a process runs with root's rights, from the text of its /proc/<pid>/status: the
/// effective user id (the second number of the "Uid:" line) is 0. Nothing when the line is
/// missing or malformed.
std::optional<bool> procStatusRunsAsRoot(std::string_view status);

/// Whether a process runs with the rights the helper is installed with: root's (effective user
/// id 0, from /proc) on Linux, an elevated token or the system account on Windows. Nothing when
/// that cannot be read (the process is gone, or its token is closed to this user).
std::optional<bool> processRunsWithHelperRights(std::uint32_t processId);

/// A Windows path in lexically normal form: "/" becomes "\", "." elements dropped, ".." resolved.
std::u16string lexicallyNormalWindowsPath(std::u16string_view path);
/// Whether two Windows paths name the same file by their normal forms, ignoring letter case.
bool sameWindowsPath(std::u16string_view a, std::u16string_view b);

} // namespace tavrel::tun_helper
