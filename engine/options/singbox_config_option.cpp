#include "singbox_config_option.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tavrel::engine {

using json::Json;
using json::utf8;

namespace {

const QString kMasked = QStringLiteral("***");

QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(qint64 n)
{
    return QString::number(n);
}
QString text(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}
QString masked(const QString& secret)
{
    return secret.isEmpty() ? secret : kMasked;
}
Json optionalText(const std::optional<QString>& s)
{
    return s ? Json(utf8(*s)) : Json(nullptr);
}

/// A duration the way the client prints one: H:MM:SS.ffffff.
QString durationText(std::chrono::microseconds d)
{
    const qint64 us = d.count();
    const qint64 abs = us < 0 ? -us : us;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(us < 0 ? "-" : "")
        .arg(abs / 3'600'000'000LL)
        .arg((abs / 60'000'000LL) % 60, 2, 10, QChar('0'))
        .arg((abs / 1'000'000LL) % 60, 2, 10, QChar('0'))
        .arg(abs % 1'000'000LL, 6, 10, QChar('0'));
}

qint64 parseEnd(const QString& part, const QString& whole)
{
    bool ok = false;
    // Only an optional plus sign and decimal digits: toLongLong alone would accept blanks.
    const bool digits = !part.isEmpty()
        && std::all_of(part.begin() + (part.startsWith('+') ? 1 : 0), part.end(),
                       [](QChar c) { return c.isDigit() && c.unicode() < 128; })
        && part != "+";
    const qint64 value = digits ? part.toLongLong(&ok) : 0;
    if (!ok)
        throw std::invalid_argument("Invalid range: " + whole.toStdString() + " (\"" + part.toStdString()
                                    + "\" is not an integer)");
    return value;
}

template <class E>
E wordOrDefault(const json::Reader& r, std::string_view key, E fallback)
{
    const auto word = r.optional<std::string>(key);
    if (!word) return fallback;
    if (const auto value = enumFromWord<E>(*word)) return *value;
    throw std::invalid_argument("\"" + *word + "\" is not a valid value for \"" + std::string(key)
                                + "\", allowed: " + enumWordList<E>());
}

/// The warp object with its account secrets masked, for debug output.
Json maskedWarp(Json warp)
{
    for (const char* key : {"wireguard-config", "license-key", "account-id", "access-token"}) {
        const std::string value = warp[key].get<std::string>();
        if (!value.empty()) warp[key] = utf8(kMasked);
    }
    return warp;
}

} // namespace

QString OptionalRange::format() const
{
    QStringList parts;
    if (min) parts << QString::number(*min);
    if (max) parts << QString::number(*max);
    return parts.join('-');
}

QString OptionalRange::toString() const
{
    return "OptionalRange(min: " + (min ? QString::number(*min) : "null")
        + ", max: " + (max ? QString::number(*max) : "null") + ")";
}

OptionalRange OptionalRange::parse(const QString& text, bool allowEmpty)
{
    const QStringList parts = text.split('-');
    if (parts.size() == 1) {
        if (parts[0].isEmpty() && allowEmpty) return {};
        return OptionalRange{parseEnd(parts[0], text), std::nullopt};
    }
    if (parts.size() == 2) return OptionalRange{parseEnd(parts[0], text), parseEnd(parts[1], text)};
    throw std::invalid_argument("Invalid range: " + text.toStdString());
}

Json SingboxRule::toJson() const
{
    return Json{{"rule-set-url", optionalText(ruleSetUrl)},
                {"domains", optionalText(domains)},
                {"ip", optionalText(ip)},
                {"port", optionalText(port)},
                {"protocol", optionalText(protocol)},
                {"network", enumWord(network)},
                {"outbound", enumWord(outbound)}};
}

SingboxRule SingboxRule::fromJson(const json::Reader& r)
{
    return SingboxRule{r.optional<QString>("rule-set-url"),
                       r.optional<QString>("domains"),
                       r.optional<QString>("ip"),
                       r.optional<QString>("port"),
                       r.optional<QString>("protocol"),
                       wordOrDefault(r, "network", RuleNetwork::tcpAndUdp),
                       wordOrDefault(r, "outbound", RuleOutbound::proxy)};
}

QString SingboxRule::toString() const
{
    return "SingboxRule(ruleSetUrl: " + text(ruleSetUrl) + ", domains: " + text(domains) + ", ip: " + text(ip)
        + ", port: " + text(port) + ", protocol: " + text(protocol) + ", network: " + enumDebugText(network)
        + ", outbound: " + enumDebugText(outbound) + ")";
}

Json SingboxMuxOption::toJson() const
{
    return Json{
        {"enable", enable}, {"padding", padding}, {"max-streams", maxStreams}, {"protocol", enumWord(protocol)}};
}

QString SingboxMuxOption::toString() const
{
    return "SingboxMuxOption(enable: " + text(enable) + ", padding: " + text(padding)
        + ", maxStreams: " + text(maxStreams) + ", protocol: " + enumDebugText(protocol) + ")";
}

Json SingboxTlsTricks::toJson() const
{
    return Json{{"enable-fragment", enableFragment},
                {"fragment-size", utf8(fragmentSize.format())},
                {"fragment-sleep", utf8(fragmentSleep.format())},
                {"mixed-sni-case", mixedSniCase},
                {"enable-padding", enablePadding},
                {"padding-size", utf8(paddingSize.format())}};
}

QString SingboxTlsTricks::toString() const
{
    return "SingboxTlsTricks(enableFragment: " + text(enableFragment) + ", fragmentSize: " + fragmentSize.toString()
        + ", fragmentSleep: " + fragmentSleep.toString() + ", mixedSniCase: " + text(mixedSniCase)
        + ", enablePadding: " + text(enablePadding) + ", paddingSize: " + paddingSize.toString() + ")";
}

Json SingboxWarpOption::toJson() const
{
    return Json{{"enable", enable},
                {"mode", enumWord(mode)},
                {"wireguard-config", utf8(wireguardConfig)},
                {"license-key", utf8(licenseKey)},
                {"account-id", utf8(accountId)},
                {"access-token", utf8(accessToken)},
                {"clean-ip", utf8(cleanIp)},
                {"clean-port", cleanPort},
                {"noise", utf8(noise.format())},
                {"noise-size", utf8(noiseSize.format())},
                {"noise-delay", utf8(noiseDelay.format())},
                {"noise-mode", utf8(noiseMode)}};
}

QString SingboxWarpOption::toString() const
{
    return "SingboxWarpOption(enable: " + text(enable) + ", mode: " + enumDebugText(mode)
        + ", wireguardConfig: " + masked(wireguardConfig) + ", licenseKey: " + masked(licenseKey)
        + ", accountId: " + masked(accountId) + ", accessToken: " + masked(accessToken) + ", cleanIp: " + cleanIp
        + ", cleanPort: " + text(cleanPort) + ", noise: " + noise.toString() + ", noiseSize: " + noiseSize.toString()
        + ", noiseDelay: " + noiseDelay.toString() + ", noiseMode: " + noiseMode + ")";
}

qint64 intervalInSeconds(std::chrono::microseconds interval)
{
    return std::chrono::duration_cast<std::chrono::seconds>(interval).count();
}

Json SingboxConfigOption::toJson() const
{
    Json ruleList = Json::array();
    for (const auto& r : rules) ruleList.push_back(r.toJson());
    return Json{{"region", utf8(region)},
                {"block-ads", blockAds},
                {"execute-config-as-is", executeConfigAsIs},
                {"log-level", enumWord(logLevel)},
                {"resolve-destination", resolveDestination},
                {"ipv6-mode", enumWord(ipv6Mode)},
                {"remote-dns-address", utf8(remoteDnsAddress)},
                {"remote-dns-domain-strategy", enumWord(remoteDnsDomainStrategy)},
                {"direct-dns-address", utf8(directDnsAddress)},
                {"direct-dns-domain-strategy", enumWord(directDnsDomainStrategy)},
                {"mixed-port", mixedPort},
                {"tproxy-port", tproxyPort},
                {"local-dns-port", localDnsPort},
                {"tun-implementation", enumWord(tunImplementation)},
                {"mtu", mtu},
                {"strict-route", strictRoute},
                {"connection-test-url", utf8(connectionTestUrl)},
                {"url-test-interval", intervalInSeconds(urlTestInterval)},
                {"enable-clash-api", enableClashApi},
                {"clash-api-port", clashApiPort},
                {"enable-tun", enableTun},
                {"enable-tun-service", enableTunService},
                {"set-system-proxy", setSystemProxy},
                {"bypass-lan", bypassLan},
                {"allow-connection-from-lan", allowConnectionFromLan},
                {"enable-fake-dns", enableFakeDns},
                {"enable-dns-routing", enableDnsRouting},
                {"independent-dns-cache", independentDnsCache},
                {"rules", ruleList},
                {"mux", mux.toJson()},
                {"tls-tricks", tlsTricks.toJson()},
                {"warp", warp.toJson()},
                {"warp2", warp2.toJson()}};
}

QString SingboxConfigOption::format() const
{
    Json j = toJson();
    j["warp"] = maskedWarp(j["warp"]);
    j["warp2"] = maskedWarp(j["warp2"]);
    return QString::fromStdString(j.dump(2));
}

QString SingboxConfigOption::toString() const
{
    QStringList ruleTexts;
    for (const auto& r : rules) ruleTexts << r.toString();
    return "SingboxConfigOption(region: " + region + ", blockAds: " + text(blockAds)
        + ", executeConfigAsIs: " + text(executeConfigAsIs) + ", logLevel: " + enumDebugText(logLevel)
        + ", resolveDestination: " + text(resolveDestination) + ", ipv6Mode: " + enumDebugText(ipv6Mode)
        + ", remoteDnsAddress: " + remoteDnsAddress + ", remoteDnsDomainStrategy: "
        + enumDebugText(remoteDnsDomainStrategy) + ", directDnsAddress: " + directDnsAddress
        + ", directDnsDomainStrategy: " + enumDebugText(directDnsDomainStrategy) + ", mixedPort: " + text(mixedPort)
        + ", tproxyPort: " + text(tproxyPort) + ", localDnsPort: " + text(localDnsPort) + ", tunImplementation: "
        + enumDebugText(tunImplementation) + ", mtu: " + text(mtu) + ", strictRoute: " + text(strictRoute)
        + ", connectionTestUrl: " + connectionTestUrl + ", urlTestInterval: " + durationText(urlTestInterval)
        + ", enableClashApi: " + text(enableClashApi) + ", clashApiPort: " + text(clashApiPort)
        + ", enableTun: " + text(enableTun) + ", enableTunService: " + text(enableTunService)
        + ", setSystemProxy: " + text(setSystemProxy) + ", bypassLan: " + text(bypassLan)
        + ", allowConnectionFromLan: " + text(allowConnectionFromLan) + ", enableFakeDns: " + text(enableFakeDns)
        + ", enableDnsRouting: " + text(enableDnsRouting) + ", independentDnsCache: " + text(independentDnsCache)
        + ", rules: [" + ruleTexts.join(", ") + "], mux: " + mux.toString() + ", tlsTricks: " + tlsTricks.toString()
        + ", warp: " + warp.toString() + ", warp2: " + warp2.toString() + ")";
}

} // namespace tavrel::engine

std::size_t
std::hash<tavrel::engine::SingboxConfigOption>::operator()(const tavrel::engine::SingboxConfigOption& o) const noexcept
{
    // Equal records have equal JSON (the duration only differs below a second, which the
    // JSON drops; such records then merely share a hash).
    return std::hash<std::string>{}(o.toJson().dump());
}
