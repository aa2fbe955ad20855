#include "tool_endpoints.h"

#include "app/core/settings/build_settings.h"

namespace tavrel::tools {

QUrl toolEndpointUrl(const BuildSettings& settings, const char* name)
{
    return QUrl(settings.toolEndpoint(QLatin1String(name)));
}

DnsResolver dnsResolverOf(const BuildSettings& settings)
{
    DnsResolver r;
    r.url = toolEndpointUrl(settings, kDnsQueryEndpoint);
    if (r.url == toolEndpointUrl(BuildSettings::defaults(), kDnsQueryEndpoint)) {
        r.operatorName = QStringLiteral("Cloudflare");
        r.address = QStringLiteral("1.1.1.1");
    } else {
        r.operatorName = r.url.host();
        r.address = r.url.host();
    }
    return r;
}

} // namespace tavrel::tools
