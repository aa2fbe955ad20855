#pragma once

#include <QString>
#include <functional>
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

/// Room for an axis's labels: the axis's length in pixels and the size a label takes along it
/// (its width beside the next on the sample axis, its height on a value axis). Labels keep a
/// gap between them, and a label at an end of the axis is held inside the chart (it moves in by
/// up to half its size), so neighbours stand at least 1.5 × the size plus the gap apart.
struct LabelRoom {
    double length = 0;
    double extent = 0;
    /// Pixels between two neighbouring labels.
    static constexpr double kGap = 4;
    /// Whether the room is known (the chart has been laid out).
    bool known() const { return length > 0 && extent > 0; }
    /// The least distance, in pixels, between two labels' places.
    double spacing() const { return 1.5 * extent + kGap; }
};

/// The sample axis's step for n samples over `room`: the least step at or above
/// `bottomLabelStep(n)` whose labels fit side by side (the rule's own where the room is unknown).
int bottomLabelStep(int n, const LabelRoom& room);
/// The bottom labels of the samples, one per position ("" between the labelled ones): every
/// `bottomLabelStep(n, room)`-th, the room's extent being the widest label as `width` measures it.
std::vector<QString> bottomLabels(const std::vector<NetworkStats>& samples, double length,
                                  const std::function<double(const QString&)>& width);

/// A value axis's label: its text and where it stands, 0 (bottom) to 1 (top).
struct AxisLabel {
    QString text;
    double at = 0;
    bool operator==(const AxisLabel&) const = default;
};
/// The value labels of `axis` on a round step (1, 2 or 5 × a power of ten): about five over the
/// span, fewer where `room` holds fewer, each the value followed by `unit` with the decimals
/// that tell neighbours apart (none for a step of 1 or more, one for 0.5, two for 0.05 ...).
std::vector<AxisLabel> valueLabels(const Axis& axis, const QString& unit, const LabelRoom& room = {});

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
