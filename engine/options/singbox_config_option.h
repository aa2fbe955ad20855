#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"
#include "engine/options/option_enums.h"

namespace tavrel::engine {

/// An integer range whose ends may each be absent; written as "10-30", "10", "30" or "".
struct OptionalRange {
    std::optional<qint64> min;
    std::optional<qint64> max;
    bool operator==(const OptionalRange&) const = default;

    /// The present ends joined with "-".
    QString format() const;
    /// "OptionalRange(min: 10, max: 30)", an absent end as null.
    QString toString() const;
    /// Reads "a-b", "a" or (with `allowEmpty`) ""; throws std::invalid_argument otherwise.
    static OptionalRange parse(const QString& text, bool allowEmpty = false);
};

/// One routing rule; the texts go to the engine unparsed.
struct SingboxRule {
    std::optional<QString> ruleSetUrl;
    std::optional<QString> domains;
    std::optional<QString> ip;
    std::optional<QString> port;
    std::optional<QString> protocol;
    RuleNetwork network = RuleNetwork::tcpAndUdp;
    RuleOutbound outbound = RuleOutbound::proxy;
    bool operator==(const SingboxRule&) const = default;

    json::Json toJson() const;
    /// Texts must be strings or null; a word outside its table throws std::invalid_argument.
    static SingboxRule fromJson(const json::Reader& r);
    QString toString() const;
};

/// Multiplexing settings, under "mux".
struct SingboxMuxOption {
    bool enable = false;
    bool padding = false;
    qint64 maxStreams = 8;
    MuxProtocol protocol = MuxProtocol::h2mux;
    bool operator==(const SingboxMuxOption&) const = default;
    json::Json toJson() const;
    QString toString() const;
};

/// TLS fragmenting and padding, under "tls-tricks".
struct SingboxTlsTricks {
    bool enableFragment = false;
    OptionalRange fragmentSize{10, 30};
    OptionalRange fragmentSleep{2, 8};
    bool mixedSniCase = false;
    bool enablePadding = false;
    OptionalRange paddingSize{1, 1500};
    bool operator==(const SingboxTlsTricks&) const = default;
    json::Json toJson() const;
    QString toString() const;
};

/// One WireGuard tunnel ("warp") profile, under "warp" and "warp2".
struct SingboxWarpOption {
    bool enable = false;
    WarpDetourMode mode = WarpDetourMode::proxyOverWarp;
    /// Holds the tunnel's private key: never logged.
    QString wireguardConfig;
    /// Secret: never logged.
    QString licenseKey;
    /// Account data: never logged.
    QString accountId;
    /// Secret: never logged.
    QString accessToken;
    QString cleanIp = QStringLiteral("auto");
    qint64 cleanPort = 0;
    OptionalRange noise{1, 3};
    OptionalRange noiseSize{10, 30};
    OptionalRange noiseDelay{10, 30};
    QString noiseMode = QStringLiteral("m6");
    bool operator==(const SingboxWarpOption&) const = default;
    json::Json toJson() const;
    QString toString() const;
};

/// The public address that answers 204 at "/generate_204", for the engine's connection test.
inline const QString kDefaultConnectionTestUrl = QStringLiteral("http://connectivitycheck.gstatic.com/generate_204");

/// The engine options handed to the engine as one JSON object before every start. A default
/// record holds the value of every option with nothing stored.
struct SingboxConfigOption {
    QString region = QStringLiteral("other");
    bool blockAds = false;
    bool executeConfigAsIs = false;
    LogLevel logLevel = LogLevel::warn;
    bool resolveDestination = false;
    IPv6Mode ipv6Mode = IPv6Mode::disable;
    QString remoteDnsAddress = QStringLiteral("udp://1.1.1.1");
    DomainStrategy remoteDnsDomainStrategy = DomainStrategy::auto_;
    QString directDnsAddress = QStringLiteral("1.1.1.1");
    DomainStrategy directDnsDomainStrategy = DomainStrategy::auto_;
    qint64 mixedPort = 12334;
    qint64 tproxyPort = 12335;
    qint64 localDnsPort = 16450;
    TunImplementation tunImplementation = TunImplementation::mixed;
    qint64 mtu = 9000;
    bool strictRoute = true;
    QString connectionTestUrl = kDefaultConnectionTestUrl;
    std::chrono::microseconds urlTestInterval = std::chrono::seconds(600);
    bool enableClashApi = true;
    qint64 clashApiPort = 16756;
    bool enableTun = false;
    bool enableTunService = false;
    bool setSystemProxy = true;
    bool bypassLan = false;
    bool allowConnectionFromLan = false;
    bool enableFakeDns = false;
    bool enableDnsRouting = true;
    bool independentDnsCache = true;
    std::vector<SingboxRule> rules{SingboxRule{}};
    SingboxMuxOption mux;
    SingboxTlsTricks tlsTricks;
    SingboxWarpOption warp;
    SingboxWarpOption warp2;
    bool operator==(const SingboxConfigOption&) const = default;

    /// The 33 keys in their fixed order; what the engine receives (compact).
    json::Json toJson() const;
    /// The JSON indented by two spaces, for debug output: warp keys, tokens, account ids and
    /// WireGuard configurations are masked.
    QString format() const;
    /// "SingboxConfigOption(region: …, …, warp2: …)", with the same values masked.
    QString toString() const;
};

/// Whole seconds of a duration, a fraction cut off.
qint64 intervalInSeconds(std::chrono::microseconds interval);

} // namespace tavrel::engine

template <>
struct std::hash<tavrel::engine::SingboxConfigOption> {
    std::size_t operator()(const tavrel::engine::SingboxConfigOption& o) const noexcept;
};
