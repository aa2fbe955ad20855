#include "ping_records.h"

#include <algorithm>
#include <cmath>

#include "app/feature/network_tools/data/tool_records.h"

namespace tavrel::tools {

namespace {

qint64 requiredInt(const json::Reader& r, std::string_view key)
{
    const auto value = readOptionalTruncatedInt(r, key);
    if (!value) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
    return *value;
}

double requiredNumber(const json::Reader& r, std::string_view key)
{
    const auto it = r.raw().find(std::string(key));
    const std::string where = r.path() + "." + std::string(key);
    if (it == r.raw().end() || it->is_null()) throw json::JsonError(where + ": missing");
    if (!it->is_number()) throw json::JsonError(where + ": expected a number, got " + it->type_name());
    const double value = it->get<double>();
    if (!std::isfinite(value)) throw json::JsonError(where + ": not a finite number");
    return value;
}

bool requiredBool(const json::Reader& r, std::string_view key)
{
    const auto it = r.raw().find(std::string(key));
    const std::string where = r.path() + "." + std::string(key);
    if (it == r.raw().end() || !it->is_boolean()) throw json::JsonError(where + ": expected true or false");
    return it->get<bool>();
}

} // namespace

PingResult PingResult::fromJson(const json::Reader& r)
{
    PingResult p;
    p.sequence = requiredInt(r, "sequence");
    p.time = requiredInt(r, "time");
    p.ttl = requiredInt(r, "ttl");
    p.success = requiredBool(r, "success");
    p.error = r.optional<QString>("error");
    p.port = readOptionalTruncatedInt(r, "port");
    p.refused = r.optional<bool>("refused").value_or(false);
    return p;
}

json::Json PingResult::toJson() const
{
    json::Json j = json::Json::object();
    j["sequence"] = sequence;
    j["time"] = time;
    j["ttl"] = ttl;
    j["success"] = success;
    j["error"] = error ? json::Json(error->toStdString()) : json::Json(nullptr);
    if (port) j["port"] = *port;
    if (refused) j["refused"] = true;
    return j;
}

PingStatistics PingStatistics::fromJson(const json::Reader& r)
{
    PingStatistics s;
    s.host = readRequiredText(r, "host");
    s.ipAddress = readRequiredText(r, "ipAddress");
    s.transmitted = requiredInt(r, "transmitted");
    s.received = requiredInt(r, "received");
    s.packetLoss = requiredNumber(r, "packetLoss");
    s.minTime = requiredInt(r, "minTime");
    s.maxTime = requiredInt(r, "maxTime");
    s.avgTime = requiredInt(r, "avgTime");
    if (!r.has("results")) throw json::JsonError(r.path() + ".results: missing");
    s.results = r.records<PingResult>("results", &PingResult::fromJson);
    s.timestamp = readToolTime(r, "timestamp");
    return s;
}

json::Json PingStatistics::toJson() const
{
    json::Json j = json::Json::object();
    j["host"] = host.toStdString();
    j["ipAddress"] = ipAddress.toStdString();
    j["transmitted"] = transmitted;
    j["received"] = received;
    // A real number even when whole (100.0), as readers of the format expect.
    j["packetLoss"] = double(packetLoss);
    j["minTime"] = minTime;
    j["maxTime"] = maxTime;
    j["avgTime"] = avgTime;
    json::Json list = json::Json::array();
    for (const PingResult& p : results) list.push_back(p.toJson());
    j["results"] = std::move(list);
    j["timestamp"] = toolTimeText(timestamp).toStdString();
    return j;
}

PingStatistics buildPingStatistics(const QString& host, const QString& ipAddress, std::vector<PingResult> results,
                                   int transmitted, WallTime at)
{
    PingStatistics s;
    s.host = host;
    s.ipAddress = ipAddress;
    s.transmitted = transmitted != 0 ? transmitted : qint64(results.size());
    std::vector<qint64> times;
    for (const PingResult& p : results)
        if (p.success) times.push_back(p.time);
    s.received = qint64(times.size());
    s.packetLoss = s.transmitted == 0 ? 100.0 : double(s.transmitted - s.received) / double(s.transmitted) * 100.0;
    if (!times.empty()) {
        s.minTime = *std::min_element(times.begin(), times.end());
        s.maxTime = *std::max_element(times.begin(), times.end());
        double sum = 0;
        for (qint64 t : times) sum += double(t);
        s.avgTime = qint64(std::round(sum / double(times.size())));
    }
    s.results = std::move(results);
    s.timestamp = at;
    return s;
}

QString pingLossText(double packetLoss)
{
    return QString::number(packetLoss, 'f', 1) + QLatin1Char('%');
}

PingChartScale pingChartScale(const std::vector<PingResult>& results)
{
    PingChartScale scale;
    std::vector<qint64> times;
    std::vector<qint64> sequences;
    for (const PingResult& r : results) {
        if (!r.success) continue;
        times.push_back(r.time);
        sequences.push_back(r.sequence);
    }
    if (times.empty()) return scale;
    // Connection times are bounded by the probes' limits; the clamp only keeps the sums finite.
    const qint64 largest = std::clamp<qint64>(*std::max_element(times.begin(), times.end()), 0, qint64(1) << 40);
    constexpr qint64 kStep = 20;
    constexpr qint64 kMostLines = 10;
    const qint64 step = std::max<qint64>(1, (largest + kStep * kMostLines - 1) / (kStep * kMostLines)) * kStep;
    scale.top = std::max<qint64>(step, (largest + step - 1) / step * step);
    for (qint64 v = 0; v <= scale.top; v += step)
        scale.grid.push_back({double(v) / double(scale.top), QString::number(v) + QStringLiteral("ms")});
    const std::size_t n = times.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n == 1 ? 0.5 : double(i) / double(n - 1);
        const double y = double(std::clamp<qint64>(times[i], 0, scale.top)) / double(scale.top);
        scale.points.push_back({x, y, times[i]});
        scale.xLabels.push_back(QString::number(sequences[i]));
    }
    return scale;
}

} // namespace tavrel::tools
