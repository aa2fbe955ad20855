#include "statistics_records.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "base/time/wall_time.h"

namespace tavrel::statistics {

namespace {

using json::Json;
using json::utf8;

qint64 toMicros(WallTime t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

WallTime fromMicros(qint64 us)
{
    return WallTime(std::chrono::microseconds(us));
}

// Stored numbers come from our own files, but a damaged file may hold anything: a figure that
// is not finite would poison every sum it enters.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

WallTime timeField(const json::Reader& r, std::string_view key)
{
    const auto text = r.optional<QString>(key);
    if (!text) return WallTime{};
    const auto t = parseIsoLocalText(*text);
    if (!t) throw json::JsonError(r.path() + "." + std::string(key) + ": not a local date-time");
    return *t;
}

UsageMap usageMap(const json::Reader& r, std::string_view key)
{
    UsageMap out;
    if (!r.has(key)) return out;
    const Json raw = r.get<Json>(key);
    if (!raw.is_object()) throw json::JsonError(r.path() + "." + std::string(key) + ": expected object");
    for (const auto& [k, v] : raw.items()) {
        if (!v.is_number()) throw json::JsonError(r.path() + "." + std::string(key) + ": expected number");
        addUsage(out, QString::fromStdString(k), finiteOrZero(v.get<double>()));
    }
    return out;
}

Json usageJson(const UsageMap& map)
{
    Json out = Json::object();
    for (const auto& [k, v] : map) out[utf8(k)] = v;
    return out;
}

template <class T>
std::expected<std::vector<T>, std::string> decodeList(std::string_view text, T (*fromJson)(const json::Reader&))
{
    try {
        const Json doc = json::parseText(text);
        if (!doc.is_array()) return std::unexpected(std::string("expected a list"));
        std::vector<T> out;
        out.reserve(doc.size());
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (!doc[i].is_object()) return std::unexpected("[" + std::to_string(i) + "]: expected object");
            out.push_back(fromJson(json::Reader(doc[i], "[" + std::to_string(i) + "]")));
        }
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

template <class T>
std::string encodeList(const std::vector<T>& list)
{
    Json out = Json::array();
    for (const auto& item : list) out.push_back(item.toJson());
    return out.dump();
}

} // namespace

QString qualityName(ConnectionQuality quality)
{
    switch (quality) {
    case ConnectionQuality::excellent: return QStringLiteral("excellent");
    case ConnectionQuality::good: return QStringLiteral("good");
    case ConnectionQuality::fair: return QStringLiteral("fair");
    case ConnectionQuality::poor: return QStringLiteral("poor");
    case ConnectionQuality::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<ConnectionQuality> qualityFromName(const QString& name)
{
    for (auto q : {ConnectionQuality::excellent, ConnectionQuality::good, ConnectionQuality::fair,
                   ConnectionQuality::poor, ConnectionQuality::unknown})
        if (qualityName(q) == name) return q;
    return std::nullopt;
}

ConnectionQuality rateSession(double averageSpeed, qint64 averagePing)
{
    if (averageSpeed > 80 && averagePing < 30) return ConnectionQuality::excellent;
    if (averageSpeed > 50 && averagePing < 60) return ConnectionQuality::good;
    if (averageSpeed > 20 && averagePing < 100) return ConnectionQuality::fair;
    return ConnectionQuality::poor;
}

QString isoLocalText(WallTime t)
{
    const qint64 us = toMicros(t);
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    const qint64 micro = us - ms * 1000;
    QString text =
        QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micro != 0) text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<WallTime> parseIsoLocalText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{3})(\\d{3})?$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) return std::nullopt;
    const auto at = wallTimeFromMs(local.toMSecsSinceEpoch());
    if (!at) return std::nullopt;
    const qint64 micro = m.captured(8).isEmpty() ? 0 : m.captured(8).toInt();
    return *at + std::chrono::microseconds(micro);
}

WallTime localMidnight(WallTime t)
{
    const qint64 us = toMicros(t);
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    return fromMicros(day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch() * 1000);
}

json::Json NetworkStats::toJson() const
{
    return Json{{"downloadSpeed", downloadSpeed},
                {"uploadSpeed", uploadSpeed},
                {"ping", ping},
                {"dataUsage", dataUsage},
                {"timestamp", utf8(isoLocalText(timestamp))},
                {"serverId", utf8(serverId)}};
}

NetworkStats NetworkStats::fromJson(const json::Reader& r)
{
    NetworkStats s;
    s.downloadSpeed = finiteOrZero(r.get<double>("downloadSpeed"));
    s.uploadSpeed = finiteOrZero(r.get<double>("uploadSpeed"));
    s.ping = r.get<qint64>("ping");
    s.dataUsage = finiteOrZero(r.get<double>("dataUsage"));
    s.timestamp = timeField(r, "timestamp");
    s.serverId = r.get<QString>("serverId");
    return s;
}

json::Json ConnectionSession::toJson() const
{
    Json tests = Json::array();
    for (const auto& t : speedTests) tests.push_back(t.toJson());
    return Json{{"id", utf8(id)},
                {"startTime", utf8(isoLocalText(startTime))},
                {"endTime", utf8(isoLocalText(endTime))},
                {"serverId", utf8(serverId)},
                {"serverLocation", utf8(serverLocation)},
                {"serverCountry", utf8(serverCountry)},
                {"serverName", utf8(serverName)},
                {"duration", qint64(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count())},
                {"dataTransferred", dataTransferred},
                {"averageSpeed", averageSpeed},
                {"averagePing", averagePing},
                {"quality", utf8(qualityName(quality))},
                {"speedTests", tests}};
}

ConnectionSession ConnectionSession::fromJson(const json::Reader& r)
{
    ConnectionSession s;
    s.id = r.get<QString>("id");
    s.startTime = timeField(r, "startTime");
    s.endTime = timeField(r, "endTime");
    s.serverId = r.get<QString>("serverId");
    s.serverLocation = r.get<QString>("serverLocation");
    s.serverCountry = r.get<QString>("serverCountry");
    s.serverName = r.get<QString>("serverName");
    const qint64 ms = r.get<qint64>("duration");
    // Beyond this the microseconds would overflow; no real session comes near it.
    constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max() / 1000;
    if (ms < -kMaxMs || ms > kMaxMs) throw json::JsonError(r.path() + ".duration: out of range");
    s.duration = std::chrono::milliseconds(ms);
    s.dataTransferred = finiteOrZero(r.get<double>("dataTransferred"));
    s.averageSpeed = finiteOrZero(r.get<double>("averageSpeed"));
    s.averagePing = r.get<qint64>("averagePing");
    const QString quality = r.get<QString>("quality", QStringLiteral("unknown"));
    const auto q = qualityFromName(quality);
    if (!q) throw json::JsonError(r.path() + ".quality: unknown value");
    s.quality = *q;
    s.speedTests = r.records("speedTests", &NetworkStats::fromJson);
    return s;
}

void addUsage(UsageMap& map, const QString& key, double amount)
{
    for (auto& [k, v] : map)
        if (k == key) {
            v += amount;
            return;
        }
    map.emplace_back(key, amount);
}

json::Json DataUsageStats::toJson() const
{
    return Json{{"date", utf8(isoLocalText(date))}, {"totalUsage", totalUsage},
                {"uploadUsage", uploadUsage},       {"downloadUsage", downloadUsage},
                {"appUsage", usageJson(appUsage)},  {"serverUsage", usageJson(serverUsage)}};
}

DataUsageStats DataUsageStats::fromJson(const json::Reader& r)
{
    DataUsageStats d;
    d.date = timeField(r, "date");
    d.totalUsage = finiteOrZero(r.get<double>("totalUsage"));
    d.uploadUsage = finiteOrZero(r.get<double>("uploadUsage"));
    d.downloadUsage = finiteOrZero(r.get<double>("downloadUsage"));
    d.appUsage = usageMap(r, "appUsage");
    d.serverUsage = usageMap(r, "serverUsage");
    return d;
}

std::expected<std::vector<NetworkStats>, std::string> decodeStoredSamples(std::string_view text)
{
    return decodeList(text, &NetworkStats::fromJson);
}
std::expected<std::vector<ConnectionSession>, std::string> decodeStoredSessions(std::string_view text)
{
    return decodeList(text, &ConnectionSession::fromJson);
}
std::expected<std::vector<DataUsageStats>, std::string> decodeStoredDays(std::string_view text)
{
    return decodeList(text, &DataUsageStats::fromJson);
}
std::string encodeStoredSamples(const std::vector<NetworkStats>& list)
{
    return encodeList(list);
}
std::string encodeStoredSessions(const std::vector<ConnectionSession>& list)
{
    return encodeList(list);
}
std::string encodeStoredDays(const std::vector<DataUsageStats>& list)
{
    return encodeList(list);
}

QString shortestDecimal(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString sessionSummaryText(const ConnectionSession& s)
{
    const auto ms = [](WallTime t) {
        return QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    QString location = s.serverLocation;
    location.replace(QLatin1Char('|'), QChar(0xFF5C)); // the full-width bar reads the same
    return s.id + u'|' + ms(s.startTime) + u'|' + ms(s.endTime) + u'|' + location + u'|'
        + shortestDecimal(s.dataTransferred);
}

} // namespace tavrel::statistics
