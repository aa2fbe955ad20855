#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

#include "base/time/clock.h"

namespace tavrel::float_ball {

/// The edge a released ball glides to.
enum class FloatBallDockSide { left, right };

/// Where the ball may be within the drawing area (W × H) for a ball of w × h. All values are
/// logical pixels; a range whose end falls below its start collapses to its start.
struct FloatBallGeometry {
    /// The ball's top edge stays this far from the top and the bottom of the area.
    static constexpr double kVerticalMargin = 80;
    /// A ball that is out rests this far from its side edge.
    static constexpr double kEdgeGap = 16;
    /// The first position's distance of the ball's bottom from the area's bottom.
    static constexpr double kStartBottomGap = 120;
    /// The share of a tucked ball's width that stays inside the area.
    static constexpr double kTuckedVisibleShare = 0.4;

    double areaWidth = 0;
    double areaHeight = 0;
    double ballWidth = 0;
    double ballHeight = 0;
    /// What the first position must not cover (the connect button with the figures under it);
    /// empty for nothing.
    QRectF keepClear;

    double minY() const { return kVerticalMargin; }
    double maxY() const;
    double minX() const { return 0; }
    double maxX() const;
    /// `position` with x and y each clamped into its range.
    QPointF clamp(QPointF position) const;
    /// The first position: near the bottom-right corner; moved just below what it must keep
    /// clear of, or else just above it, when it would cover it and the range allows.
    QPointF startPosition() const;
    /// The resting place on `side` at height `y` (clamped). A tucked ball lies mostly beyond
    /// the edge, and that x is deliberately not clamped.
    QPointF edgeOffset(FloatBallDockSide side, double y, bool tucked) const;
    /// Right when the ball's centre is at or beyond the middle of the area, else left.
    FloatBallDockSide nearestSide(QPointF position) const;
};

/// One eased movement of the ball at a time: 260 ms, ease-out cubic, frames on the clock.
/// Starting a movement or stopping drops the running one, whose completion then never runs.
class FloatBallMotion {
public:
    static constexpr int kDurationMs = 260;
    /// Frame spacing; the last frame lands exactly on the end.
    static constexpr int kFrameMs = 16;

    /// `onFrame` gets every intermediate and the final position.
    FloatBallMotion(Clock& clock, std::function<void(QPointF)> onFrame);

    /// Moves from `from` to `to`; at the end the position is exactly `to`, then `onComplete` runs.
    void animateTo(QPointF from, QPointF to, std::function<void()> onComplete = {});
    /// Drops the running movement where it is.
    void stop();
    bool running() const { return bool(m_frame); }

    /// 1 − (1 − t)³.
    static double easeOutCubic(double t);

private:
    void scheduleFrame();
    void frame();

    Clock* m_clock;
    std::function<void(QPointF)> m_onFrame;
    QPointF m_from;
    QPointF m_to;
    qint64 m_startMs = 0;
    std::function<void()> m_onComplete;
    std::unique_ptr<TimerHandle> m_frame;
};

} // namespace tavrel::float_ball
