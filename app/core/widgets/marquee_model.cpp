#include "app/core/widgets/marquee_model.h"

#include <algorithm>
#include <cmath>

namespace tavrel::widgets {

void MarqueeModel::setTextWidth(double width)
{
    if (width == m_textWidth) return;
    m_textWidth = width;
    emit changed();
}

void MarqueeModel::setAvailableWidth(double width)
{
    if (width == m_available) return;
    m_available = width;
    emit changed();
}

int MarqueeModel::passMs() const
{
    // A linear ramp covers half the distance full speed would in the same time, so each
    // ramp adds half its length to the time at full speed.
    return int(std::lround(passDistance() / kSpeed * 1000.0)) + kRampMs;
}

double MarqueeModel::offsetAt(double ms) const
{
    if (!scrolls()) return 0;
    const double cycle = cycleMs();
    double t = std::fmod(std::max(0.0, ms), cycle);
    const double pass = passMs();
    if (t >= pass) return 0; // paused at the start of the next repetition, which looks the same
    const double v = kSpeed / 1000.0; // pixels per millisecond
    const double ramp = kRampMs;
    double distance;
    if (t < ramp) {
        distance = 0.5 * v * t * t / ramp;
    } else if (t <= pass - ramp) {
        distance = 0.5 * v * ramp + v * (t - ramp);
    } else {
        const double left = pass - t;
        distance = passDistance() - 0.5 * v * left * left / ramp;
    }
    return std::clamp(distance, 0.0, passDistance());
}

} // namespace tavrel::widgets
