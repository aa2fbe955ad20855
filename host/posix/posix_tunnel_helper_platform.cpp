// The helper's operations on Linux. The product's helper runs as root like the Windows helper
// runs elevated; the start is detached (own session, no inherited descriptors) so the helper
// outlives the program, and the host only waits for the launcher to report.

#include "host/posix/posix_tunnel_helper_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrel::host {

namespace {

std::string utf8(const std::u16string& text)
{
    return WideToUtf8(text);
}

std::string readFile(const std::string& path, std::size_t limit = std::size_t(-1))
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string out;
    char buffer[4096];
    while (out.size() < limit) {
        in.read(buffer, std::streamsize(std::min(sizeof buffer, limit - out.size())));
        if (in.gcount() <= 0) break;
        out.append(buffer, std::size_t(in.gcount()));
    }
    return out;
}

std::optional<std::string> readLink(const std::string& path)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::nullopt;
    return std::string(buffer.data(), std::size_t(n));
}

std::optional<std::string> canonical(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

PosixTunnelHelperPlatform::PosixTunnelHelperPlatform(std::string executableDirectory, std::string elevator)
    : m_executableDirectory(std::move(executableDirectory)), m_elevator(std::move(elevator))
{ }

std::u16string PosixTunnelHelperPlatform::executableDirectory()
{
    if (!m_executableDirectory.empty()) return Utf8ToWide(m_executableDirectory);
    const auto self = readLink("/proc/self/exe");
    if (!self) return {};
    return DirectoryOfModulePath(Utf8ToWide(*self), PathStyle::posix);
}

bool PosixTunnelHelperPlatform::isRegularFile(const std::u16string& path)
{
    struct stat st { };
    return ::stat(utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixTunnelHelperPlatform::isX64Executable(const std::u16string& path)
{
    return tun_helper::isElfX8664(readFile(utf8(path), 64));
}

bool PosixTunnelHelperPlatform::isDirectory(const std::u16string& path)
{
    struct stat st { };
    return ::stat(utf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t PosixTunnelHelperPlatform::findTcpListenerProcess(std::uint16_t port)
{
    const auto listener = tun_helper::findSystemListener(port);
    if (!listener) return 0;
    return listener->processId.value_or(kUnknownListenerProcess);
}

bool PosixTunnelHelperPlatform::isProcessImage(std::uint32_t processId, const std::u16string& path)
{
    if (processId == 0 || processId == kUnknownListenerProcess) return false;
    const auto expected = canonical(utf8(path));
    if (!expected) return false;
    const std::string proc = "/proc/" + std::to_string(processId);
    if (const auto image = readLink(proc + "/exe")) return *image == *expected;
    // Without root the image of a root process cannot be read; a root process started as
    // the helper's path is still the helper (no other user can run a process as root).
    if (errno != EACCES || !runsWithHelperRights(processId)) return false;
    const std::string commandLine = readFile(proc + "/cmdline");
    const std::string program = commandLine.substr(0, commandLine.find('\0'));
    return !program.empty() && canonical(program) == expected;
}

bool PosixTunnelHelperPlatform::runsWithHelperRights(std::uint32_t processId)
{
    if (processId == 0 || processId == kUnknownListenerProcess) return false;
    return tun_helper::processRunsWithHelperRights(processId).value_or(false);
}

LaunchOutcome PosixTunnelHelperPlatform::startElevated(const HelperLaunch& launch)
{
    std::vector<std::string> args;
    const bool direct = m_elevator.empty() && ::geteuid() == 0;
    if (!direct) args.push_back(m_elevator.empty() ? std::string("pkexec") : m_elevator);
    args.push_back(utf8(launch.helperPath));
    for (const auto& argument : launch.arguments) args.push_back(utf8(argument));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string workingDirectory = utf8(launch.workingDirectory);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawnError = direct ? ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ)
                                  : ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) return {false, spawnError};

    // The helper detaches once it listens, and pkexec returns after the prompt; a launcher
    // that does neither within the limit is left running and counts as started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR) return {true, 0};
        if (std::chrono::steady_clock::now() >= deadline) return {true, 0};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, 0};
    // pkexec: 126 when the authentication dialog was dismissed.
    if (!direct && WIFEXITED(status) && WEXITSTATUS(status) == 126) return {false, kErrorCancelled};
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

TunnelHelperPlatform& TunnelHelperPlatform::current()
{
    static PosixTunnelHelperPlatform platform;
    return platform;
}

} // namespace tavrel::host
