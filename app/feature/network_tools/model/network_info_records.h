#pragma once

// The network-information tool's records, the kind of an interface, and the reading of the
// public-address providers' answers. Needs nothing beyond base, so the fuzz target builds it.

#include <QString>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

enum class NetworkInterfaceType { wifi, mobile, ethernet, vpn, other };

/// "wifi", "mobile", "ethernet", "vpn", "other".
QString interfaceTypeName(NetworkInterfaceType type);
/// The kind guessed from an interface's name alone (lower-cased: "wifi"/"wlan", "eth"/"en0",
/// "rmnet"/"pdp", "tun"/"tap"/"vpn", in that order; else other).
NetworkInterfaceType interfaceTypeFromName(const QString& name);

/// One network interface as the tool shows it.
struct NetworkInterface {
    QString name;
    NetworkInterfaceType type = NetworkInterfaceType::other;
    std::vector<QString> addresses; ///< in the order the system reports them
    // macAddress, isUp and mtu are never known here: written as null.

    json::Json toJson() const;
    QString toString() const;
    bool operator==(const NetworkInterface&) const = default;
};

/// The result of one gathering.
struct DeviceNetworkInfo {
    std::optional<QString> localIp; ///< the first IPv4 address, over all interfaces, that is not loopback
    std::optional<QString> publicIp; ///< absent when no provider answered
    std::vector<NetworkInterface> interfaces;
    WallTime timestamp;
    // gateway, dnsServers, connectionType, wifiName, wifiSignalStrength, carrierName and
    // networkGeneration are never known here: written as null.

    json::Json toJson() const;
    QString toString() const;
    bool operator==(const DeviceNetworkInfo&) const = default;
};

/// How a public-address provider answers.
enum class PublicIpAnswer {
    text, ///< the first dotted quad anywhere in the text
    jsonQuery, ///< member "query" of a JSON object
    jsonIp, ///< member "ip" of a JSON object
};

/// The public address in a provider's answer (already decoded to text), or none, so the next
/// provider is asked. A dotted quad with a part above 255 is no address: none.
std::optional<QString> extractPublicIp(PublicIpAnswer kind, const QString& text);

} // namespace tavrel::tools
