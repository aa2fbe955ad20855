#include "singbox_status.h"

#include <QStringList>
#include <cmath>
#include <limits>

#include "base/async/async_value.h"

namespace tavrel::engine {

using json::Json;
using json::JsonError;
using json::Reader;

namespace {

constexpr std::array<const char*, 6> kAlertNames{"requestVPNPermission", "requestNotificationPermission",
                                                 "emptyConfiguration",   "startCommandServer",
                                                 "createService",        "startService"};

constexpr std::array<const char*, kProxyTypeCount> kProxyTypeNames{
    "direct", "block",     "dns",      "socks",   "http", "shadowsocks", "vmess",        "trojan",
    "naive",  "wireguard", "hysteria", "tor",     "ssh",  "shadowtls",   "shadowsocksr", "vless",
    "tuic",   "hysteria2", "selector", "urltest", "warp", "unknown"};

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

QString orNull(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}

/// A JSON number as a 64-bit integer, a fraction cut toward zero; none for anything else.
std::optional<qint64> truncated(const Json& v)
{
    if (v.is_number_unsigned()) {
        if (v.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(v.get<quint64>());
    }
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

std::string childPath(const Reader& r, std::string_view key)
{
    return r.path().empty() ? std::string(key) : r.path() + "." + std::string(key);
}

qint64 requiredNumber(const Reader& r, std::string_view key)
{
    const auto it = r.raw().find(key);
    if (it == r.raw().end()) throw JsonError(childPath(r, key) + ": missing");
    if (!it->is_number()) throw JsonError(childPath(r, key) + ": expected number, got " + it->type_name());
    const auto n = truncated(*it);
    if (!n) throw JsonError(childPath(r, key) + ": number out of range");
    return *n;
}

QString requiredText(const Reader& r, std::string_view key)
{
    if (!r.has(key)) throw JsonError(childPath(r, key) + ": expected string, got null");
    return r.get<QString>(key);
}

/// "type": a text, or absent or null; anything else fails the message.
ProxyType kindOf(const Reader& r)
{
    const auto text = r.optional<std::string>("type");
    return proxyTypeFromText(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

SingboxOutboundGroupItem itemFromJson(const Reader& r)
{
    return SingboxOutboundGroupItem{requiredText(r, "tag"), kindOf(r), requiredNumber(r, "url-test-delay")};
}

SingboxOutboundGroup groupFromJson(const Reader& r)
{
    return SingboxOutboundGroup{requiredText(r, "tag"), kindOf(r), requiredText(r, "selected"),
                                r.records("items", &itemFromJson)};
}

template <class T>
QString joined(const std::vector<T>& items)
{
    QStringList parts;
    for (const auto& i : items) parts << i.toString();
    return "[" + parts.join(", ") + "]";
}

} // namespace

QString describe(SingboxAlert alert)
{
    return QStringLiteral("SingboxAlert.") + kAlertNames[size_t(alert)];
}

std::optional<SingboxAlert> singboxAlertFromName(std::string_view name)
{
    const std::string wanted = lower(name);
    for (size_t i = 0; i < kAlertNames.size(); ++i)
        if (lower(kAlertNames[i]) == wanted) return SingboxAlert(i);
    return std::nullopt;
}

QString describe(const SingboxStatus& status)
{
    return std::visit(overloaded{
                          [](const SingboxStopped& s) {
                              return "SingboxStatus.stopped(alert: " + (s.alert ? describe(*s.alert) : "null")
                                  + ", message: " + orNull(s.message) + ")";
                          },
                          [](const SingboxStarting&) { return QStringLiteral("SingboxStatus.starting()"); },
                          [](const SingboxStarted&) { return QStringLiteral("SingboxStatus.started()"); },
                          [](const SingboxStopping&) { return QStringLiteral("SingboxStatus.stopping()"); },
                      },
                      status);
}

QString SingboxStats::toString() const
{
    return QStringLiteral("SingboxStats(connectionsIn: %1, connectionsOut: %2, uplink: %3, downlink: %4, "
                          "uplinkTotal: %5, downlinkTotal: %6)")
        .arg(connectionsIn)
        .arg(connectionsOut)
        .arg(uplink)
        .arg(downlink)
        .arg(uplinkTotal)
        .arg(downlinkTotal);
}

Json SingboxStats::toJson() const
{
    return Json{{"connections-in", connectionsIn},
                {"connections-out", connectionsOut},
                {"uplink", uplink},
                {"downlink", downlink},
                {"uplink-total", uplinkTotal},
                {"downlink-total", downlinkTotal}};
}

const char* proxyTypeName(ProxyType type)
{
    return kProxyTypeNames[size_t(type)];
}

QString describe(ProxyType type)
{
    return QStringLiteral("ProxyType.") + proxyTypeName(type);
}

ProxyType proxyTypeFromText(std::optional<std::string_view> text)
{
    if (!text) return ProxyType::unknown;
    const std::string wanted = lower(*text);
    for (size_t i = 0; i < kProxyTypeNames.size(); ++i)
        if (wanted == kProxyTypeNames[i]) return ProxyType(i);
    return ProxyType::unknown;
}

QString SingboxOutboundGroupItem::toString() const
{
    return "SingboxOutboundGroupItem(tag: " + tag + ", type: " + describe(type)
        + ", urlTestDelay: " + QString::number(urlTestDelay) + ")";
}

Json SingboxOutboundGroupItem::toJson() const
{
    return Json{{"tag", json::utf8(tag)}, {"type", proxyTypeName(type)}, {"url-test-delay", urlTestDelay}};
}

QString SingboxOutboundGroup::toString() const
{
    return "SingboxOutboundGroup(tag: " + tag + ", type: " + describe(type) + ", selected: " + selected
        + ", items: " + joined(items) + ")";
}

Json SingboxOutboundGroup::toJson() const
{
    Json list = Json::array();
    for (const auto& i : items) list.push_back(i.toJson());
    return Json{
        {"tag", json::utf8(tag)}, {"type", proxyTypeName(type)}, {"selected", json::utf8(selected)}, {"items", list}};
}

std::expected<SingboxStatus, std::string> parseSingboxStatus(std::string_view text)
{
    Json value;
    try {
        value = json::parseText(text);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    const auto textOrNull = [](const Json& v) { return v.is_string() || v.is_null(); };
    if (value.is_object()) {
        const auto status = value.find("status");
        if (status != value.end() && status->is_string()) {
            const std::string& s = status->get_ref<const std::string&>();
            if (s == "Stopped") {
                const auto alert = value.find("alert");
                const auto message = value.find("message");
                if (alert != value.end() && message != value.end() && textOrNull(*alert) && textOrNull(*message)) {
                    SingboxStopped stopped;
                    if (alert->is_string()) stopped.alert = singboxAlertFromName(alert->get_ref<const std::string&>());
                    if (message->is_string()) stopped.message = QString::fromStdString(message->get<std::string>());
                    return stopped;
                }
                return SingboxStopped{};
            }
            if (s == "Starting") return SingboxStarting{};
            if (s == "Started") return SingboxStarted{};
            if (s == "Stopping") return SingboxStopping{};
        }
    }
    return std::unexpected("unexpected status [" + value.dump() + "]");
}

std::expected<SingboxStats, std::string> parseSingboxStats(std::string_view text)
{
    try {
        const Json value = json::parseText(text);
        const Reader r(value);
        return SingboxStats{requiredNumber(r, "connections-in"), requiredNumber(r, "connections-out"),
                            requiredNumber(r, "uplink"),         requiredNumber(r, "downlink"),
                            requiredNumber(r, "uplink-total"),   requiredNumber(r, "downlink-total")};
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::expected<std::vector<SingboxOutboundGroup>, std::string> parseSingboxOutboundGroups(std::string_view text)
{
    try {
        const Json value = json::parseText(text);
        if (!value.is_array()) throw JsonError(std::string("value: expected list, got ") + value.type_name());
        std::vector<SingboxOutboundGroup> groups;
        for (size_t i = 0; i < value.size(); ++i)
            groups.push_back(groupFromJson(Reader(value[i], "[" + std::to_string(i) + "]")));
        return groups;
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::optional<std::string> commandClientError(std::string_view text)
{
    constexpr std::string_view prefix = "error:";
    if (!text.starts_with(prefix)) return std::nullopt;
    return std::string(text.substr(prefix.size()));
}

} // namespace tavrel::engine
