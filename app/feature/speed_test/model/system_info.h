#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "app/feature/speed_test/model/network_diagnostics.h"
#include "base/json/json_reader.h"

namespace tavrel::speed_test {

/// This machine's facts as the system information page shows them. A fact this desktop does
/// not have or does not tell (a carrier, a cellular signal, a Wi-Fi link on a wired machine)
/// is absent, never filled in.
struct SystemInfo {
    std::optional<QString> deviceModel;
    std::optional<QString> deviceBrand;
    std::optional<QString> osVersion;
    std::optional<QString> platform;
    std::optional<QString> hostName;
    std::optional<QString> networkType; ///< "WiFi", "以太网", ... of the default interface
    std::optional<QString> interfaceName;
    std::optional<QString> carrierName;
    std::optional<QString> ipAddress;
    std::optional<QString> macAddress; ///< of the default interface
    std::optional<QString> wifiSsid;
    std::optional<QString> wifiBssid;
    std::optional<int> wifiSignalStrength; ///< dBm
    std::optional<QString> wifiFrequency;
    std::optional<QString> cellularType;
    std::optional<int> cellularSignalStrength; ///< dBm
    std::optional<QString> mcc;
    std::optional<QString> mnc;
    bool operator==(const SystemInfo&) const = default;
    json::Json toJson() const;
};

/// A signal's word and colour.
struct SignalRating {
    QString word;
    QColor color;
    bool operator==(const SignalRating&) const = default;
};
SignalRating wifiSignalRating(int dbm);
SignalRating cellularSignalRating(int dbm);
/// "-45 dBm (优秀)".
QString signalText(int dbm, const SignalRating& rating);

/// What the page shows where a fact does not exist here.
inline constexpr auto kUnknownFact = "-";

} // namespace tavrel::speed_test
