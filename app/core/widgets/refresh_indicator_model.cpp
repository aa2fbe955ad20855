#include "app/core/widgets/refresh_indicator_model.h"

#include "app/core/qml/qml_scope.h"
#include "base/time/container_clock.h"

#include <algorithm>
#include "base/async/latch.h"

namespace tavrel::widgets {

RefreshIndicatorModel::RefreshIndicatorModel(QObject* parent) : QObject(parent)
{ }

RefreshIndicatorModel::~RefreshIndicatorModel()
{
    *m_alive = false;
}

QString RefreshIndicatorModel::statusText() const
{
    switch (m_mode) {
    case Mode::Drag: return m_position >= 1 ? QStringLiteral("松开刷新") : QStringLiteral("下拉刷新");
    case Mode::Armed: return QStringLiteral("松开刷新");
    case Mode::Refresh: return QStringLiteral("正在刷新...");
    case Mode::Done: return QStringLiteral("刷新完成");
    case Mode::None: return QStringLiteral("下拉刷新");
    }
    return QStringLiteral("下拉刷新");
}

void RefreshIndicatorModel::setMode(Mode mode)
{
    if (mode == m_mode) return;
    m_mode = mode;
    emit modeChanged();
    emit statusChanged();
}

void RefreshIndicatorModel::setPosition(double position, bool animated)
{
    if (position == m_position && animated == m_positionAnimated) return;
    const bool wasFull = m_position >= 1;
    m_position = position;
    m_positionAnimated = animated;
    emit positionChanged();
    if (wasFull != (m_position >= 1)) emit statusChanged();
}

void RefreshIndicatorModel::scrollStarted(bool byDrag, bool verticalDown, double pastTop, double boxHeight)
{
    if (!byDrag || m_mode != Mode::None) return;
    if (!verticalDown || pastTop > kTopSlack || boxHeight <= 0) return;
    m_timer.reset(); // a retract still running gives way to the new pull
    m_dragOffset = 0;
    setMode(Mode::Drag);
}

void RefreshIndicatorModel::scrollUpdated(bool byDrag, double pastTop, double dragDelta, double viewportHeight)
{
    if (m_mode != Mode::Drag && m_mode != Mode::Armed) return;
    if (!byDrag) {
        if (m_mode == Mode::Drag) dismiss();
        return;
    }
    if (pastTop > kTopSlack) {
        dismiss();
        return;
    }
    m_dragOffset = m_dragOffset.value_or(0) + dragDelta;
    checkDragOffset(viewportHeight);
}

void RefreshIndicatorModel::overscrolled(double overscroll, double pastTop, double viewportHeight)
{
    if (m_mode != Mode::Drag && m_mode != Mode::Armed) return;
    if (overscroll > 0 || pastTop > kTopSlack) {
        dismiss();
        return;
    }
    m_dragOffset = m_dragOffset.value_or(0) - overscroll;
    checkDragOffset(viewportHeight);
}

void RefreshIndicatorModel::checkDragOffset(double viewportHeight)
{
    const double reach = viewportHeight * kArmShare;
    const double ratio = reach > 0 ? m_dragOffset.value_or(0) / reach : 0;
    if (ratio > 0) {
        if (m_mode == Mode::Armed && ratio < 1) setMode(Mode::Drag);
        else if (m_mode == Mode::Drag && ratio >= 1) setMode(Mode::Armed);
        setPosition(std::clamp(ratio, 0.0, 1.0), false);
    } else {
        dismiss();
    }
}

void RefreshIndicatorModel::scrollEnded()
{
    switch (m_mode) {
    case Mode::Armed: show(); break;
    case Mode::Drag: dismiss(); break;
    case Mode::Done: dismiss(); break;
    case Mode::Refresh: break;
    case Mode::None: break;
    }
}

void RefreshIndicatorModel::show()
{
    if (m_mode == Mode::Refresh) return;
    auto ticket = m_gate.hold();
    if (!ticket) return;
    m_timer.reset();
    setMode(Mode::Refresh);
    setPosition(1, true);
    if (m_onRefresh) {
        ActionGate::holdDuring(std::move(ticket), runRefresh());
    } else {
        m_refreshing = std::move(ticket);
        emit refreshRequested();
    }
}

QCoro::Task<> RefreshIndicatorModel::runRefresh()
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto work = m_onRefresh;
    try {
        co_await work();
    } catch (...) {
        rethrowIfAbandoned();
        // A failed refresh ends like a successful one.
    }
    if (*alive) finishRefresh();
}

void RefreshIndicatorModel::finishRefresh()
{
    if (m_mode != Mode::Refresh) return;
    m_refreshing.release();
    setMode(Mode::Done);
    m_timer = clockOf(qml::containerOf(this)).schedule(Millis(kDoneHoldMs), [this] {
        m_timer.reset();
        dismiss();
    });
}

void RefreshIndicatorModel::dismiss()
{
    if (m_mode == Mode::Refresh) return;
    m_timer.reset();
    setPosition(0, true);
    // The mode and offset go once the retract is over; until then the view still draws it.
    m_timer = clockOf(qml::containerOf(this)).schedule(Millis(kPositionAnimationMs), [this] {
        m_timer.reset();
        m_dragOffset.reset();
        setMode(Mode::None);
    });
}

} // namespace tavrel::widgets
