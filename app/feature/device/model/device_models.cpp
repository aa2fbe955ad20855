#include "device_models.h"

#include <cmath>

namespace tavrel::device {

json::Json ReportDeviceRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["platform"] = json::utf8(platform);
    j["osVersion"] = json::utf8(osVersion);
    j["appVersion"] = json::utf8(appVersion);
    j["deviceModel"] = json::utf8(deviceModel);
    j["brand"] = json::utf8(brand);
    j["screenWidth"] = screenWidth;
    j["screenHeight"] = screenHeight;
    j["language"] = json::utf8(language);
    j["timezone"] = json::utf8(timezone);
    j["network"] = json::utf8(network);
    return j;
}

DeviceInfo DeviceInfo::fromJson(const json::Reader& r)
{
    DeviceInfo d;
    if (r.has("id")) {
        const json::Json& v = r.raw().at("id");
        if (v.is_number_integer()) d.id = v.get<qint64>();
        else if (v.is_number_float() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) < 9.0e15)
            d.id = qint64(std::trunc(v.get<double>()));
        else throw json::JsonError(r.path() + ".id: expected number, got " + v.type_name());
    }
    d.deviceName = r.get<QString>("device_name");
    d.platform = r.get<QString>("platform");
    d.lastSeenAt = r.get<QString>("last_seen_at");
    d.isSelf = r.get<bool>("is_self", false);
    return d;
}

json::Json DeviceInfo::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id;
    j["device_name"] = json::utf8(deviceName);
    j["platform"] = json::utf8(platform);
    j["last_seen_at"] = json::utf8(lastSeenAt);
    j["is_self"] = isSelf;
    return j;
}

bool shouldReport(bool force, qint64 nowMs, qint64 lastTs, const QString& lastVersion, const QString& version)
{
    if (force) return true;
    if (lastVersion != version) return true;
    return nowMs - lastTs >= kDeviceReportIntervalMs;
}

QString networkName(const std::optional<connectivity::ConnectionKinds>& kinds)
{
    using connectivity::ConnectionKind;
    if (!kinds) return QStringLiteral("unknown");
    if (kinds->isEmpty()) return QStringLiteral("none");
    ConnectionKind kind = kinds->first();
    for (const auto k : *kinds)
        if (k != ConnectionKind::none) {
            kind = k;
            break;
        }
    switch (kind) {
    case ConnectionKind::wifi: return QStringLiteral("wifi");
    case ConnectionKind::mobile: return QStringLiteral("mobile");
    case ConnectionKind::ethernet: return QStringLiteral("ethernet");
    case ConnectionKind::vpn: return QStringLiteral("vpn");
    case ConnectionKind::bluetooth: return QStringLiteral("bluetooth");
    case ConnectionKind::other: return QStringLiteral("other");
    case ConnectionKind::none: return QStringLiteral("none");
    }
    return QStringLiteral("other");
}

} // namespace tavrel::device
