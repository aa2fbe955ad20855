#include "dialog_click_shield.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include "app/core/qml/qml_scope.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/container_clock.h"

namespace tavrel::widgets {

WindowGestureGuard::WindowGestureGuard(QQuickWindow* window) : QObject(window)
{
    setObjectName(QStringLiteral("windowGestureGuard"));
    window->installEventFilter(this);
}

WindowGestureGuard* WindowGestureGuard::of(QQuickWindow* window)
{
    if (!window) return nullptr;
    if (auto* guard = window->findChild<WindowGestureGuard*>(QString(), Qt::FindDirectChildrenOnly)) return guard;
    return new WindowGestureGuard(window);
}

Clock& WindowGestureGuard::clock() const
{
    return clockOf(m_container.data());
}

void WindowGestureGuard::use(QObject* context)
{
    if (!m_container)
        if (di::Container* container = qml::containerOf(context)) m_container = container;
}

void WindowGestureGuard::opened(const void* surface)
{
    m_up.insert(surface);
    holdGesture(true);
}

void WindowGestureGuard::closed(const void* surface)
{
    if (m_up.remove(surface)) holdGesture(false);
}

void WindowGestureGuard::pageClosed()
{
    holdGesture(false);
}

void WindowGestureGuard::holdGesture(bool opening)
{
    // The gesture goes on within the interval since its last press, or since the program last
    // finished taking one of its events: what it was busy with does not shorten the user's time
    // (a surface unloaded after a slow click goes once the click's delivery has ended).
    const qint64 now = clock().monotonicMs();
    const bool recent = (m_lastPressMs && now - *m_lastPressMs < gestureIntervalMs())
        || (m_lastDeliveredMs && now - *m_lastDeliveredMs < gestureIntervalMs());
    if (!recent && !m_buttonDown && !deliveredGesture()) return;
    // A press still down when a surface closes was the surface's: its release reaches nothing
    // beneath. One down when a surface opens went to the control that opened it, which has it.
    if (m_buttonDown && !opening) m_swallowRelease = true;
    setHolding(true);
    scheduleEnd();
}

void WindowGestureGuard::setHolding(bool holding)
{
    if (holding) {
        m_gestureHeld = true;
    } else {
        m_swallowRelease = false;
        m_endOnRelease = false;
        m_end.reset();
    }
    if (m_holding == holding) return;
    m_holding = holding;
    emit holdingChanged();
}

void WindowGestureGuard::scheduleEnd()
{
    const qint64 since = m_lastPressMs ? clock().monotonicMs() - *m_lastPressMs : 0;
    const qint64 left = std::max<qint64>(1, gestureIntervalMs() - since);
    m_endOnRelease = false;
    QPointer<WindowGestureGuard> self(this);
    m_end = clock().schedule(Millis(left), [self] {
        if (!self) return;
        // A button still down ends the hold with its release.
        if (self->m_buttonDown) self->m_endOnRelease = true;
        else self->setHolding(false);
    });
}

bool WindowGestureGuard::deliver(QObject* watched, QEvent* event)
{
    // Whatever opens or closes while it is delivered, this gesture did, however long that takes.
    const DeliveringGesture gesture(m_gesture);
    if (!deliverAboveTheLayers(watched, event)) {
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
    }
    m_lastDeliveredMs = clock().monotonicMs();
    return true;
}

bool WindowGestureGuard::deliverAboveTheLayers(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (m_up.isEmpty() || !window) return false;
    // A pointer handler beneath a modal popup still takes a passive grab of the press (the
    // toolkit hands presses to every handler under the point, whoever accepted them), and taps
    // on the release once the popup has gone from under it: what lies beneath the window's
    // overlay is switched off while a press or release of a surface's time is delivered.
    // The toasts' drag handlers lie beneath the pages but belong to the toasts, over every layer.
    QList<QPointer<QQuickItem>> off;
    for (QQuickItem* child : window->contentItem()->childItems())
        if (!child->inherits("QQuickOverlay") && child->objectName() != u"toastDragLayer" && child->isEnabled()) {
            child->setEnabled(false);
            off << child;
        }
    m_delivering = true;
    QCoreApplication::sendEvent(watched, event);
    m_delivering = false;
    for (const QPointer<QQuickItem>& item : std::as_const(off))
        if (item) item->setEnabled(true);
    return true;
}

bool WindowGestureGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (m_delivering) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return touch(watched, static_cast<QTouchEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: break;
    default: return QObject::eventFilter(watched, event);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A synthesized press elsewhere is no touch's (a pen's, say): a press of its own.
    if (mouse->source() == Qt::MouseEventNotSynthesized
        || (event->type() != QEvent::MouseButtonRelease
            && (mouse->scenePosition() - m_lastPressAt).manhattanLength() > gestureDistance())) {
        m_touchFollowed = false;
    } else if (m_touchFollowed) {
        // The mouse event the toolkit or the window system made of the touch just taken: the
        // touch was the press, and this goes where it went.
        if (event->type() == QEvent::MouseButtonRelease) m_touchFollowed = mouse->buttons() != Qt::NoButton;
        return m_touchHeld ? true : deliver(watched, event);
    }
    if (event->type() == QEvent::MouseButtonRelease) return release(watched, event, mouse->buttons() != Qt::NoButton);
    return press(mouse->timestamp(), mouse->scenePosition()) ? deliver(watched, event) : true;
}

bool WindowGestureGuard::touch(QObject* watched, QTouchEvent* event)
{
    // A touch is a press as a mouse button's is: the first finger down presses, the last one up
    // releases, and what lies between goes where the press went.
    switch (event->type()) {
    case QEvent::TouchBegin: {
        const QPointF at = event->points().isEmpty() ? QPointF() : event->points().constFirst().scenePosition();
        m_touchHeld = !press(event->timestamp(), at);
        m_touchFollowed = true;
        return m_touchHeld ? true : deliver(watched, event);
    }
    case QEvent::TouchUpdate: return m_touchHeld ? true : QObject::eventFilter(watched, event);
    default: break;
    }
    if (m_touchHeld) {
        m_buttonDown = false;
        m_swallowRelease = false;
        if (m_endOnRelease) setHolding(false);
        return true;
    }
    const bool swallowed = m_holding && m_swallowRelease;
    release(watched, event, false);
    if (!swallowed) return true;
    // The touch's press reached the page, and a surface closed under it since: the page hears
    // the touch end as cancelled, so that it neither taps nor keeps the point as still down.
    QTouchEvent cancel(QEvent::TouchCancel, event->pointingDevice(), event->modifiers());
    cancel.setTimestamp(event->timestamp());
    m_delivering = true;
    QCoreApplication::sendEvent(watched, &cancel);
    m_delivering = false;
    return true;
}

bool WindowGestureGuard::release(QObject* watched, QEvent* event, bool stillDown)
{
    m_buttonDown = stillDown;
    if (m_holding && m_swallowRelease) {
        m_swallowRelease = m_buttonDown;
        if (!m_buttonDown && m_endOnRelease) setHolding(false);
        return true;
    }
    if (m_holding && !m_buttonDown && m_endOnRelease) setHolding(false);
    return deliver(watched, event);
}

bool WindowGestureGuard::press(quint64 stamp, QPointF at)
{
    const qint64 now = clock().monotonicMs();
    // One gesture: within the interval by the window system's stamps where both presses carry
    // them. They keep the user's timing whatever the program was busy with: a second click taken
    // late is still the double click, and a press made well after the last is a gesture of its
    // own however soon the program takes it. Presses without stamps are timed on our clock.
    const bool stamped = stamp != 0 && m_lastPressStamp && *m_lastPressStamp != 0;
    const bool soon = stamped ? stamp >= *m_lastPressStamp && stamp - *m_lastPressStamp < quint64(gestureIntervalMs())
                              : m_lastPressMs && now - *m_lastPressMs < gestureIntervalMs();
    const bool sameGesture = soon && (at - m_lastPressAt).manhattanLength() <= gestureDistance();
    m_buttonDown = true;
    m_lastPressMs = now;
    m_lastPressStamp = stamp;
    m_lastPressAt = at;
    if (!sameGesture) {
        // The gesture is over, or this press is elsewhere: a new one, for whatever lies there now.
        static quint64 gestures = 0;
        m_gesture = ++gestures;
        m_gestureHeld = false;
        setHolding(false);
        return true;
    }
    if (!m_holding && !m_gestureHeld) return true;
    // Still the held gesture: neither the press nor its release goes anywhere.
    setHolding(true);
    m_swallowRelease = true;
    scheduleEnd();
    return false;
}

DialogClickShield::~DialogClickShield()
{
    // Gone while shown (its surface unloaded or destroyed mid-gesture): as closed.
    if (m_shown && m_guard) m_guard->closed(this);
}

void DialogClickShield::setItem(QQuickItem* item)
{
    if (item == m_item) return;
    if (m_item) disconnect(m_item, &QQuickItem::windowChanged, this, nullptr);
    m_item = item;
    if (m_item) connect(m_item, &QQuickItem::windowChanged, this, [this](QQuickWindow* w) { watch(w); });
    watch(m_item ? m_item->window() : nullptr);
    emit itemChanged();
}

void DialogClickShield::watch(QQuickWindow* window)
{
    WindowGestureGuard* guard = WindowGestureGuard::of(window);
    if (guard == m_guard) return;
    const bool was = holding();
    if (m_guard) {
        disconnect(m_guard, nullptr, this, nullptr);
        if (m_shown) m_guard->closed(this);
    }
    m_guard = guard;
    if (m_guard) {
        m_guard->use(this);
        connect(m_guard, &WindowGestureGuard::holdingChanged, this, &DialogClickShield::holdingChanged);
        if (m_shown) m_guard->opened(this);
    }
    if (was != holding()) emit holdingChanged();
}

void DialogClickShield::opened()
{
    m_shown = true;
    if (m_guard) m_guard->opened(this);
}

void DialogClickShield::closed()
{
    if (!m_shown) return;
    m_shown = false;
    if (m_guard) m_guard->closed(this);
}

void DialogClickShield::pageClosed()
{
    if (m_guard) m_guard->pageClosed();
}

} // namespace tavrel::widgets
