#pragma once

#include <QString>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::statistics {

/// How well a recorded session ran, from its measured averages.
enum class ConnectionQuality { excellent, good, fair, poor, unknown };
/// "excellent", "good", "fair", "poor" or "unknown".
QString qualityName(ConnectionQuality quality);
/// The value of a name, nothing for any other text.
std::optional<ConnectionQuality> qualityFromName(const QString& name);
/// A session's rating from its average speed (Mbps) and average ping (ms).
ConnectionQuality rateSession(double averageSpeed, qint64 averagePing);

/// Local date-time text, "2024-03-05T08:07:06.123", with three more digits only when the
/// microseconds are not zero; no zone designator.
QString isoLocalText(WallTime t);
/// Reads `isoLocalText`'s form (microseconds optional); nothing for any other text.
std::optional<WallTime> parseIsoLocalText(const QString& text);
/// Local midnight at the start of the calendar day of `t`.
WallTime localMidnight(WallTime t);

/// One usage sample of the running connection, taken every 2 s from the engine's statistics.
struct NetworkStats {
    /// Mbps over the sample's interval.
    double downloadSpeed = 0;
    double uploadSpeed = 0;
    /// ms of the latest delay test of the connection; 0 when none was measured.
    qint64 ping = 0;
    /// MB that passed the engine in the sample's interval, both directions.
    double dataUsage = 0;
    WallTime timestamp{};
    /// The session's server id; "unknown" without one, "no_data" for placeholders.
    QString serverId;
    bool operator==(const NetworkStats&) const = default;
    json::Json toJson() const;
    static NetworkStats fromJson(const json::Reader& r);
};

/// One finished connection, connected → disconnected.
struct ConnectionSession {
    QString id;
    WallTime startTime{};
    WallTime endTime{};
    /// Region id and line id of the connection, "region:line".
    QString serverId;
    QString serverLocation;
    QString serverCountry;
    /// The line as the connection named it ("日本 - 东京一线", the region alone for its automatic
    /// choice): two lines of one region tell apart by it. Empty in sessions stored before it was.
    QString serverName;
    std::chrono::microseconds duration{0};
    /// MB, both directions.
    double dataTransferred = 0;
    /// Mean download speed of the session's samples, Mbps.
    double averageSpeed = 0;
    qint64 averagePing = 0;
    ConnectionQuality quality = ConnectionQuality::unknown;
    std::vector<NetworkStats> speedTests;
    bool operator==(const ConnectionSession&) const = default;
    json::Json toJson() const;
    static ConnectionSession fromJson(const json::Reader& r);
};

/// Amounts per key in first-use order (application or location → MB).
using UsageMap = std::vector<std::pair<QString, double>>;
/// Adds `amount` to `key`'s entry, appending it when new.
void addUsage(UsageMap& map, const QString& key, double amount);

/// The usage of one calendar day.
struct DataUsageStats {
    /// Local midnight of the day.
    WallTime date{};
    double totalUsage = 0;
    double uploadUsage = 0;
    double downloadUsage = 0;
    UsageMap appUsage;
    UsageMap serverUsage;
    bool operator==(const DataUsageStats&) const = default;
    json::Json toJson() const;
    static DataUsageStats fromJson(const json::Reader& r);
};

/// Stored lists: a JSON array of records. Bad text or a bad entry fails the whole list, so a
/// damaged store is noticed (and kept) instead of being half read.
std::expected<std::vector<NetworkStats>, std::string> decodeStoredSamples(std::string_view text);
std::expected<std::vector<ConnectionSession>, std::string> decodeStoredSessions(std::string_view text);
std::expected<std::vector<DataUsageStats>, std::string> decodeStoredDays(std::string_view text);
std::string encodeStoredSamples(const std::vector<NetworkStats>& list);
std::string encodeStoredSessions(const std::vector<ConnectionSession>& list);
std::string encodeStoredDays(const std::vector<DataUsageStats>& list);

/// The short text of a finished session kept under `connection_sessions`:
/// id|start ms|end ms|location|MB. A "|" inside the location is replaced so the fields stay put.
QString sessionSummaryText(const ConnectionSession& session);
/// The shortest decimal text that reads back to the same number.
QString shortestDecimal(double value);

} // namespace tavrel::statistics
