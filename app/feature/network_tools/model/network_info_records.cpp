#include "network_info_records.h"

#include <QRegularExpression>
#include <QStringList>

#include "app/feature/network_tools/data/tool_records.h"

namespace tavrel::tools {

namespace {

json::Json orNull(const std::optional<QString>& v)
{
    return v ? json::Json(v->toStdString()) : json::Json(nullptr);
}

QString optionalText(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}

const QRegularExpression& dottedQuad()
{
    static const QRegularExpression re(QStringLiteral(R"((\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3}))"));
    return re;
}

bool octetsInRange(const QRegularExpressionMatch& m)
{
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

} // namespace

QString interfaceTypeName(NetworkInterfaceType type)
{
    switch (type) {
    case NetworkInterfaceType::wifi: return QStringLiteral("wifi");
    case NetworkInterfaceType::mobile: return QStringLiteral("mobile");
    case NetworkInterfaceType::ethernet: return QStringLiteral("ethernet");
    case NetworkInterfaceType::vpn: return QStringLiteral("vpn");
    case NetworkInterfaceType::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

NetworkInterfaceType interfaceTypeFromName(const QString& name)
{
    const QString n = name.toLower();
    const auto any = [&](std::initializer_list<const char*> pieces) {
        for (const char* p : pieces)
            if (n.contains(QLatin1String(p))) return true;
        return false;
    };
    if (any({"wifi", "wlan"})) return NetworkInterfaceType::wifi;
    if (any({"eth", "en0"})) return NetworkInterfaceType::ethernet;
    if (any({"rmnet", "pdp"})) return NetworkInterfaceType::mobile;
    if (any({"tun", "tap", "vpn"})) return NetworkInterfaceType::vpn;
    return NetworkInterfaceType::other;
}

json::Json NetworkInterface::toJson() const
{
    json::Json list = json::Json::array();
    for (const QString& a : addresses) list.push_back(a.toStdString());
    json::Json j = json::Json::object();
    j["name"] = name.toStdString();
    j["type"] = interfaceTypeName(type).toStdString();
    j["addresses"] = std::move(list);
    j["macAddress"] = nullptr;
    j["isUp"] = nullptr;
    j["mtu"] = nullptr;
    return j;
}

QString NetworkInterface::toString() const
{
    return QStringLiteral(
               "NetworkInterface(name: %1, type: %2, addresses: [%3], macAddress: null, isUp: null, mtu: null)")
        .arg(name, interfaceTypeName(type), QStringList(addresses.begin(), addresses.end()).join(QStringLiteral(", ")));
}

json::Json DeviceNetworkInfo::toJson() const
{
    json::Json list = json::Json::array();
    for (const NetworkInterface& i : interfaces) list.push_back(i.toJson());
    json::Json j = json::Json::object();
    j["localIp"] = orNull(localIp);
    j["publicIp"] = orNull(publicIp);
    j["gateway"] = nullptr;
    j["dnsServers"] = nullptr;
    j["connectionType"] = nullptr;
    j["wifiName"] = nullptr;
    j["wifiSignalStrength"] = nullptr;
    j["carrierName"] = nullptr;
    j["networkGeneration"] = nullptr;
    j["interfaces"] = std::move(list);
    j["timestamp"] = toolTimeText(timestamp).toStdString();
    return j;
}

QString DeviceNetworkInfo::toString() const
{
    QStringList items;
    for (const NetworkInterface& i : interfaces) items << i.toString();
    return QStringLiteral("DeviceNetworkInfo(localIp: %1, publicIp: %2, gateway: null, dnsServers: null, "
                          "connectionType: null, wifiName: null, wifiSignalStrength: null, carrierName: null, "
                          "networkGeneration: null, interfaces: [%3], timestamp: %4)")
        .arg(optionalText(localIp), optionalText(publicIp), items.join(QStringLiteral(", ")), toolTimeText(timestamp));
}

std::optional<QString> extractPublicIp(PublicIpAnswer kind, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (kind == PublicIpAnswer::text) {
        const QRegularExpressionMatch m = dottedQuad().match(trimmed);
        if (!m.hasMatch() || !octetsInRange(m)) return std::nullopt;
        return m.captured(0);
    }
    try {
        const QByteArray utf8 = trimmed.toUtf8();
        const json::Json value = json::parseText(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        if (!value.is_object()) return std::nullopt;
        const auto it = value.find(kind == PublicIpAnswer::jsonQuery ? "query" : "ip");
        if (it == value.end() || it->is_null()) return std::nullopt;
        const QString form = it->is_string()
            ? QString::fromStdString(it->get<std::string>())
            : QString::fromStdString(it->dump(-1, ' ', false, json::Json::error_handler_t::replace));
        if (form.isEmpty()) return std::nullopt;
        // A member that is a dotted quad must be an address; anything else is taken as written.
        const QRegularExpressionMatch m = dottedQuad().match(form);
        if (m.hasMatch() && !octetsInRange(m)) return std::nullopt;
        return form;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tavrel::tools
