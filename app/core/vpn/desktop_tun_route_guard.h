#pragma once

#include <QList>
#include <QString>

#include "app/core/vpn/desktop_tun_models.h"

namespace tavrel::vpn {

/// A split default route of another VPN: half of the address space through its gateway.
struct DesktopTunRouteConflict {
    /// "0.0.0.0/1" or "128.0.0.0/1".
    QString prefix;
    QString gateway;
    QString interfaceAddress;
    /// "<prefix> via <gateway> on <interface>".
    QString toString() const;
    bool operator==(const DesktopTunRouteConflict&) const = default;
};

/// The split default routes in a routing table's text, in table order. Windows reads the
/// output of `route print -4`, Linux the text of /proc/net/route, macOS `netstat -rn -f inet`.
QList<DesktopTunRouteConflict> findDesktopTunRouteConflicts(const QString& table,
                                                            DesktopTunPlatform platform = DesktopTunPlatform::windows);

} // namespace tavrel::vpn
