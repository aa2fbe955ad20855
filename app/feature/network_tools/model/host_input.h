#pragma once

// What the ping and port-scan forms accept as a host: a domain name, an IPv4 address or an IPv6
// address, nothing around it. Checked before anything is sent, so a typing slip gets a message
// of its own instead of a resolver's or a socket's English.

#include <QString>
#include <optional>

namespace tavrel::tools {

/// Why `host` (already trimmed, not empty) is not a host name or address, in the words the
/// form shows; none when it is one.
std::optional<QString> hostInputProblem(const QString& host);

} // namespace tavrel::tools
