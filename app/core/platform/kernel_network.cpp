#include "kernel_network.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <bit>

namespace tavrel::platform {

namespace {

constexpr quint32 kRouteUp = 0x0001; // RTF_UP
constexpr quint32 kRouteReject = 0x0200; // RTF_REJECT

/// A name the kernel could have given an interface (its own rule, dev_valid_name): it is then
/// also safe as one component of a path.
bool isInterfaceName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() >= 16 || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == ':' || c == '\0' || QChar::isSpace(uchar(c))) return false;
    return true;
}

std::optional<quint32> hex32(const QByteArray& field)
{
    if (field.isEmpty() || field.size() > 8) return std::nullopt;
    bool ok = false;
    const quint32 value = field.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

void addRoute(QList<DefaultRoute>& routes, const QByteArray& name, int prefixLength, quint32 flags)
{
    if (!(flags & kRouteUp) || (flags & kRouteReject) || name == "lo" || !isInterfaceName(name)) return;
    routes.push_back({QString::fromLatin1(name), prefixLength});
}

/// /proc/net/route: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", a header
/// line first, addresses as the kernel's 32-bit words in hexadecimal.
void readIpv4(const QByteArray& table, QList<DefaultRoute>& routes)
{
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QByteArray> f = lines[n].simplified().split(' ');
        if (f.size() < 8) continue;
        const auto destination = hex32(f[1]);
        const auto flags = hex32(f[3]);
        const auto mask = hex32(f[7]);
        if (!destination || !flags || !mask) continue;
        // The words are in network order in memory: the mask's leading ones are its prefix.
        const quint32 m = qFromBigEndian(*mask);
        const int prefix = std::countl_one(m);
        if (prefix > 1 || std::popcount(m) != prefix || (*destination & ~*mask) != 0) continue;
        addRoute(routes, f[0], prefix, *flags);
    }
}

/// /proc/net/ipv6_route: "destination prefix source prefix next-hop metric refcnt use flags
/// interface", in hexadecimal, no header.
void readIpv6(const QByteArray& table, QList<DefaultRoute>& routes)
{
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 10 || f[0].size() != 32) continue;
        const auto prefix = hex32(f[1]);
        const auto flags = hex32(f[8]);
        if (!prefix || !flags || *prefix > 1) continue;
        addRoute(routes, f[9], int(*prefix), *flags);
    }
}

QByteArray ueventValue(const QByteArray& uevent, QByteArrayView key)
{
    for (const QByteArray& line : uevent.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && QByteArrayView(line).first(eq) == key) return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

QList<DefaultRoute> defaultRoutes(const QByteArray& ipv4Table, const QByteArray& ipv6Table)
{
    QList<DefaultRoute> routes;
    readIpv4(ipv4Table, routes);
    readIpv6(ipv6Table, routes);
    return routes;
}

std::optional<LinkKind> linkKindOf(const InterfaceFiles& files)
{
    const QByteArray deviceType = ueventValue(files.uevent, "DEVTYPE");
    if (files.wireless || deviceType == "wlan") return LinkKind::wifi;
    if (deviceType == "wwan") return LinkKind::mobile;
    if (deviceType == "bluetooth") return LinkKind::bluetooth;
    if (files.tunTap || deviceType == "wireguard") return LinkKind::vpn;
    bool ok = false;
    const int arp = files.type.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    // The link type of the hardware address (linux/if_arp.h).
    switch (arp) {
    case 1: return LinkKind::ethernet; // ARPHRD_ETHER
    case 768: // ARPHRD_TUNNEL
    case 769: // ARPHRD_TUNNEL6
    case 776: // ARPHRD_SIT
    case 778: // ARPHRD_IPGRE
    case 65534: // ARPHRD_NONE (a TUN device, WireGuard)
        return LinkKind::vpn;
    case 519: // ARPHRD_RAWIP (a modem's data link)
    case 820: // ARPHRD_PHONET
    case 821: // ARPHRD_PHONET_PIPE
        return LinkKind::mobile;
    default: return std::nullopt;
    }
}

std::optional<LinkKind> sysfsLinkKind(const QString& name, const QString& sysClassNet)
{
    if (!isInterfaceName(name.toUtf8())) return std::nullopt;
    const QString dir = sysClassNet + QLatin1Char('/') + name;
    if (!QDir(dir).exists()) return std::nullopt;
    InterfaceFiles files;
    files.wireless =
        QDir(dir + QStringLiteral("/wireless")).exists() || QFile::exists(dir + QStringLiteral("/phy80211"));
    files.tunTap = QFile::exists(dir + QStringLiteral("/tun_flags"));
    files.type = readKernelFile(dir + QStringLiteral("/type"));
    files.uevent = readKernelFile(dir + QStringLiteral("/uevent"));
    return linkKindOf(files);
}

bool interfaceIsUp(const QString& name, const QString& sysClassNet)
{
    if (!isInterfaceName(name.toUtf8())) return false;
    const QByteArray state =
        readKernelFile(sysClassNet + QLatin1Char('/') + name + QStringLiteral("/operstate")).trimmed();
    return state != "down" && state != "lowerlayerdown" && state != "notpresent" && state != "dormant";
}

QByteArray readKernelFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Kernel tables report no size: read up to a bound instead.
    return file.read(64 * 1024);
}

} // namespace tavrel::platform
