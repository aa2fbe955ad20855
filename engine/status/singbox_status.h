#pragma once

#include <QString>
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::engine {

/// Why the engine stopped on its own, as it reports it.
enum class SingboxAlert {
    requestVPNPermission,
    requestNotificationPermission,
    emptyConfiguration,
    startCommandServer,
    createService,
    startService,
};
/// "SingboxAlert." and the member's name.
QString describe(SingboxAlert alert);
/// The member whose name equals `name`, both lower-cased; none when no member matches.
std::optional<SingboxAlert> singboxAlertFromName(std::string_view name);

/// The engine is stopped, possibly with the reason it stopped on its own.
struct SingboxStopped {
    std::optional<SingboxAlert> alert;
    std::optional<QString> message;
    bool operator==(const SingboxStopped&) const = default;
};
/// The engine is starting.
struct SingboxStarting {
    bool operator==(const SingboxStarting&) const = default;
};
/// The engine runs.
struct SingboxStarted {
    bool operator==(const SingboxStarted&) const = default;
};
/// The engine is stopping.
struct SingboxStopping {
    bool operator==(const SingboxStopping&) const = default;
};
/// The engine's status as it reports it on the status port.
using SingboxStatus = std::variant<SingboxStopped, SingboxStarting, SingboxStarted, SingboxStopping>;
/// "SingboxStatus.stopped(alert: …, message: …)", "SingboxStatus.starting()" and so on.
QString describe(const SingboxStatus& status);

/// Traffic figures of the running engine, as the statistics client reports them.
struct SingboxStats {
    qint64 connectionsIn = 0;
    qint64 connectionsOut = 0;
    /// Bytes per second.
    qint64 uplink = 0;
    /// Bytes per second.
    qint64 downlink = 0;
    qint64 uplinkTotal = 0;
    qint64 downlinkTotal = 0;
    bool operator==(const SingboxStats&) const = default;
    QString toString() const;
    json::Json toJson() const;
};

/// The kinds of outbound, in a fixed order: the index is part of the contract.
enum class ProxyType {
    direct,
    block,
    dns,
    socks,
    http,
    shadowsocks,
    vmess,
    trojan,
    naive,
    wireguard,
    hysteria,
    tor,
    ssh,
    shadowtls,
    shadowsocksr,
    vless,
    tuic,
    hysteria2,
    selector,
    urltest,
    warp,
    unknown,
};
inline constexpr int kProxyTypeCount = 22;
/// The member's name, which is also its JSON word.
const char* proxyTypeName(ProxyType type);
/// "ProxyType." and the member's name.
QString describe(ProxyType type);
/// The first member equal to the lower-cased text; `unknown` for no text or no match.
ProxyType proxyTypeFromText(std::optional<std::string_view> text);
/// The group kinds: `selector` and `urltest`.
inline constexpr std::array<ProxyType, 2> groupValues{ProxyType::selector, ProxyType::urltest};
inline bool isGroup(ProxyType type)
{
    return type == ProxyType::selector || type == ProxyType::urltest;
}

/// One member of an outbound group.
struct SingboxOutboundGroupItem {
    QString tag;
    ProxyType type = ProxyType::unknown;
    /// Milliseconds of the last URL test; below 1 not measured yet, above 65000 a time-out.
    qint64 urlTestDelay = 0;
    bool operator==(const SingboxOutboundGroupItem&) const = default;
    QString toString() const;
    json::Json toJson() const;
};

/// An outbound group of the running engine.
struct SingboxOutboundGroup {
    QString tag;
    ProxyType type = ProxyType::unknown;
    /// The tag of the member currently chosen.
    QString selected;
    std::vector<SingboxOutboundGroupItem> items;
    bool operator==(const SingboxOutboundGroup&) const = default;
    QString toString() const;
    json::Json toJson() const;
};

/// Reads a status-port message. The error is the decoder's text for bad JSON, otherwise
/// "unexpected status [" + the value + "]".
std::expected<SingboxStatus, std::string> parseSingboxStatus(std::string_view text);
/// Reads a statistics message (not an "error:" report): an object with the six numbers.
std::expected<SingboxStats, std::string> parseSingboxStats(std::string_view text);
/// Reads an active-groups message (not an "error:" report): an array of group objects.
/// One bad element makes the whole message an error.
std::expected<std::vector<SingboxOutboundGroup>, std::string> parseSingboxOutboundGroups(std::string_view text);

/// For a command-client message beginning with "error:": the text with that prefix removed.
std::optional<std::string> commandClientError(std::string_view text);

} // namespace tavrel::engine
