#pragma once

// The addresses of the public services the network tools reach. They are deployment settings:
// `BuildSettings::toolEndpoints` (app/core/settings) holds one address per setting name below,
// with public defaults in `BuildSettings::defaults()`; the settings file (and so `scripts/run`
// and the tests) points them at the stand-in tools host. A tool reads its address through
// `toolEndpointUrl`, never a literal host. To add a tool's service: a name here, its default in
// `BuildSettings::defaults()`, and the stand-in route that serves it declares the same name.

#include <QString>
#include <QUrl>

#include "base/di/container.h"

namespace tavrel {
struct BuildSettings;
}

namespace tavrel::tools {

/// DNS over HTTPS, JSON form: the whole address of `/dns-query`.
inline constexpr const char* kDnsQueryEndpoint = "dnsQuery";
/// The HTTP tester's echo service (its quick templates use /get, /post and /headers below it).
inline constexpr const char* kHttpEchoEndpoint = "httpEcho";
/// The HTTP tester's fake-REST API (its template uses /posts/1 below it).
inline constexpr const char* kJsonPlaceholderEndpoint = "jsonPlaceholder";
/// The HTTP tester's code-hosting REST API root.
inline constexpr const char* kGithubApiEndpoint = "githubApi";

/// The WHOIS REST API: the whole address of `/v1/whois` (the key is `BuildSettings::whoisApiKey`).
inline constexpr const char* kWhoisApiEndpoint = "whoisApi";
/// The IP-geolocation service, plain HTTP: its `/json` (an address is appended as a path segment).
inline constexpr const char* kIpGeolocationEndpoint = "ipGeolocation";
/// The public-address providers after the geolocation service, in the order they are asked: an
/// echo in plain text, a page that states the address, an echo in JSON (asked with
/// `format=json`) and an IP-information JSON service.
inline constexpr const char* kPublicIpTextEndpoint = "publicIpText";
inline constexpr const char* kPublicIpPageEndpoint = "publicIpPage";
inline constexpr const char* kPublicIpJsonEndpoint = "publicIpJson";
inline constexpr const char* kPublicIpInfoEndpoint = "publicIpInfo";
/// The network-information page's four connectivity targets, as addresses whose host and port
/// count (the scheme only gives the port when none is written).
inline constexpr const char* kConnectivityGlobalEndpoint = "connectivityGlobal";
inline constexpr const char* kConnectivityChinaEndpoint = "connectivityChina";
inline constexpr const char* kConnectivityDns1Endpoint = "connectivityDns1";
inline constexpr const char* kConnectivityDns2Endpoint = "connectivityDns2";

/// The address of the tool setting `name` (empty when the settings have none).
QUrl toolEndpointUrl(const BuildSettings& settings, const char* name);

/// The DNS resolver as the DNS tool shows it: the operator's name and its public IPv4 address.
struct DnsResolver {
    QUrl url;
    QString operatorName;
    QString address;
    /// "Cloudflare (1.1.1.1)": the label of a result that reached the resolver.
    QString label() const { return operatorName + QStringLiteral(" (") + address + QLatin1Char(')'); }
};

/// The resolver of the build's settings. The public default is Cloudflare at 1.1.1.1; any
/// other address is shown by its host name for both parts.
DnsResolver dnsResolverOf(const BuildSettings& settings);

} // namespace tavrel::tools
