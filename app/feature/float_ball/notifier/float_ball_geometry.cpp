#include "float_ball_geometry.h"

#include <algorithm>

namespace tavrel::float_ball {

double FloatBallGeometry::maxY() const
{
    return std::max(minY(), areaHeight - kVerticalMargin - ballHeight);
}

double FloatBallGeometry::maxX() const
{
    return std::max(minX(), areaWidth - ballWidth);
}

QPointF FloatBallGeometry::clamp(QPointF position) const
{
    return {std::clamp(position.x(), minX(), maxX()), std::clamp(position.y(), minY(), maxY())};
}

QPointF FloatBallGeometry::startPosition() const
{
    const QPointF corner = clamp({areaWidth - kEdgeGap - ballWidth, areaHeight - kStartBottomGap - ballHeight});
    if (keepClear.isEmpty() || !QRectF(corner, QSizeF(ballWidth, ballHeight)).intersects(keepClear)) return corner;
    constexpr double kGap = 8;
    if (const double below = keepClear.bottom() + kGap; below <= maxY()) return {corner.x(), below};
    if (const double above = keepClear.top() - kGap - ballHeight; above >= minY()) return {corner.x(), above};
    return corner;
}

QPointF FloatBallGeometry::edgeOffset(FloatBallDockSide side, double y, bool tucked) const
{
    const double clampedY = std::clamp(y, minY(), maxY());
    if (tucked) {
        const double x = side == FloatBallDockSide::right ? areaWidth - kTuckedVisibleShare * ballWidth
                                                          : kTuckedVisibleShare * ballWidth - ballWidth;
        return {x, clampedY};
    }
    const double x = side == FloatBallDockSide::right ? areaWidth - kEdgeGap - ballWidth : kEdgeGap;
    return {std::clamp(x, minX(), maxX()), clampedY};
}

FloatBallDockSide FloatBallGeometry::nearestSide(QPointF position) const
{
    return position.x() + ballWidth / 2 >= areaWidth / 2 ? FloatBallDockSide::right : FloatBallDockSide::left;
}

FloatBallMotion::FloatBallMotion(Clock& clock, std::function<void(QPointF)> onFrame)
    : m_clock(&clock), m_onFrame(std::move(onFrame))
{ }

double FloatBallMotion::easeOutCubic(double t)
{
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

void FloatBallMotion::animateTo(QPointF from, QPointF to, std::function<void()> onComplete)
{
    stop();
    m_from = from;
    m_to = to;
    m_onComplete = std::move(onComplete);
    m_startMs = m_clock->monotonicMs();
    scheduleFrame();
}

void FloatBallMotion::stop()
{
    m_frame.reset();
    m_onComplete = nullptr;
}

void FloatBallMotion::scheduleFrame()
{
    const qint64 left = kDurationMs - (m_clock->monotonicMs() - m_startMs);
    m_frame = m_clock->schedule(Millis(std::clamp<qint64>(left, 0, kFrameMs)), [this] { frame(); });
}

void FloatBallMotion::frame()
{
    const double t = double(m_clock->monotonicMs() - m_startMs) / kDurationMs;
    if (t < 1) {
        const double e = easeOutCubic(t);
        m_onFrame(m_from + (m_to - m_from) * e);
        // The frame callback may have started another movement; only continue our own.
        if (m_frame) scheduleFrame();
        return;
    }
    // Take the completion first: it may start the next movement or drop this object's owner state.
    auto done = std::move(m_onComplete);
    m_onComplete = nullptr;
    m_frame.reset();
    m_onFrame(m_to);
    if (done) done();
}

} // namespace tavrel::float_ball
