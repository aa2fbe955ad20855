#pragma once

// The ping tool's records, its statistics and the scale of its latency chart. Needs nothing
// beyond base, so the fuzz target builds it as it is.

#include <QString>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// The outcome of one probe (a timed TCP connection; no ICMP is sent).
struct PingResult {
    qint64 sequence = 0; ///< from 1, in probing order
    qint64 time = 0; ///< whole milliseconds; 0 for a failed probe
    /// Stored for readers of the history format: 64 on success, 0 on failure. Nothing is read
    /// from the network for it; the page shows `port` instead.
    qint64 ttl = 0;
    bool success = false;
    std::optional<QString> error; ///< absent on success, always present on failure
    /// The port that answered (or, on failure, the last one tried); absent in older records.
    std::optional<qint64> port;
    /// The host answered the probe with a refusal: a reply (the host is there and answered in
    /// `time`), though nothing listens on `port`. Written only when set.
    bool refused = false;

    static PingResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const PingResult&) const = default;
};

/// One run, finished or provisional.
struct PingStatistics {
    QString host;
    QString ipAddress; ///< "unknown" when nothing was resolved
    qint64 transmitted = 0;
    qint64 received = 0;
    double packetLoss = 0; ///< percent, 0 to 100
    qint64 minTime = 0;
    qint64 maxTime = 0;
    qint64 avgTime = 0;
    std::vector<PingResult> results;
    WallTime timestamp;

    static PingStatistics fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const PingStatistics&) const = default;
};

/// Folds `results` into one record stamped `at`. `transmitted` 0 stands for the number of
/// results; with nothing transmitted the loss is 100. The mean rounds halves away from zero.
PingStatistics buildPingStatistics(const QString& host, const QString& ipAddress, std::vector<PingResult> results,
                                   int transmitted, WallTime at);

/// "30.0%": a loss with one decimal.
QString pingLossText(double packetLoss);

/// The latency chart's scales: one point per successful probe.
struct PingChartScale {
    struct Point {
        double x = 0; ///< 0..1 across the plot
        double y = 0; ///< 0..1 up the plot
        qint64 time = 0;
    };
    struct Grid {
        double y = 0; ///< 0..1 up the plot
        QString label; ///< "20ms"
    };
    std::vector<Point> points;
    std::vector<Grid> grid; ///< from 0 up to the top
    /// One per point: its probe's number, as the probe's card says it ("Ping #3" is "3").
    std::vector<QString> xLabels;
    qint64 top = 0; ///< the value at the plot's top, in ms
};

/// The scales for the successful probes among `results`: grid lines every 20 ms (every
/// multiple of 20 ms that keeps at most ten lines once the times grow large), the top at the
/// first grid line at or above the largest time.
PingChartScale pingChartScale(const std::vector<PingResult>& results);

} // namespace tavrel::tools
