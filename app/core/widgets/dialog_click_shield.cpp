#include "dialog_click_shield.h"

#include <QMouseEvent>

#include "app/core/qml/qml_scope.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/container_clock.h"

namespace tavrel::widgets {

DialogClickShield::~DialogClickShield()
{
    if (m_window) m_window->removeEventFilter(this);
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
    if (window == m_window) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

Clock& DialogClickShield::clock() const
{
    return clockOf(qml::containerOf(const_cast<DialogClickShield*>(this)));
}

void DialogClickShield::opened()
{
    m_watching = true;
    m_end.reset();
    setHolding(false);
}

void DialogClickShield::closed()
{
    if (!m_watching) return;
    m_watching = false;
    const bool recent = m_lastPressMs && clock().monotonicMs() - *m_lastPressMs < gestureIntervalMs();
    if (!recent && !m_buttonDown) return;
    // The press still down belongs to the dialog: its release reaches nothing beneath.
    m_swallowRelease = m_buttonDown;
    setHolding(true);
    scheduleEnd();
}

void DialogClickShield::setHolding(bool holding)
{
    if (m_holding == holding) return;
    m_holding = holding;
    if (!holding) {
        m_swallowRelease = false;
        m_endOnRelease = false;
    }
    emit holdingChanged();
}

void DialogClickShield::scheduleEnd()
{
    const qint64 since = m_lastPressMs ? clock().monotonicMs() - *m_lastPressMs : 0;
    const qint64 left = std::max<qint64>(1, gestureIntervalMs() - since);
    QPointer<DialogClickShield> self(this);
    m_end = clock().schedule(Millis(left), [self] {
        if (!self) return;
        // A button still down ends the hold with its release.
        if (self->m_buttonDown) self->m_endOnRelease = true;
        else self->setHolding(false);
    });
}

bool DialogClickShield::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    const bool press = type != QEvent::MouseButtonRelease;
    if (!press) {
        m_buttonDown = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        if (m_holding && m_swallowRelease) {
            m_swallowRelease = m_buttonDown;
            if (!m_buttonDown && m_endOnRelease) setHolding(false);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    const qint64 now = clock().monotonicMs();
    const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
    const bool sameGesture = m_lastPressMs && now - *m_lastPressMs < gestureIntervalMs()
        && (at - m_lastPressAt).manhattanLength() <= gestureDistance();
    m_buttonDown = true;
    const auto remember = [&] {
        m_lastPressMs = now;
        m_lastPressAt = at;
    };
    if (m_watching || !m_holding) {
        remember();
        return QObject::eventFilter(watched, event);
    }
    if (!sameGesture) {
        // The gesture is over, or this press is elsewhere: a new one, for whatever lies there now.
        m_end.reset();
        setHolding(false);
        remember();
        return QObject::eventFilter(watched, event);
    }
    // Still the closing click's gesture: neither the press nor its release goes beneath.
    remember();
    m_swallowRelease = true;
    scheduleEnd();
    return true;
}

} // namespace tavrel::widgets
