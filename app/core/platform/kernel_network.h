#pragma once

// What the Linux kernel says of the machine's network: its route tables (/proc/net/route,
// /proc/net/ipv6_route) and its interfaces (/sys/class/net). Qt Core only (the fuzz build links
// this alone).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace tavrel::platform {

/// A route of the kernel's tables that covers the whole address space: a default route
/// (prefix 0) or one half of a split default (prefix 1, as VPN clients install them).
struct DefaultRoute {
    QString interfaceName;
    int prefixLength = 0;
    bool operator==(const DefaultRoute&) const = default;
};

/// The usable default routes of /proc/net/route (`ipv4Table`) and then /proc/net/ipv6_route
/// (`ipv6Table`), in table order: routes that are up, not rejecting, not on the loopback
/// interface, and whose interface name is one the kernel could have given.
QList<DefaultRoute> defaultRoutes(const QByteArray& ipv4Table, const QByteArray& ipv6Table);

/// What kind of link an interface is.
enum class LinkKind { wifi, ethernet, vpn, mobile, bluetooth };

/// The files of an interface's folder under /sys/class/net that tell its kind.
struct InterfaceFiles {
    bool wireless = false; ///< has "wireless" or "phy80211"
    bool tunTap = false; ///< has "tun_flags"
    QByteArray type; ///< "type": the link type of its hardware address (linux/if_arp.h)
    QByteArray uevent; ///< "uevent": KEY=VALUE lines, DEVTYPE among them
};

/// The kind those files tell; none when they tell none.
std::optional<LinkKind> linkKindOf(const InterfaceFiles& files);

/// The kind of interface `name` as described under `sysClassNet` (/sys/class/net): a wireless
/// device, a TUN/TAP or tunnel device, a modem, a Bluetooth network, or the link type of its
/// hardware address; none for names that are no interface there or kinds it cannot tell.
std::optional<LinkKind> sysfsLinkKind(const QString& name,
                                      const QString& sysClassNet = QStringLiteral("/sys/class/net"));

/// Whether interface `name` can carry traffic by what its "operstate" under `sysClassNet`
/// says: not when it is down, its lower layer is, it is absent or dormant; yes otherwise
/// (TUN and PPP devices say "unknown"), also when the state cannot be read.
bool interfaceIsUp(const QString& name, const QString& sysClassNet = QStringLiteral("/sys/class/net"));

/// A whole small system file (a /proc or /sys table); empty when it cannot be read.
QByteArray readKernelFile(const QString& path);

} // namespace tavrel::platform
