#include "analytics_models.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace tavrel::analytics {

namespace {

using json::Json;
using json::utf8;

qint64 toMs(WallTime t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

WallTime fromLocal(const QDate& date, const QTime& time = QTime(0, 0))
{
    return WallTime(std::chrono::milliseconds(QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch()));
}

// Midnight of (y, m, d) where a month below 1 moves into the year before and a day past the
// month's end runs on into the next month.
WallTime midnightOf(int y, int m, int d)
{
    const int zeroBased = m - 1;
    const int yearShift = zeroBased >= 0 ? zeroBased / 12 : -((-zeroBased + 11) / 12);
    const int month = zeroBased - yearShift * 12 + 1;
    const QDate first(y + yearShift, month, 1);
    return fromLocal(first.addDays(d - 1));
}

} // namespace

QString timeRangeLabel(AnalyticsTimeRange range)
{
    switch (range) {
    case AnalyticsTimeRange::today: return QStringLiteral("今天");
    case AnalyticsTimeRange::week: return QStringLiteral("本周");
    case AnalyticsTimeRange::month: return QStringLiteral("本月");
    case AnalyticsTimeRange::quarter: return QStringLiteral("本季度");
    case AnalyticsTimeRange::year: return QStringLiteral("本年");
    case AnalyticsTimeRange::all: return QStringLiteral("全部");
    }
    return {};
}

QString timeRangeName(AnalyticsTimeRange range)
{
    switch (range) {
    case AnalyticsTimeRange::today: return QStringLiteral("today");
    case AnalyticsTimeRange::week: return QStringLiteral("week");
    case AnalyticsTimeRange::month: return QStringLiteral("month");
    case AnalyticsTimeRange::quarter: return QStringLiteral("quarter");
    case AnalyticsTimeRange::year: return QStringLiteral("year");
    case AnalyticsTimeRange::all: return QStringLiteral("all");
    }
    return {};
}

std::optional<AnalyticsTimeRange> timeRangeFromName(const QString& name)
{
    for (auto r : kAllTimeRanges)
        if (timeRangeName(r) == name) return r;
    return std::nullopt;
}

QString timeRangeText(AnalyticsTimeRange range)
{
    return QStringLiteral("AnalyticsTimeRange.") + timeRangeName(range);
}

WallTime rangeStart(AnalyticsTimeRange range, WallTime now)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(toMs(now), Qt::LocalTime).date();
    const int y = today.year(), m = today.month(), d = today.day();
    switch (range) {
    case AnalyticsTimeRange::today: return fromLocal(today);
    case AnalyticsTimeRange::week: return now - std::chrono::seconds(604800);
    case AnalyticsTimeRange::month: return midnightOf(y, m - 1, d);
    case AnalyticsTimeRange::quarter: return midnightOf(y, m - 3, d);
    case AnalyticsTimeRange::year: return midnightOf(y - 1, m, d);
    case AnalyticsTimeRange::all: return fromLocal(QDate(2020, 1, 1));
    }
    return now;
}

json::Json ServerPerformanceStats::toJson() const
{
    Json speeds = Json::array();
    for (double v : speedHistory) speeds.push_back(v);
    Json pings = Json::array();
    for (qint64 v : pingHistory) pings.push_back(v);
    return Json{{"serverId", utf8(serverId)},
                {"serverName", utf8(serverName)},
                {"location", utf8(location)},
                {"country", utf8(country)},
                {"averageSpeed", averageSpeed},
                {"averagePing", averagePing},
                {"uptime", uptime ? Json(*uptime) : Json(nullptr)},
                {"connectionCount", connectionCount},
                {"totalDataTransferred", totalDataTransferred},
                {"lastUpdated", utf8(statistics::isoLocalText(lastUpdated))},
                {"speedHistory", speeds},
                {"pingHistory", pings}};
}

QString serverLabel(const ServerPerformanceStats& server)
{
    return server.serverName.isEmpty() ? server.location : server.serverName;
}

std::vector<ServerPerformanceStats> serverPerformanceFrom(const std::vector<ConnectionSession>& sessions,
                                                          const std::vector<NetworkStats>& samples)
{
    std::vector<ServerPerformanceStats> out;
    std::vector<int> pingCounts;
    for (const auto& s : sessions) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.serverId == s.serverId; });
        if (it == out.end()) {
            ServerPerformanceStats p;
            p.serverId = s.serverId;
            p.location = s.serverLocation;
            p.country = s.serverCountry;
            out.push_back(p);
            pingCounts.push_back(0);
            it = out.end() - 1;
        }
        const std::size_t i = std::size_t(it - out.begin());
        if (!s.serverName.isEmpty()) it->serverName = s.serverName;
        // Running means: the sums stay in the records until the end. A session that took no
        // sample (its quality is unknown) measured no speed: its 0 is no figure of the line.
        if (s.quality != ConnectionQuality::unknown) {
            it->averageSpeed += s.averageSpeed;
            ++it->measuredSessions;
        }
        if (s.averagePing > 0) {
            it->averagePing += s.averagePing;
            ++pingCounts[i];
        }
        ++it->connectionCount;
        it->totalDataTransferred += s.dataTransferred;
        it->lastUpdated = std::max(it->lastUpdated, s.endTime);
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& p = out[i];
        p.averageSpeed = p.measuredSessions ? p.averageSpeed / double(p.measuredSessions) : 0.0;
        p.averagePing = pingCounts[i] ? qint64(std::llround(double(p.averagePing) / pingCounts[i])) : 0;
        for (const auto& sample : samples) {
            if (sample.serverId != p.serverId) continue;
            p.speedHistory.push_back(sample.downloadSpeed);
            p.pingHistory.push_back(sample.ping);
        }
        constexpr std::size_t kHistory = 24;
        if (p.speedHistory.size() > kHistory) {
            p.speedHistory.erase(p.speedHistory.begin(), p.speedHistory.end() - kHistory);
            p.pingHistory.erase(p.pingHistory.begin(), p.pingHistory.end() - kHistory);
        }
    }
    return out;
}

std::optional<SummaryStats> summaryOf(const AnalyticsState& s)
{
    const auto* loaded = std::get_if<state::Loaded>(&s);
    if (!loaded) return std::nullopt;
    SummaryStats out;
    out.totalSessions = qint64(loaded->sessions.size());
    for (const auto& d : loaded->dataUsage) out.totalDataUsage += d.totalUsage;
    double speed = 0;
    qint64 ping = 0;
    int pings = 0;
    for (const auto& sample : loaded->networkStats) {
        speed += sample.downloadSpeed;
        if (sample.ping > 0) {
            ping += sample.ping;
            ++pings;
        }
    }
    if (!loaded->networkStats.empty()) out.averageSpeed = speed / double(loaded->networkStats.size());
    // Halves away from zero, as llround does.
    if (pings) out.averagePing = qint64(std::llround(double(ping) / pings));
    return out;
}

QString durationText(std::chrono::microseconds duration)
{
    const qint64 h = std::chrono::duration_cast<std::chrono::hours>(duration).count();
    const qint64 m = std::chrono::duration_cast<std::chrono::minutes>(duration).count() % 60;
    if (h == 0) return QString::number(m) + u'm';
    return QString::number(h) + QStringLiteral("h ") + QString::number(m) + u'm';
}

QString gigabytesText(double megabytes)
{
    return QString::number(megabytes / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

std::vector<ConnectionSession> newestSessions(const std::vector<ConnectionSession>& sessions, std::size_t count)
{
    std::vector<ConnectionSession> out(sessions.rbegin(), sessions.rend());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.startTime > b.startTime; });
    if (out.size() > count) out.resize(count);
    return out;
}

} // namespace tavrel::analytics
