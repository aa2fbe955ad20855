#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <variant>

#include "app/core/connectivity/connectivity_plugin.h"
#include "base/json/json_reader.h"

namespace tavrel::device {

/// What the client tells the service about the machine it runs on.
struct ReportDeviceRequest {
    QString platform = QStringLiteral("windows");
    QString osVersion;
    QString appVersion;
    QString deviceModel;
    QString brand;
    int screenWidth = 0;
    int screenHeight = 0;
    QString language;
    QString timezone;
    QString network;
    bool operator==(const ReportDeviceRequest&) const = default;
    json::Json toJson() const;
};

/// One entry of the account's device list.
struct DeviceInfo {
    qint64 id = 0;
    QString deviceName;
    QString platform;
    QString lastSeenAt;
    bool isSelf = false;
    bool operator==(const DeviceInfo&) const = default;
    static DeviceInfo fromJson(const json::Reader& r);
    json::Json toJson() const;
};

/// The transport failed.
struct DeviceReportNetwork {
    bool operator==(const DeviceReportNetwork&) const = default;
};
/// No signed-in session.
struct DeviceReportUnauthenticated {
    bool operator==(const DeviceReportUnauthenticated&) const = default;
};
/// Anything else: the error's text and its stack trace, if any.
struct DeviceReportUnexpected {
    QString error;
    std::optional<QString> stackTrace;
    bool operator==(const DeviceReportUnexpected&) const = default;
};
using DeviceReportFailure = std::variant<DeviceReportNetwork, DeviceReportUnauthenticated, DeviceReportUnexpected>;

/// Nothing reported in this build of the notifier.
struct DeviceReportInitial {
    bool operator==(const DeviceReportInitial&) const = default;
};
/// A report is on its way.
struct DeviceReportLoading {
    bool operator==(const DeviceReportLoading&) const = default;
};
/// The last report went through.
struct DeviceReportSuccess {
    bool operator==(const DeviceReportSuccess&) const = default;
};
/// The last attempt failed.
struct DeviceReportError {
    DeviceReportFailure failure;
    bool operator==(const DeviceReportError&) const = default;
};
using DeviceReportState =
    std::variant<DeviceReportInitial, DeviceReportLoading, DeviceReportSuccess, DeviceReportError>;

/// One day: a report with an unchanged version is sent at most this often.
inline constexpr qint64 kDeviceReportIntervalMs = 86'400'000;

/// Whether a report goes out: forced, a new version, or a day since the last success.
bool shouldReport(bool force, qint64 nowMs, qint64 lastTs, const QString& lastVersion, const QString& version);
/// The connectivity results as the report's "network" text; none for a failed read gives "unknown".
QString networkName(const std::optional<connectivity::ConnectionKinds>& kinds);

} // namespace tavrel::device
