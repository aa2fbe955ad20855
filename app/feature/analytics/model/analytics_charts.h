#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "app/feature/analytics/model/analytics_models.h"

namespace tavrel::analytics::charts {

/// A value axis: the chart's y runs from `min` to `max`, never an empty span.
struct Axis {
    double min = 0;
    double max = 0;
    bool operator==(const Axis&) const = default;
    /// Where `value` stands on the axis, 0 (bottom) to 1 (top), clamped.
    double fraction(double value) const;
};

/// The sample axis's label step for n samples.
int bottomLabelStep(int n);
/// The bottom label of position `i` among the samples ("" past the end or off the step).
QString bottomLabel(const std::vector<NetworkStats>& samples, int i);

/// 0 to 1.2 × the top speed (either direction), 0 to 120 when nothing moved.
Axis speedAxis(const std::vector<NetworkStats>& samples);
/// 0.8 × the lowest to 1.2 × the highest measured ping (a sample whose test timed out has
/// none); a flat series gets a span around its value.
Axis pingAxis(const std::vector<NetworkStats>& samples);
/// 0 to 1.2 × the fastest server; 0 to 120 when none moved anything.
Axis serverAxis(const std::vector<ServerPerformanceStats>& servers);

/// The pie of the day records.
struct Pie {
    /// MB.
    double total = 0;
    double download = 0;
    double upload = 0;
    /// Shares of the ring, 0 to 1; both 0 when the total is 0 (an empty ring is drawn).
    double downloadShare = 0;
    double uploadShare = 0;
    QString downloadTitle;
    QString uploadTitle;
    /// "1.0GB".
    QString centreText;
    bool operator==(const Pie&) const = default;
};
Pie usagePie(const std::vector<DataUsageStats>& days);

/// The bar colour class of a server; an unknown uptime does not count against it.
ConnectionQuality serverClass(const ServerPerformanceStats& server);
/// "#4CAF50" and so on: the colour of a quality wherever one is shown.
QString qualityColour(ConnectionQuality quality);

} // namespace tavrel::analytics::charts
