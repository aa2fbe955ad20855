#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>
#include <vector>

#include "app/core/statistics/statistics_records.h"
#include "base/time/clock.h"

namespace tavrel::analytics {

using statistics::ConnectionQuality;
using statistics::ConnectionSession;
using statistics::DataUsageStats;
using statistics::NetworkStats;

/// The dashboard's time ranges, in the order of its menu.
enum class AnalyticsTimeRange { today, week, month, quarter, year, all };
inline constexpr AnalyticsTimeRange kAllTimeRanges[] = {AnalyticsTimeRange::today, AnalyticsTimeRange::week,
                                                        AnalyticsTimeRange::month, AnalyticsTimeRange::quarter,
                                                        AnalyticsTimeRange::year,  AnalyticsTimeRange::all};
/// "今天", "本周", "本月", "本季度", "本年", "全部".
QString timeRangeLabel(AnalyticsTimeRange range);
/// "today", "week", …
QString timeRangeName(AnalyticsTimeRange range);
std::optional<AnalyticsTimeRange> timeRangeFromName(const QString& name);
/// "AnalyticsTimeRange.week" and the like, for log lines.
QString timeRangeText(AnalyticsTimeRange range);
/// The local point in time a range starts at, seen at `now`.
WallTime rangeStart(AnalyticsTimeRange range, WallTime now);

/// The figures of one server, from the sessions recorded on it.
struct ServerPerformanceStats {
    QString serverId;
    /// The line's name as its latest session named it (region and line); empty for sessions
    /// stored before sessions kept it.
    QString serverName;
    QString location;
    QString country;
    /// Mean of the average download speeds of the sessions that measured one, Mbps.
    double averageSpeed = 0;
    /// The sessions that took a sample (a speed was measured); none: the speed is unknown.
    qint64 measuredSessions = 0;
    /// Mean of the sessions' measured pings, ms; 0 when none was measured.
    qint64 averagePing = 0;
    /// The client has no measure of a server's availability: absent.
    std::optional<double> uptime;
    qint64 connectionCount = 0;
    /// MB.
    double totalDataTransferred = 0;
    WallTime lastUpdated{};
    /// The last 24 sample speeds on this server, oldest first.
    std::vector<double> speedHistory;
    std::vector<qint64> pingHistory;
    bool operator==(const ServerPerformanceStats&) const = default;
    json::Json toJson() const;
};

/// What the chart calls a server: its line's name, else its location.
QString serverLabel(const ServerPerformanceStats& server);

/// One entry per server the sessions name, in the order each was first used.
std::vector<ServerPerformanceStats> serverPerformanceFrom(const std::vector<ConnectionSession>& sessions,
                                                          const std::vector<NetworkStats>& samples);

namespace state {
/// A load runs.
struct Loading {
    bool operator==(const Loading&) const = default;
};
/// The figures of a range.
struct Loaded {
    std::vector<NetworkStats> networkStats;
    std::vector<ConnectionSession> sessions;
    std::vector<DataUsageStats> dataUsage;
    std::vector<ServerPerformanceStats> serverStats;
    AnalyticsTimeRange timeRange = AnalyticsTimeRange::week;
    WallTime lastUpdated{};
    bool operator==(const Loaded&) const = default;
};
/// The last load failed.
struct Error {
    QString message;
    bool operator==(const Error&) const = default;
};
} // namespace state
using AnalyticsState = std::variant<state::Loading, state::Loaded, state::Error>;

/// The four summary figures of a loaded state.
struct SummaryStats {
    qint64 totalSessions = 0;
    /// MB.
    double totalDataUsage = 0;
    double averageSpeed = 0;
    /// Mean of the measured pings, ms; none when no sample measured one (every test timed out).
    std::optional<qint64> averagePing;
    bool operator==(const SummaryStats&) const = default;
};
/// Nothing unless loaded. Speed and ping average the samples that measured them.
std::optional<SummaryStats> summaryOf(const AnalyticsState& s);

/// "45m", "2h 5m".
QString durationText(std::chrono::microseconds duration);
/// MB as "1.5 GB".
QString gigabytesText(double megabytes);
/// The newest `count` sessions, newest first.
std::vector<ConnectionSession> newestSessions(const std::vector<ConnectionSession>& sessions, std::size_t count);

} // namespace tavrel::analytics
