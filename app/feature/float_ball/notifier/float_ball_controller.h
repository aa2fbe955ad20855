#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "base/di/container.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/clock.h"
#include "app/feature/float_ball/model/float_ball.h"
#include "app/feature/float_ball/notifier/float_ball_geometry.h"

namespace tavrel::float_ball {

/// What `FloatBallWidget` shows: the service's ball, only once it has loaded, when it is
/// visible and the user has not closed it. While it lives it keeps the ball's notifier alive.
class FloatBallWidgetModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// True when the ball is on screen.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// The address of the ball's image.
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    /// The page a tap opens (empty: none).
    Q_PROPERTY(QString url READ url NOTIFY changed)
    /// The service's open type text.
    Q_PROPERTY(QString openType READ openType NOTIFY changed)
    /// Whether the close badge shows.
    Q_PROPERTY(bool closable READ closable NOTIFY changed)
    /// The ball's size in logical pixels.
    Q_PROPERTY(int ballWidth READ ballWidth NOTIFY changed)
    Q_PROPERTY(int ballHeight READ ballHeight NOTIFY changed)
public:
    explicit FloatBallWidgetModel(QObject* parent = nullptr) : QObject(parent) { }

    /// Starts watching `container`'s ball and dismissed flag (QML does this itself).
    void attach(di::Container& container);

    bool shown() const { return m_ball.has_value(); }
    QString icon() const { return m_ball ? m_ball->icon : QString(); }
    QString url() const { return m_ball ? m_ball->url : QString(); }
    QString openType() const { return m_ball ? m_ball->openType : QString(); }
    bool closable() const { return m_ball && m_ball->closable; }
    int ballWidth() const { return m_ball ? m_ball->width : 0; }
    int ballHeight() const { return m_ball ? m_ball->height : 0; }

    /// The record to show for a state and the dismissed flag, or none.
    static std::optional<FloatBall> shownBall(const FloatBallState& state, bool dismissed);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    void update();

    QPointer<di::Container> m_container;
    di::Subscription m_state;
    di::Subscription m_dismissed;
    std::optional<FloatBall> m_ball;
};

/// The ball itself: its position in the drawing area, docking after a drag, tucking into the
/// edge 2 s after the last touch, bringing it out, opening its page and the close badge. The
/// view draws the ball at (x, y) and reports the pointer; every delay runs on the injected clock.
class FloatBallController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The drawing area's size (W, H), read whenever the ball moves.
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY areaChanged)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY areaChanged)
    /// The ball's size (w, h).
    Q_PROPERTY(double ballWidth READ ballWidth WRITE setBallWidth NOTIFY areaChanged)
    Q_PROPERTY(double ballHeight READ ballHeight WRITE setBallHeight NOTIFY areaChanged)
    /// What the ball's first position must not cover, in the area's coordinates.
    Q_PROPERTY(QRectF keepClear READ keepClear WRITE setKeepClear NOTIFY areaChanged)
    /// The page a tap opens and how.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY linkChanged)
    Q_PROPERTY(QString openType READ openType WRITE setOpenType NOTIFY linkChanged)
    /// The ball's top-left corner in the area.
    Q_PROPERTY(double x READ x NOTIFY positionChanged)
    Q_PROPERTY(double y READ y NOTIFY positionChanged)
    /// False until the area has a size and the start position is taken.
    Q_PROPERTY(bool placed READ placed NOTIFY positionChanged)
    /// True while the ball hides mostly beyond its edge.
    Q_PROPERTY(bool tucked READ tucked NOTIFY dockChanged)
    /// "left" or "right".
    Q_PROPERTY(QString dockSide READ dockSideName NOTIFY dockChanged)
public:
    /// The wait after the last touch before the ball tucks itself in.
    static constexpr int kAutoTuckMs = 2000;

    explicit FloatBallController(QObject* parent = nullptr);
    ~FloatBallController() override;

    /// Sets the container and clock (QML takes them from its engine's container).
    void attach(di::Container* container, Clock& clock);

    double areaWidth() const { return m_geometry.areaWidth; }
    void setAreaWidth(double w);
    double areaHeight() const { return m_geometry.areaHeight; }
    void setAreaHeight(double h);
    double ballWidth() const { return m_geometry.ballWidth; }
    void setBallWidth(double w);
    double ballHeight() const { return m_geometry.ballHeight; }
    void setBallHeight(double h);
    QRectF keepClear() const { return m_geometry.keepClear; }
    void setKeepClear(const QRectF& rect);
    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QString openType() const { return m_openType; }
    void setOpenType(const QString& openType);

    QPointF position() const { return m_position; }
    double x() const { return m_position.x(); }
    double y() const { return m_position.y(); }
    bool placed() const { return m_placed; }
    bool tucked() const { return m_tucked; }
    FloatBallDockSide dockSide() const { return m_dockSide; }
    QString dockSideName() const;
    /// Whether a movement runs / the tuck timer is pending.
    bool moving() const { return m_motion && m_motion->running(); }
    bool tuckPending() const { return bool(m_tuckTimer); }
    const FloatBallGeometry& geometry() const { return m_geometry; }

    /// The pointer started dragging the ball.
    Q_INVOKABLE void dragStarted();
    /// The pointer moved by (dx, dy) while dragging.
    Q_INVOKABLE void dragUpdated(double dx, double dy);
    /// The drag ended or was cancelled: the ball docks to the nearer side.
    Q_INVOKABLE void dragEnded();
    /// A tap on the ball: brings a tucked ball out, otherwise opens the page.
    Q_INVOKABLE void tapped();
    /// A tap on the close badge: the ball goes away for the rest of the run.
    Q_INVOKABLE void closeTapped();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void areaChanged();
    void linkChanged();
    void positionChanged();
    void dockChanged();

private:
    void placeIfReady();
    void setPosition(QPointF position);
    void setDock(FloatBallDockSide side, bool tucked);
    void animateTo(QPointF target, std::function<void()> onComplete = {});
    void stopMotion();
    void cancelTuck();
    void scheduleAutoTuck();

    QPointer<di::Container> m_container;
    Clock* m_clock = nullptr;
    std::unique_ptr<FloatBallMotion> m_motion;
    std::unique_ptr<TimerHandle> m_tuckTimer;
    FloatBallGeometry m_geometry;
    QString m_url;
    QString m_openType;
    QPointF m_position;
    bool m_placed = false;
    /// Set by the first drag or tap: from then on the ball is where the user left it.
    bool m_touched = false;
    bool m_tucked = false;
    FloatBallDockSide m_dockSide = FloatBallDockSide::right;
    /// The taps: one for each gesture, none while the page it opens is being opened.
    widgets::ActionGate m_tapGate;
};

} // namespace tavrel::float_ball
