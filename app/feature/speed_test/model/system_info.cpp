#include "system_info.h"

namespace tavrel::speed_test {

namespace {
json::Json fact(const std::optional<QString>& v)
{
    return v ? json::Json(json::utf8(*v)) : json::Json(nullptr);
}
json::Json fact(const std::optional<int>& v)
{
    return v ? json::Json(*v) : json::Json(nullptr);
}
} // namespace

json::Json SystemInfo::toJson() const
{
    return json::Json{{"deviceModel", fact(deviceModel)},
                      {"deviceBrand", fact(deviceBrand)},
                      {"osVersion", fact(osVersion)},
                      {"platform", fact(platform)},
                      {"hostName", fact(hostName)},
                      {"networkType", fact(networkType)},
                      {"interfaceName", fact(interfaceName)},
                      {"carrierName", fact(carrierName)},
                      {"ipAddress", fact(ipAddress)},
                      {"macAddress", fact(macAddress)},
                      {"wifiSsid", fact(wifiSsid)},
                      {"wifiBssid", fact(wifiBssid)},
                      {"wifiSignalStrength", fact(wifiSignalStrength)},
                      {"wifiFrequency", fact(wifiFrequency)},
                      {"cellularType", fact(cellularType)},
                      {"cellularSignalStrength", fact(cellularSignalStrength)},
                      {"mcc", fact(mcc)},
                      {"mnc", fact(mnc)}};
}

SignalRating wifiSignalRating(int dbm)
{
    if (dbm >= -50) return {QStringLiteral("优秀"), kRatingGreen};
    if (dbm >= -60) return {QStringLiteral("良好"), kRatingBlue};
    if (dbm >= -70) return {QStringLiteral("一般"), kRatingOrange};
    return {QStringLiteral("较差"), kRatingRed};
}

SignalRating cellularSignalRating(int dbm)
{
    if (dbm >= -70) return {QStringLiteral("优秀"), kRatingGreen};
    if (dbm >= -85) return {QStringLiteral("良好"), kRatingBlue};
    if (dbm >= -100) return {QStringLiteral("一般"), kRatingOrange};
    return {QStringLiteral("较差"), kRatingRed};
}

QString signalText(int dbm, const SignalRating& rating)
{
    return QStringLiteral("%1 dBm (%2)").arg(dbm).arg(rating.word);
}

} // namespace tavrel::speed_test
