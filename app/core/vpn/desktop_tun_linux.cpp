#include "desktop_tun_platform_adapter.h"

// The Linux variant of the helper operations: an ELF helper started by the host, the routing
// table from /proc/net/route and the port's owner from the kernel's socket tables and /proc.

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <unistd.h>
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
