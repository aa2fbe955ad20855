#include "proc_net_tables.h"

#include <QList>

#include "app/core/platform/kernel_network.h"

namespace tavrel::speed_test {

QString defaultRouteInterface(const QByteArray& routeTable)
{
    for (const platform::DefaultRoute& route : platform::defaultRoutes(routeTable, {}))
        if (route.prefixLength == 0) return route.interfaceName;
    return {};
}

std::optional<int> wirelessSignalDbm(const QByteArray& wirelessTable, const QString& interfaceName)
{
    if (interfaceName.isEmpty()) return std::nullopt;
    const QList<QByteArray> lines = wirelessTable.split('\n');
    for (qsizetype n = 2; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || QString::fromUtf8(line.left(colon)) != interfaceName) continue;
        // "wlan0: 0000   70.  -40.  -256  ..." : status, link quality, level, noise.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (fields.size() < 3) return std::nullopt;
        QByteArray level = fields[2];
        if (level.endsWith('.')) level.chop(1);
        bool ok = false;
        const int dbm = level.toInt(&ok);
        // A level of 0 or above is a relative figure, not dBm.
        if (!ok || dbm >= 0 || dbm < -150) return std::nullopt;
        return dbm;
    }
    return std::nullopt;
}

} // namespace tavrel::speed_test
