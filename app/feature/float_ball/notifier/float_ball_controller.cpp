#include "float_ball_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/float_ball/notifier/float_ball_notifier.h"
#include "app/feature/float_ball/notifier/float_ball_opener.h"
#include "base/time/container_clock.h"

namespace tavrel::float_ball {

// --- FloatBallWidgetModel ---------------------------------------------------------------------

std::optional<FloatBall> FloatBallWidgetModel::shownBall(const FloatBallState& state, bool dismissed)
{
    const auto* success = std::get_if<FloatBallSuccess>(&state);
    if (!success || dismissed || !success->data.isVisible()) return std::nullopt;
    return success->data;
}

void FloatBallWidgetModel::attach(di::Container& container)
{
    m_container = &container;
    m_state = container.listen(floatBallNotifierProvider, [this](const FloatBallState&) { update(); });
    m_dismissed = container.listen(floatBallDismissedProvider, [this](const bool&) { update(); });
    update();
}

void FloatBallWidgetModel::componentComplete()
{
    if (auto* c = qml::containerOf(this)) attach(*c);
}

void FloatBallWidgetModel::update()
{
    if (!m_container) return;
    auto next = shownBall(m_container->read(floatBallNotifierProvider), m_container->read(floatBallDismissedProvider));
    if (next == m_ball) return;
    m_ball = std::move(next);
    emit changed();
}

// --- FloatBallController ----------------------------------------------------------------------

FloatBallController::FloatBallController(QObject* parent) : QObject(parent)
{ }

// The tuck timer and the movement's frames go with the ball: nothing fires after it is gone.
FloatBallController::~FloatBallController() = default;

void FloatBallController::attach(di::Container* container, Clock& clock)
{
    m_container = container;
    m_clock = &clock;
    m_motion = std::make_unique<FloatBallMotion>(clock, [this](QPointF p) { setPosition(p); });
    placeIfReady();
}

void FloatBallController::componentComplete()
{
    auto* c = qml::containerOf(this);
    attach(c, clockOf(c));
}

void FloatBallController::setAreaWidth(double w)
{
    if (w == m_geometry.areaWidth) return;
    m_geometry.areaWidth = w;
    emit areaChanged();
    placeIfReady();
}

void FloatBallController::setAreaHeight(double h)
{
    if (h == m_geometry.areaHeight) return;
    m_geometry.areaHeight = h;
    emit areaChanged();
    placeIfReady();
}

void FloatBallController::setBallWidth(double w)
{
    if (w == m_geometry.ballWidth) return;
    m_geometry.ballWidth = w;
    emit areaChanged();
    placeIfReady();
}

void FloatBallController::setBallHeight(double h)
{
    if (h == m_geometry.ballHeight) return;
    m_geometry.ballHeight = h;
    emit areaChanged();
    placeIfReady();
}

void FloatBallController::setKeepClear(const QRectF& rect)
{
    if (rect == m_geometry.keepClear) return;
    m_geometry.keepClear = rect;
    emit areaChanged();
    // The page lays itself out after the ball has taken its place: an untouched ball still
    // rests where it started, and that start is taken again.
    if (m_placed && !m_touched && !m_tucked) setPosition(m_geometry.startPosition());
}

void FloatBallController::setUrl(const QString& url)
{
    if (url == m_url) return;
    m_url = url;
    emit linkChanged();
}

void FloatBallController::setOpenType(const QString& openType)
{
    if (openType == m_openType) return;
    m_openType = openType;
    emit linkChanged();
}

QString FloatBallController::dockSideName() const
{
    switch (m_dockSide) {
    case FloatBallDockSide::left: return QStringLiteral("left");
    case FloatBallDockSide::right: return QStringLiteral("right");
    }
    return {};
}

// The start position is taken once, when the area first has a size; later size changes leave
// the ball where it is until the next touch or tuck clamps it.
void FloatBallController::placeIfReady()
{
    if (m_placed || !m_motion || m_geometry.areaWidth <= 0 || m_geometry.areaHeight <= 0) return;
    m_placed = true;
    m_position = m_geometry.startPosition();
    emit positionChanged();
}

void FloatBallController::setPosition(QPointF position)
{
    if (position == m_position) return;
    m_position = position;
    emit positionChanged();
}

void FloatBallController::setDock(FloatBallDockSide side, bool tucked)
{
    if (side == m_dockSide && tucked == m_tucked) return;
    m_dockSide = side;
    m_tucked = tucked;
    emit dockChanged();
}

void FloatBallController::animateTo(QPointF target, std::function<void()> onComplete)
{
    if (m_motion) m_motion->animateTo(m_position, target, std::move(onComplete));
}

void FloatBallController::stopMotion()
{
    if (m_motion) m_motion->stop();
}

void FloatBallController::cancelTuck()
{
    m_tuckTimer.reset();
}

void FloatBallController::scheduleAutoTuck()
{
    cancelTuck();
    if (!m_clock) return;
    m_tuckTimer = m_clock->schedule(Millis(kAutoTuckMs), [this] {
        // The handle stays until the next schedule or cancel; it is spent, so drop it now.
        auto spent = std::move(m_tuckTimer);
        if (m_tucked) return;
        setDock(m_dockSide, true);
        animateTo(m_geometry.edgeOffset(m_dockSide, m_position.y(), true));
    });
}

void FloatBallController::dragStarted()
{
    m_touched = true;
    cancelTuck();
    stopMotion();
    if (m_tucked) {
        setDock(m_dockSide, false);
        setPosition(m_geometry.edgeOffset(m_dockSide, m_position.y(), false));
    }
}

void FloatBallController::dragUpdated(double dx, double dy)
{
    setPosition(m_geometry.clamp(m_position + QPointF(dx, dy)));
}

void FloatBallController::dragEnded()
{
    setPosition(m_geometry.clamp(m_position));
    const FloatBallDockSide side = m_geometry.nearestSide(m_position);
    setDock(side, false);
    animateTo(m_geometry.edgeOffset(side, m_position.y(), false), [this] { scheduleAutoTuck(); });
}

void FloatBallController::tapped()
{
    auto ticket = m_tapGate.enter(m_clock ? *m_clock : clockOf(m_container));
    if (!ticket) return;
    m_touched = true;
    if (m_tucked) {
        cancelTuck();
        setDock(m_dockSide, false);
        animateTo(m_geometry.edgeOffset(m_dockSide, m_position.y(), false), [this] { scheduleAutoTuck(); });
        return;
    }
    scheduleAutoTuck();
    if (m_url.isEmpty()) return;
    widgets::ActionGate::holdDuring(std::move(ticket), openFloatBallPage(m_container, m_openType, m_url));
}

void FloatBallController::closeTapped()
{
    cancelTuck();
    if (m_container) m_container->notifier(floatBallDismissedProvider)->dismiss();
}

} // namespace tavrel::float_ball
