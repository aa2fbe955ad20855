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

ActionGate::Ticket ActionGate::enter(const Clock& clock)
{
    const qint64 now = clock.monotonicMs();
    // Every click, let through or not, carries the gesture on: a triple click is one gesture.
    const bool sameGesture = m_lastClickMs && now - *m_lastClickMs < gestureIntervalMs();
    m_lastClickMs = now;
    if (*m_running || sameGesture) return {};
    *m_running = true;
    Ticket ticket;
    const std::shared_ptr<bool> running = m_running;
    ticket.m_hold = std::shared_ptr<void>(running.get(), [running](void*) { *running = false; });
    return ticket;
}

} // namespace tavrel::widgets
