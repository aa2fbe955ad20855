#include "desktop_tun_route_policy.h"

#include <algorithm>

namespace tavrel::vpn {

const QStringList kDesktopTunFixedBypassHosts = {
    QStringLiteral("api2.dovrem.com"),        QStringLiteral("api3.dovrem.net"),
    QStringLiteral("front.dovrem.com"),       QStringLiteral("test-api.dovrem.dev"),
    QStringLiteral("oss.dovrem-storage.com"), QStringLiteral("support.dovrem.com"),
    QStringLiteral("push1.dovrem-push.com"),  QStringLiteral("push2.dovrem-push.com"),
    QStringLiteral("push3.dovrem-push.com"),  QStringLiteral("push-api.dovrem-push.com"),
};

QStringList desktopTunApiBypassHosts(const QStringList& appApiHosts)
{
    QStringList hosts = appApiHosts + kDesktopTunFixedBypassHosts;
    hosts.removeAll(QString());
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

QString desktopTunApiBypassDomains(const QStringList& bypassHosts)
{
    QStringList items;
    for (const QString& host : bypassHosts) items << "full:" + host;
    return items.join(QLatin1Char(','));
}

} // namespace tavrel::vpn
