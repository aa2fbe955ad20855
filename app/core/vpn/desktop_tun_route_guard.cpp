#include "desktop_tun_route_guard.h"

#include <QtEndian>

#include "app/core/vpn/desktop_tun_command_output.h"

namespace tavrel::vpn {

namespace {

QList<DesktopTunRouteConflict> _findWindowsConflicts(const QString& table)
{
    QList<DesktopTunRouteConflict> conflicts;
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        const QStringList fields = desktopTunOutputFields(line);
        // Headings, blank lines and the four-column persistent routes are no active rows.
        if (fields.size() < 5) continue;
        if (fields[1] != QLatin1String("128.0.0.0")) continue;
        if (fields[0] == QLatin1String("0.0.0.0"))
            conflicts.append({QStringLiteral("0.0.0.0/1"), fields[2], fields[3]});
        else if (fields[0] == QLatin1String("128.0.0.0"))
            conflicts.append({QStringLiteral("128.0.0.0/1"), fields[2], fields[3]});
    }
    return conflicts;
}

// /proc/net/route holds addresses as 32-bit hexadecimal numbers in the kernel's (little-endian) order.
std::optional<quint32> procAddress(const QString& hex)
{
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8) return std::nullopt;
    return qFromBigEndian(value); // the kernel prints the network-order bytes as a native number
}

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QList<DesktopTunRouteConflict> findLinuxConflicts(const QString& table)
{
    QList<DesktopTunRouteConflict> conflicts;
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
        const QStringList fields = desktopTunOutputFields(line);
        if (fields.size() < 8) continue;
        const auto destination = procAddress(fields[1]);
        const auto gateway = procAddress(fields[2]);
        const auto mask = procAddress(fields[7]);
        if (!destination || !gateway || !mask || *mask != 0x80000000u) continue;
        if (*destination == 0) conflicts.append({QStringLiteral("0.0.0.0/1"), dotted(*gateway), fields[0]});
        else if (*destination == 0x80000000u)
            conflicts.append({QStringLiteral("128.0.0.0/1"), dotted(*gateway), fields[0]});
    }
    return conflicts;
}

QList<DesktopTunRouteConflict> findMacosConflicts(const QString& table)
{
    QList<DesktopTunRouteConflict> conflicts;
    for (const QString& line : table.split(QLatin1Char('\n'))) {
        // Destination Gateway Flags Netif Expire; netstat abbreviates 0.0.0.0/1 as "0/1".
        const QStringList fields = desktopTunOutputFields(line);
        if (fields.size() < 4) continue;
        if (fields[0] == QLatin1String("0/1") || fields[0] == QLatin1String("0.0.0.0/1"))
            conflicts.append({QStringLiteral("0.0.0.0/1"), fields[1], fields[3]});
        else if (fields[0] == QLatin1String("128.0/1") || fields[0] == QLatin1String("128.0.0.0/1"))
            conflicts.append({QStringLiteral("128.0.0.0/1"), fields[1], fields[3]});
    }
    return conflicts;
}

} // namespace

QString DesktopTunRouteConflict::toString() const
{
    return prefix + " via " + gateway + " on " + interfaceAddress;
}

QList<DesktopTunRouteConflict> findDesktopTunRouteConflicts(const QString& table, DesktopTunPlatform platform)
{
    switch (platform) {
    case DesktopTunPlatform::windows: return _findWindowsConflicts(table);
    case DesktopTunPlatform::linuxDesktop: return findLinuxConflicts(table);
    case DesktopTunPlatform::macos: return findMacosConflicts(table);
    }
    return {};
}

} // namespace tavrel::vpn
