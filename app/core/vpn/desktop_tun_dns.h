#pragma once

#include <QString>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::vpn {

/// The three facts of the user's Windows DNS settings that the engine's DNS servers need.
struct DesktopTunDnsChoice {
    /// The local server address ("local" for the system's resolver).
    QString local;
    /// The remote server address.
    QString remote;
    /// The engine's bootstrap resolver is the system's while direct lookups use `local`.
    bool useMobileBootstrap = false;
};

/// A DNS server entry: "tag", "address", "address_resolver" (only when needed), "detour".
using DnsServerEntry = json::Json;

/// The local server entry; "local" as address for the "dns-local" tag with mobile bootstrap.
DnsServerEntry windowsLocalDnsServer(const DesktopTunDnsChoice& settings,
                                     const QString& tag = QStringLiteral("dns-local"));
/// "dns-local", and the "dns-bootstrap" entry when the local address names its server by host name.
std::vector<DnsServerEntry> localDnsServersForRuntime(const DesktopTunDnsChoice& settings);
/// The "dns-direct" entry: always the settings' local address.
DnsServerEntry directDnsServerForRuntime(const DesktopTunDnsChoice& settings);
/// The "dns-remote" entry through the "select" outbound.
DnsServerEntry remoteDnsServerForRuntime(const DesktopTunDnsChoice& settings);

} // namespace tavrel::vpn
