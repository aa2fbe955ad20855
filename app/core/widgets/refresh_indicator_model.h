#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "base/time/clock.h"

namespace tavrel::widgets {

/// The pull-to-refresh state machine of `CustomRefreshIndicator`, fed with the scroll events
/// of the list it wraps. It never stops an event: the list scrolls as it would without it.
class RefreshIndicatorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The current mode; `None` while idle.
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    /// How far the indicator is pulled in, 0 (hidden) to 1 (resting at the top edge).
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    /// True while `position` moves by itself (the 200 ms show and retract), so the view animates it.
    Q_PROPERTY(bool positionAnimated READ positionAnimated NOTIFY positionChanged)
    /// The status line under the ring.
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
public:
    enum class Mode { None, Drag, Armed, Refresh, Done };
    Q_ENUM(Mode)

    /// A pull may start this far past the top of the list and no further.
    static constexpr double kTopSlack = 5;
    /// A pull of this share of the viewport's height arms the refresh.
    static constexpr double kArmShare = 0.25;
    static constexpr int kPositionAnimationMs = 200;
    static constexpr int kDoneHoldMs = 500;

    explicit RefreshIndicatorModel(QObject* parent = nullptr);
    ~RefreshIndicatorModel() override;

    /// What a refresh runs from C++; without one `refreshRequested` goes out and the view
    /// calls `finishRefresh()` when its work is over.
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh) { m_onRefresh = std::move(onRefresh); }

    Mode mode() const { return m_mode; }
    double position() const { return m_position; }
    bool positionAnimated() const { return m_positionAnimated; }
    QString statusText() const;

    /// A scroll began. `byDrag`: the user's finger; `verticalDown`: a vertical, not reversed
    /// list; `pastTop`: how far the list stands past its top; `boxHeight`: the indicator's height.
    Q_INVOKABLE void scrollStarted(bool byDrag, bool verticalDown, double pastTop, double boxHeight);
    /// The list moved by a finger delta `dragDelta` (positive pulling down) or, when not `byDrag`,
    /// by a fling or settle.
    Q_INVOKABLE void scrollUpdated(bool byDrag, double pastTop, double dragDelta, double viewportHeight);
    /// The list was pulled past an end: negative `overscroll` past the top, positive past the bottom.
    Q_INVOKABLE void overscrolled(double overscroll, double pastTop, double viewportHeight);
    /// The finger let go and the scroll ended: an armed pull starts one refresh, while none runs.
    Q_INVOKABLE void scrollEnded();
    /// The caller's refresh work is over (with a value or an error: both end the same way).
    Q_INVOKABLE void finishRefresh();

signals:
    void modeChanged();
    void positionChanged();
    void statusChanged();
    /// A refresh starts now; a QML caller does its work and then calls `finishRefresh()`.
    void refreshRequested();

private:
    void setMode(Mode mode);
    void setPosition(double position, bool animated);
    void checkDragOffset(double viewportHeight);
    void show();
    void dismiss();
    QCoro::Task<> runRefresh();

    std::function<QCoro::Task<>()> m_onRefresh;
    Mode m_mode = Mode::None;
    std::optional<double> m_dragOffset;
    double m_position = 0;
    bool m_positionAnimated = false;
    std::unique_ptr<TimerHandle> m_timer;
    /// Held from a refresh's start to its end: a release is no click, so it waits out no
    /// gesture, only the refresh that runs.
    ActionGate m_gate;
    /// The refresh's hold while the view's caller does the work.
    ActionGate::Ticket m_refreshing;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrel::widgets
