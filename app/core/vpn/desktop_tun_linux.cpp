#include "desktop_tun_platform_adapter.h"

// The Linux variant of the helper operations: an ELF helper started by the host, the routing
// table from /proc/net/route and the port's owner from the kernel's socket tables and /proc.

#include <QScopeGuard>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#endif

namespace tavrel::vpn {

namespace {

#ifdef Q_OS_LINUX
/// A process's end as an event: its pidfd turns readable when it ends.
class PidfdWatch final : public QObject {
public:
    PidfdWatch(int fd, std::function<void()> ended)
        : m_fd(fd), m_ended(std::move(ended)), m_notifier(fd, QSocketNotifier::Read, this)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this]() {
            m_notifier.setEnabled(false);
            if (const auto ended = std::exchange(m_ended, nullptr)) ended();
        });
    }
    ~PidfdWatch() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    int m_fd;
    std::function<void()> m_ended;
    QSocketNotifier m_notifier;
};

#endif

} // namespace

#ifdef Q_OS_LINUX
std::optional<std::string> exchangeHelperLineNow(int port, const std::string& request, HelperDeadline deadline)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    // A signal cuts a wait short (the session's end sends several while this step runs): the
    // wait goes on for what is left of the same bound.
    const auto ready = [&](short events) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd watched{fd, events, 0};
            const int polled = ::poll(&watched, 1, int(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            return polled == 1 && (watched.revents & events);
        }
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (errno != EINPROGRESS || !ready(POLLOUT) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0
            || error != 0)
            return std::nullopt;
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += std::size_t(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR) && ready(POLLOUT)) continue;
        else return std::nullopt;
    }
    // The longest answer the helper gives.
    constexpr std::size_t kMaxAnswer = 64 * 1024;
    std::string answer;
    while (answer.find('\n') == std::string::npos && answer.size() <= kMaxAnswer) {
        if (!ready(POLLIN)) return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.append(buffer, std::size_t(n));
        else if (!(n < 0 && (errno == EAGAIN || errno == EINTR))) return std::nullopt;
    }
    const std::size_t end = answer.find('\n');
    if (end == std::string::npos) return std::nullopt;
    return answer.substr(0, end);
}

HelperTunnelStop stopHelperTunnelNow(const std::string& helperPath, const std::string& tokenPath, int port,
                                     Millis limit)
{
    const HelperDeadline deadline = std::chrono::steady_clock::now() + limit;
    const auto listener = tun_helper::findSystemListener(std::uint16_t(port));
    if (!listener || !listener->processId) return HelperTunnelStop::none;
    // Verified as before a start: the helper's own image, running with the helper's rights.
    std::error_code error;
    const auto image = std::filesystem::read_symlink("/proc/" + std::to_string(*listener->processId) + "/exe", error);
    if (error) return HelperTunnelStop::none;
    const auto canonicalImage = std::filesystem::weakly_canonical(image, error);
    const auto canonicalHelper = std::filesystem::weakly_canonical(helperPath, error);
    if (error || canonicalImage != canonicalHelper) return HelperTunnelStop::none;
    if (tun_helper::processRunsWithHelperRights(*listener->processId) != true) return HelperTunnelStop::none;
    std::ifstream file(tokenPath);
    std::string token;
    std::getline(file, token);
    while (!token.empty() && std::isspace(static_cast<unsigned char>(token.back()))) token.pop_back();
    // No token file, no tunnel of ours; an empty one does not say so.
    if (token.empty())
        return std::filesystem::exists(tokenPath, error) ? HelperTunnelStop::failed : HelperTunnelStop::none;
    const auto status = exchangeHelperLineNow(port, helperRequestLine(token, "status"), deadline);
    if (!status) return HelperTunnelStop::failed;
    if (helperTunnelStateFromAnswer(*status) != HelperTunnelState::up) return HelperTunnelStop::none;
    const auto stopped = exchangeHelperLineNow(port, helperRequestLine(token, "tunStop"), deadline);
    return stopped && helperAnswerOk(*stopped) ? HelperTunnelStop::stopped : HelperTunnelStop::failed;
}
#endif

// Only a listener whose owner /proc shows counts: another user's process is unknown here.
// The helper keeps its port for its whole life, so the owner found last time is read first
// (a few descriptors instead of every process's); it counts only if it still holds the socket.
std::optional<qint64> linuxSystemListenerProcess(int port)
{
    static std::optional<std::uint32_t> lastOwner;
    if (port < 1 || port > 65535) return std::nullopt;
    const auto listener = tun_helper::findSystemListener(std::uint16_t(port), lastOwner);
    if (!listener || !listener->processId) return std::nullopt;
    lastOwner = listener->processId;
    return qint64(*listener->processId);
}

bool linuxSystemPortListens(int port)
{
    return port >= 1 && port <= 65535 && tun_helper::findSystemListener(std::uint16_t(port)).has_value();
}

#ifdef Q_OS_LINUX
std::unique_ptr<QObject> watchSystemProcessEnd(qint64 pid, std::function<void()> ended)
{
    if (pid <= 0 || pid > qint64(INT32_MAX)) return nullptr;
    // pidfd_open asks for no rights over the process: the helper runs as root, this client not.
    const long fd = ::syscall(SYS_pidfd_open, pid_t(pid), 0);
    if (fd < 0) return nullptr;
    return std::make_unique<PidfdWatch>(int(fd), std::move(ended));
}
#endif

DesktopTunHelperInspection DesktopTunPlatformAdapter::_inspectLinuxHelper(const QString& file)
{
    if (tun_helper::isElfX8664(readDesktopTunFileHead(file, 4096)))
        return {DesktopTunHelperInspectionStatus::ready, std::nullopt};
    return {DesktopTunHelperInspectionStatus::incompatible, QStringLiteral("TUN 提权组件不是 x86-64 ELF 可执行文件")};
}

DesktopTunPortOwner DesktopTunPlatformAdapter::_isLinuxHelperPortOwner(int port)
{
    const auto pid = m_environment.listenerProcess ? m_environment.listenerProcess(port) : std::nullopt;
    if (!pid) return _unknownOwner(QStringLiteral("listener missing or owner unreadable"));
    return _verifyImagePath(*pid);
}

} // namespace tavrel::vpn
