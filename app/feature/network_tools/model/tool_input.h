#pragma once

// What the network tools accept as typed input, checked before anything is sent: a domain
// name, an IP address, and which hosts are internal (not to be reached through a redirect).
// Needs nothing beyond base and Qt Network, so the fuzz targets build it.

#include <QHostAddress>
#include <QString>
#include <optional>

namespace tavrel::tools {

/// Why `text` (already trimmed) is not a domain name the tools look up, in Chinese; none when
/// it is one. A name has at most 253 characters (a final dot aside), labels of 1 to 63
/// letters, digits, '-' or '_' that neither start nor end with '-', and a last label that is
/// not all digits (that would be an address). Names in other scripts are checked in their
/// ASCII form.
std::optional<QString> domainNameProblem(const QString& text);

/// The address `text` holds: four decimal parts 0 to 255, or an IPv6 address; none otherwise
/// (no shorthand such as "127.1").
std::optional<QHostAddress> ipAddressOf(const QString& text);

/// "请输入有效的 IP 地址，例如 8.8.8.8": what an address field says to text that is none.
QString invalidIpText();

/// The name a reverse lookup asks for: 10.2.0.192.in-addr.arpa for 192.0.2.10, the nibbles
/// under ip6.arpa for an IPv6 address.
QString reverseLookupName(const QHostAddress& address);

/// Whether `host` (a name or an address) is internal to the machine or its network: loopback,
/// private (10/8, 172.16/12, 192.168/16), shared (100.64/10), link-local, unspecified, IPv6
/// unique-local and link-local, and the names "localhost" and "*.localhost".
bool isInternalHost(const QString& host);

} // namespace tavrel::tools
