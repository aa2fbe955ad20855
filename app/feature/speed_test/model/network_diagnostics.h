#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::speed_test {

/// What a series of TCP connects to a server measured.
struct NetworkDiagnostics {
    int ping = 0; ///< ms, mean connect time of the probes that connected
    double jitter = 0; ///< ms, mean difference between consecutive connected probes
    double packetLoss = 0; ///< percent of probes that did not connect
    int testCount = 0;
    QDateTime timestamp;
    QString serverName;
    QString serverIp;
    bool operator==(const NetworkDiagnostics&) const = default;
    json::Json toJson() const;
    /// "NetworkDiagnostics(ping: …, jitter: …, …)".
    QString toString() const;
};

/// Figures of a probe series: one entry per probe, its round trip in ms or none when it failed.
struct ProbeStats {
    int ping = 0;
    double jitter = 0;
    double packetLoss = 0;
    int connected = 0;
    bool operator==(const ProbeStats&) const = default;
};
/// Ping is the mean round trip rounded to whole ms, jitter the mean absolute difference of
/// consecutive connected probes (a failed probe between two is skipped), loss the share of
/// failed probes in percent. No probe, or none connected: 0 ms, 0 ms and 100 %.
ProbeStats probeStats(const std::vector<std::optional<double>>& roundTrips);

/// A rating word, its colour and the sentence that explains it.
struct Rating {
    QString word;
    QColor color;
    QString explanation;
    bool operator==(const Rating&) const = default;
};

inline const QColor kRatingGreen{0x4C, 0xAF, 0x50};
inline const QColor kRatingOrange{0xFF, 0x98, 0x00};
inline const QColor kRatingRed{0xF4, 0x43, 0x36};
inline const QColor kRatingBlue{0x21, 0x96, 0xF3};

Rating latencyRating(int pingMs);
Rating jitterRating(double jitterMs);
Rating packetLossRating(double percent);

/// "2024-03-05 09:07:03".
QString diagnosticsTimeText(const QDateTime& time);

/// A probe target the user typed: "host" or "host:port" ("[v6]:port" for an IPv6 address with
/// a port). None for text with no host, or a port that is no number from 1 to 65535.
struct ProbeTarget {
    QString host;
    quint16 port = 53;
    bool operator==(const ProbeTarget&) const = default;
};
std::optional<ProbeTarget> parseProbeTarget(const QString& text, quint16 defaultPort = 53);

} // namespace tavrel::speed_test
