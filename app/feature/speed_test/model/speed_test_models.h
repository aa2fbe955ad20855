#pragma once

// The speed test's records: what a run measured, as it is stored under `speed_test_records`
// and read back. Other features (the analytics dashboard) read the stored runs through
// `decodeSpeedTestRecords` and need nothing else of this feature.

#include <QDateTime>
#include <QString>
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::speed_test {

/// The kind of test a run is; it decides the test address and the server name.
enum class SpeedTestType { comprehensive, website, video, download, gaming };

/// Every type, in the order the selectors show them.
const std::vector<SpeedTestType>& allSpeedTestTypes();
/// "comprehensive", "website", ... (the stored name).
QString jsonName(SpeedTestType type);
/// The type stored as `name`; none for an unknown name.
std::optional<SpeedTestType> speedTestTypeFromName(const QString& name);
/// "综合测速", "网站测速", ...
QString label(SpeedTestType type);
/// "综合测速服务器", ...
QString serverName(SpeedTestType type);
/// The icon name the pages draw for the type ("speed", "globe", "play", "download", "game").
QString iconName(SpeedTestType type);

/// One throughput sample, taken at the end of a 200 ms window.
struct SpeedDataPoint {
    QDateTime timestamp;
    double downloadSpeed = 0; ///< Mbps; 0 in upload samples
    double uploadSpeed = 0; ///< Mbps; 0 in download samples
    std::optional<double> ping; ///< never set by a run
    bool operator==(const SpeedDataPoint&) const = default;
    json::Json toJson() const;
};

/// What one run measured.
struct SpeedTestResult {
    QString id;
    QDateTime timestamp;
    SpeedTestType type = SpeedTestType::comprehensive;
    double downloadSpeed = 0; ///< Mbps, the fastest download window
    double uploadSpeed = 0; ///< Mbps, the fastest upload window
    int ping = 0; ///< ms, mean TCP connect time
    double jitter = 0; ///< ms
    double packetLoss = 0; ///< percent of failed connects
    QString serverName;
    QString serverLocation;
    std::optional<QString> testUrl;
    int duration = 0; ///< seconds the run took
    std::optional<json::Json> additionalData;
    bool operator==(const SpeedTestResult&) const = default;

    json::Json toJson() const;
    /// Throws json::JsonError on a value of the wrong shape (unknown type, bad time, ...).
    static SpeedTestResult fromJson(const json::Reader& r);
};

/// The stored list: a JSON array of records, newest first.
QString encodeSpeedTestRecords(const std::vector<SpeedTestResult>& records);
/// The stored list read back; the error names what was wrong. Text that is no JSON array of
/// records (the earlier notation among it) is an error, never a partial list.
std::expected<std::vector<SpeedTestResult>, QString> decodeSpeedTestRecords(std::string_view text);

/// Local time as stored: ISO-8601 without zone, milliseconds always written.
QString recordTimeText(const QDateTime& time);
/// The stored time read back; invalid for text that is no such time.
QDateTime recordTimeFromText(const QString& text);

/// The screen's states.
struct SpeedTestIdle {
    bool operator==(const SpeedTestIdle&) const = default;
};
struct SpeedTestPreparing {
    bool operator==(const SpeedTestPreparing&) const = default;
};
struct SpeedTestTesting {
    double progress = 0;
    std::optional<QString> currentPhase;
    std::vector<SpeedDataPoint> dataPoints;
    bool operator==(const SpeedTestTesting&) const = default;
};
struct SpeedTestCompleted {
    SpeedTestResult result;
    bool operator==(const SpeedTestCompleted&) const = default;
};
struct SpeedTestError {
    QString message;
    bool operator==(const SpeedTestError&) const = default;
};
using SpeedTestState =
    std::variant<SpeedTestIdle, SpeedTestPreparing, SpeedTestTesting, SpeedTestCompleted, SpeedTestError>;

/// Keeps the newest `kMaxSpeedTestRecords` records with `result` first.
std::vector<SpeedTestResult> withNewRecord(std::vector<SpeedTestResult> records, SpeedTestResult result);
inline constexpr std::size_t kMaxSpeedTestRecords = 300;
/// The preference key of the stored list.
inline constexpr auto kSpeedTestRecordsKey = "speed_test_records";
/// Where a stored list that could not be read is kept aside.
inline constexpr auto kSpeedTestRecordsAsideKey = "speed_test_records_unreadable";

} // namespace tavrel::speed_test
