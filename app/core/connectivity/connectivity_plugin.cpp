#include "connectivity_plugin.h"

#include <QSocketNotifier>
#include <QStringList>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "app/core/platform/kernel_network.h"

namespace tavrel::connectivity {

void ConnectivityPlugin::publish(const ConnectionKinds& kinds)
{
    if (m_last == kinds) return;
    m_last = kinds;
    emit connectivityChanged(kinds);
}

namespace {

ConnectionKind connectionKindOf(std::optional<platform::LinkKind> link)
{
    if (!link) return ConnectionKind::other;
    switch (*link) {
    case platform::LinkKind::wifi: return ConnectionKind::wifi;
    case platform::LinkKind::ethernet: return ConnectionKind::ethernet;
    case platform::LinkKind::vpn: return ConnectionKind::vpn;
    case platform::LinkKind::mobile: return ConnectionKind::mobile;
    case platform::LinkKind::bluetooth: return ConnectionKind::bluetooth;
    }
    return ConnectionKind::other;
}

#ifdef Q_OS_LINUX
/// A socket on the kernel's routing messages: links going up or down, routes added or removed.
int openKernelEvents()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Empties the socket. True when the kernel said something (or the socket overflowed, which
/// loses what it said): only the kernel's messages count, whatever they say, since the
/// tables are read anew anyway.
bool drainKernelEvents(int fd)
{
    bool kernelSpoke = false;
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        sockaddr_nl from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (n > 0) {
            if (from.nl_family == AF_NETLINK && from.nl_pid == 0) kernelSpoke = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOBUFS) {
            kernelSpoke = true;
            continue;
        }
        return kernelSpoke;
    }
}
#endif

} // namespace

SystemConnectivityPlugin::SystemConnectivityPlugin() : SystemConnectivityPlugin(Sources{})
{ }

SystemConnectivityPlugin::SystemConnectivityPlugin(Sources sources) : m_sources(std::move(sources))
{
#ifdef Q_OS_LINUX
    if (m_sources.kernelEvents) m_socket = openKernelEvents();
    if (m_socket >= 0) {
        m_events = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
        connect(m_events, &QSocketNotifier::activated, this, [this] {
            if (drainKernelEvents(m_socket)) refresh();
        });
    }
#endif
    seed(read());
}

SystemConnectivityPlugin::~SystemConnectivityPlugin()
{
    delete m_events;
#ifdef Q_OS_LINUX
    if (m_socket >= 0) ::close(m_socket);
#endif
}

ConnectionKinds SystemConnectivityPlugin::read() const
{
    const QByteArray ipv4 = platform::readKernelFile(m_sources.procNet + QStringLiteral("/route"));
    const QByteArray ipv6 = platform::readKernelFile(m_sources.procNet + QStringLiteral("/ipv6_route"));
    if (ipv4.isEmpty() && ipv6.isEmpty()) return {ConnectionKind::other};
    ConnectionKinds kinds;
    QStringList seen;
    for (const platform::DefaultRoute& route : platform::defaultRoutes(ipv4, ipv6)) {
        if (seen.contains(route.interfaceName)) continue;
        seen << route.interfaceName;
        // A route stays in the table while its link is down (a cable pulled without a network
        // manager): such a link carries nothing.
        if (!platform::interfaceIsUp(route.interfaceName, m_sources.sysClassNet)) continue;
        const ConnectionKind kind =
            connectionKindOf(platform::sysfsLinkKind(route.interfaceName, m_sources.sysClassNet));
        if (!kinds.contains(kind)) kinds << kind;
    }
    if (kinds.isEmpty()) kinds << ConnectionKind::none;
    return kinds;
}

void SystemConnectivityPlugin::refresh()
{
    publish(read());
}

QCoro::Task<ConnectionKinds> SystemConnectivityPlugin::checkConnectivity()
{
    ConnectionKinds kinds = read();
    co_return kinds;
}

QCoro::Task<ConnectionKinds> FakeConnectivityPlugin::checkConnectivity()
{
    ++m_checks;
    if (m_failing) throw std::runtime_error("PlatformException(connectivity unavailable)");
    // A copy first: GCC 12 moves from a member named in co_return, emptying it.
    ConnectionKinds kinds = m_kinds;
    co_return kinds;
}

void FakeConnectivityPlugin::setKinds(ConnectionKinds kinds)
{
    m_kinds = kinds;
    publish(kinds);
}

const di::Provider<std::shared_ptr<ConnectivityPlugin>>
    connectivityPluginProvider("connectivityPluginProvider", [](di::Ref&) -> std::shared_ptr<ConnectivityPlugin> {
        return std::make_shared<SystemConnectivityPlugin>();
    });

} // namespace tavrel::connectivity
