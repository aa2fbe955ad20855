#pragma once

// The port scan's records, its table of well-known ports, the port range rules and the reading
// of a typed port number. Needs nothing beyond base, so the fuzz target builds it as it is.

#include <QString>
#include <expected>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// The class of one port's outcome.
enum class PortStatus { open, closed, filtered, unknown };

/// "open", "closed", "filtered", "unknown".
QString portStatusName(PortStatus status);
std::optional<PortStatus> portStatusFromName(const QString& name);

/// The outcome of one port.
struct PortScanResult {
    qint64 port = 0;
    PortStatus status = PortStatus::unknown;
    qint64 responseTime = 0; ///< whole milliseconds; the limit for "filtered"
    std::optional<QString> serviceName; ///< from the well-known table, whatever the status
    std::optional<QString> banner; ///< never filled by a scan; part of the stored form

    static PortScanResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const PortScanResult&) const = default;
};

/// The outcome of one scan.
struct ScanSummary {
    QString host;
    QString resolvedIp;
    std::vector<PortScanResult> results;
    qint64 totalPorts = 0;
    qint64 openPorts = 0;
    qint64 closedPorts = 0; ///< "filtered" and "unknown" count in neither number
    qint64 totalTime = 0; ///< ms from the start (before the lookup) to the end of the last batch
    WallTime timestamp;
    /// The first and the last port asked (0 in records kept before they were written down).
    qint64 firstPort = 0;
    qint64 lastPort = 0;

    static ScanSummary fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const ScanSummary&) const = default;

    /// What the history keeps: the counts, and the results of the open ports only.
    ScanSummary forHistory() const;
};

/// How a scan was asked: its mode (0 quick scan, 1 common ports, 2 custom range) and, for a
/// range, its ends (0 when the record does not say).
struct ScanScope {
    int mode = 0;
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const ScanScope&) const = default;
};
/// The scope `summary` was scanned with: a table's scan asks its ports, a range its own; a
/// record that keeps no ends is told by its count of ports alone.
ScanScope scanScopeOf(const ScanSummary& summary);

/// One row of the table of well-known ports.
struct CommonPort {
    int port;
    const char* name;
    const char* description;
};

/// The 20 well-known ports, in the order of a quick scan.
const std::vector<CommonPort>& commonPorts();
/// The ports of "常用端口": the 20 well-known ones, then the other services a host commonly
/// offers (file sharing, directories, databases, remote desktops, queues), 38 in all.
const std::vector<CommonPort>& extendedCommonPorts();
/// The short name of the service usually on `port`; none when neither table has such a row.
std::optional<QString> serviceNameOf(qint64 port);

inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = 65535;

/// The ports `start` to `end`: both between 1 and 65535 and `start` not above `end`, else the
/// reason (shown after "扫描失败: ").
std::expected<std::vector<int>, QString> portRange(qint64 start, qint64 end);

/// A typed port number: blanks around it and a leading sign allowed, "0x" reads hexadecimal;
/// `fallback` when the text is not an integer (empty, letters, a fraction, out of range).
qint64 readPortText(const QString& text, qint64 fallback);

/// The custom range's two fields as typed: both must hold an integer (as readPortText reads
/// it), else the message that says which field is wrong. The range itself is checked by
/// portRange.
std::expected<std::pair<qint64, qint64>, QString> readPortFields(const QString& start, const QString& end);

} // namespace tavrel::tools
