#include "action_gate.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace tavrel::widgets {

qint64 gestureIntervalMs()
{
    // Read at each click: the user may change it while the program runs.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::max(1, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return 400;
}

namespace {
// Pointer events are delivered on the GUI thread alone.
std::optional<quint64> g_deliveredGesture;
} // namespace

std::optional<quint64> deliveredGesture()
{
    return g_deliveredGesture;
}

DeliveringGesture::DeliveringGesture(quint64 id) : m_was(g_deliveredGesture)
{
    g_deliveredGesture = id;
}

DeliveringGesture::~DeliveringGesture()
{
    g_deliveredGesture = m_was;
}

QCoro::Task<> ActionGate::holdDuring(Ticket ticket, QCoro::Task<> action)
{
    co_await std::move(action);
    ticket.release();
}

int gestureDistance()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::max(1, QGuiApplication::styleHints()->mouseDoubleClickDistance());
    return 5;
}

ActionGate::ActionGate(std::function<void()> runningChanged)
{
    m_state->changed = std::move(runningChanged);
}

ActionGate::~ActionGate()
{
    // A ticket that outlives the gate ends its action without calling back into the owner.
    m_state->changed = nullptr;
}

ActionGate::Ticket ActionGate::enter(const Clock& clock)
{
    const qint64 now = clock.monotonicMs();
    // Every click, let through or not, carries the gesture on: a triple click is one gesture.
    // The window's count of gestures where it delivered both clicks (a busy program may take the
    // second click of a double click well after the interval, though the user made it within),
    // else the clock.
    const std::optional<quint64> gesture = deliveredGesture();
    const bool sameGesture = gesture && m_lastGesture ? *gesture == *m_lastGesture
                                                      : m_lastClickMs && now - *m_lastClickMs < gestureIntervalMs();
    m_lastClickMs = now;
    m_lastGesture = gesture;
    if (sameGesture) return {};
    return hold();
}

ActionGate::Ticket ActionGate::hold()
{
    if (m_state->running) return {};
    m_state->running = true;
    Ticket ticket;
    const std::shared_ptr<State> state = m_state;
    ticket.m_hold = std::shared_ptr<void>(state.get(), [state](void*) {
        state->running = false;
        if (state->changed) state->changed();
    });
    if (m_state->changed) m_state->changed();
    return ticket;
}

} // namespace tavrel::widgets
