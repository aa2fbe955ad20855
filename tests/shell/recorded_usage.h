#pragma once

// Usage the program recorded on earlier connections, written into its preference store as the
// connection statistics keep it (lists of sessions, samples and days, each one JSON text under
// its key), so that the usage dashboard has figures, charts and line names to show. The records
// reach into each of the dashboard's time ranges (today, the week, the month, the quarter, the
// year, all), and one line never measured a speed: its bar reads "—". Today's measured line is
// slow (under 1 Mbps): its speed chart's scale is a small one, whose labels need decimals.

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <map>
#include <nlohmann/json.hpp>

namespace tavrel::test {

namespace recorded_usage {

/// One recorded connection. `daysAgo` 0 puts it today, at `share` of the time since midnight.
struct Session {
    const char* serverId;
    const char* location;
    const char* country;
    const char* name;
    int daysAgo;
    double share;
    int minutes;
    double averageSpeed;
    int averagePing;
    double megabytes;
    const char* quality;
};

// "unknown" with no sample is a line that measured nothing.
constexpr Session kSessions[] = {
    {"jp:1", "日本", "JP", "日本 - 东京一线", 0, 0.3, 40, 0.9, 45, 820.5, "poor"},
    {"sg:2", "新加坡", "SG", "新加坡 - 二线", 0, 0.7, 2, 0, 0, 0.8, "unknown"},
    {"us:3", "美国", "US", "美国 - 洛杉矶", 3, 0, 25, 28.3, 88, 310, "fair"},
    {"de:1", "德国", "DE", "德国 - 法兰克福", 20, 0, 90, 96.2, 22, 1500, "excellent"},
    {"hk:3", "香港", "HK", "香港 - 三线", 60, 0, 15, 12.5, 140, 95, "poor"},
    {"uk:1", "英国", "GB", "英国 - 伦敦", 200, 0, 55, 55, 58, 640, "good"},
    {"kr:1", "韩国", "KR", "韩国 - 首尔", 500, 0, 30, 34, 70, 120, "fair"},
};

inline std::string localText(const QDateTime& t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

/// The stored lists, keyed as the program keeps them.
inline nlohmann::ordered_json lists(const QDateTime& now)
{
    using json = nlohmann::ordered_json;
    const QDateTime midnight = now.date().startOfDay();
    json sessions = json::array(), samples = json::array();
    std::map<qint64, json> days;
    int n = 0;
    for (const Session& s : kSessions) {
        const QDateTime start = s.daysAgo == 0 ? midnight.addMSecs(qint64(double(midnight.msecsTo(now)) * s.share))
                                               : now.addDays(-s.daysAgo).addSecs(-3600);
        const QDateTime end = start.addSecs(s.minutes * 60);
        // Today's measured line takes enough samples for the chart's clock labels; a sample
        // whose latency test timed out holds 0, a gap in the latency line.
        const int taken = s.averageSpeed > 0 ? (s.daysAgo == 0 ? 8 : 3) : 0;
        json tests = json::array();
        for (int i = 0; i < taken; ++i) {
            const double wobble = 0.7 + 0.1 * ((i * 7 + n) % 6);
            json sample{{"downloadSpeed", s.averageSpeed * wobble},
                        {"uploadSpeed", s.averageSpeed * wobble * 0.35},
                        {"ping", i % 4 == 2 ? 0 : qint64(s.averagePing * (1.3 - wobble / 2))},
                        {"dataUsage", s.megabytes / taken},
                        {"timestamp", localText(start.addSecs(qint64(s.minutes) * 60 * (i + 1) / (taken + 1)))},
                        {"serverId", s.serverId}};
            samples.push_back(sample);
            tests.push_back(sample);
        }
        sessions.push_back(json{{"id", "recorded-" + std::to_string(++n)},
                                {"startTime", localText(start)},
                                {"endTime", localText(end)},
                                {"serverId", s.serverId},
                                {"serverLocation", s.location},
                                {"serverCountry", s.country},
                                {"serverName", s.name},
                                {"duration", qint64(s.minutes) * 60000},
                                {"dataTransferred", s.megabytes},
                                {"averageSpeed", s.averageSpeed},
                                {"averagePing", s.averagePing},
                                {"quality", s.quality},
                                {"speedTests", tests}});
        const QDateTime day = start.date().startOfDay();
        json& d = days[day.toMSecsSinceEpoch()];
        if (d.is_null())
            d = json{{"date", localText(day)}, {"totalUsage", 0.0},          {"uploadUsage", 0.0},
                     {"downloadUsage", 0.0},   {"appUsage", json::object()}, {"serverUsage", json::object()}};
        d["totalUsage"] = d["totalUsage"].get<double>() + s.megabytes;
        d["uploadUsage"] = d["uploadUsage"].get<double>() + s.megabytes * 0.2;
        d["downloadUsage"] = d["downloadUsage"].get<double>() + s.megabytes * 0.8;
        d["serverUsage"][s.location] = s.megabytes;
    }
    json dayList = json::array();
    for (auto& [at, d] : days) dayList.push_back(d);
    return json{{"analytics_sessions", sessions.dump()},
                {"analytics_samples", samples.dump()},
                {"analytics_days", dayList.dump()}};
}

} // namespace recorded_usage

/// Adds the recorded usage to the preference store in `folder` (the program's data folder, the
/// signed-in session already stored there); false when the store could not be read or written.
inline bool storeRecordedUsage(const QString& folder, const QDateTime& now = QDateTime::currentDateTime())
{
    const QString path = folder + QStringLiteral("/preferences.json");
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    nlohmann::ordered_json stored = nlohmann::ordered_json::parse(in.readAll().toStdString(), nullptr, false);
    in.close();
    if (!stored.is_object()) return false;
    stored.update(recorded_usage::lists(now));
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::fromStdString(stored.dump())) >= 0 && out.commit();
}

} // namespace tavrel::test
