#include "desktop_tun_dns.h"

#include "app/core/vpn/desktop/windows_dns_settings.h"

namespace tavrel::vpn {

namespace {

// Whether the engine needs another resolver to reach the server: only a host name does.
bool needsBootstrap(const QString& address)
{
    return windowsDnsNeedsBootstrap(address);
}

DnsServerEntry entry(const QString& tag, const QString& address, const QString& resolver, const QString& detour)
{
    DnsServerEntry server;
    server["tag"] = tag.toStdString();
    server["address"] = windowsDnsEngineAddress(address).toStdString();
    if (!resolver.isEmpty()) server["address_resolver"] = resolver.toStdString();
    server["detour"] = detour.toStdString();
    return server;
}

} // namespace

DnsServerEntry windowsLocalDnsServer(const DesktopTunDnsChoice& settings, const QString& tag)
{
    const QString address =
        tag == QLatin1String("dns-local") && settings.useMobileBootstrap ? QStringLiteral("local") : settings.local;
    return entry(tag, address, needsBootstrap(address) ? QStringLiteral("dns-bootstrap") : QString(),
                 QStringLiteral("direct"));
}

std::vector<DnsServerEntry> localDnsServersForRuntime(const DesktopTunDnsChoice& settings)
{
    std::vector<DnsServerEntry> servers{windowsLocalDnsServer(settings)};
    // Decided on the configured address, not on "local" chosen for mobile bootstrap: the
    // direct server still resolves its host name through the bootstrap entry.
    if (needsBootstrap(settings.local))
        servers.push_back(
            entry(QStringLiteral("dns-bootstrap"), QStringLiteral("local"), {}, QStringLiteral("direct")));
    return servers;
}

DnsServerEntry directDnsServerForRuntime(const DesktopTunDnsChoice& settings)
{
    return windowsLocalDnsServer(settings, QStringLiteral("dns-direct"));
}

DnsServerEntry remoteDnsServerForRuntime(const DesktopTunDnsChoice& settings)
{
    return entry(QStringLiteral("dns-remote"), settings.remote,
                 needsBootstrap(settings.remote) ? QStringLiteral("dns-local") : QString(), QStringLiteral("select"));
}

} // namespace tavrel::vpn
