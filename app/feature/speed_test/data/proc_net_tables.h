#pragma once

// The kernel's network tables as text, read without anything but Qt Core (the fuzz build
// links this alone).

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrel::speed_test {

/// The interface of the default IPv4 route in /proc/net/route; empty when there is none.
QString defaultRouteInterface(const QByteArray& routeTable);
/// The signal level in dBm of `interfaceName` in /proc/net/wireless; none when not listed.
std::optional<int> wirelessSignalDbm(const QByteArray& wirelessTable, const QString& interfaceName);

} // namespace tavrel::speed_test
