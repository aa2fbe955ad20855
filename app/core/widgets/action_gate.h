#pragma once

#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::widgets {

/// How long after a press a further press still belongs to the same gesture (the second click
/// of a double click, the third of a triple one): the platform's double-click interval.
qint64 gestureIntervalMs();
/// How far (in logical pixels, Manhattan) a further press of the same gesture may lie from the
/// one before: the platform's double-click distance.
int gestureDistance();

/// One click, one action. A control that sends a request or opens something asks its gate
/// before it acts. The gate lets one action through and refuses every further click while that
/// action runs and, once it has ended, while the clicks still belong to the gesture that
/// started it: however quickly the action ended, the second click of a double click never
/// starts it again. A click after the gesture starts a new action.
class ActionGate {
public:
    /// Held by the running action; dropping it ends the action (also when the gate has gone).
    class Ticket {
    public:
        Ticket() = default;
        explicit operator bool() const { return m_hold != nullptr; }
        /// Ends the action before the ticket goes.
        void release() { m_hold.reset(); }

    private:
        friend class ActionGate;
        std::shared_ptr<void> m_hold;
    };

    /// A ticket when a click at `clock`'s now may start the action; an empty one while an
    /// action runs or the click belongs to the gesture of the last click.
    Ticket enter(const Clock& clock);
    /// An action let through has not ended yet.
    bool running() const { return *m_running; }
    /// Awaits `action`, holding `ticket` until it has ended.
    static QCoro::Task<> holdDuring(Ticket ticket, QCoro::Task<> action);

private:
    std::shared_ptr<bool> m_running = std::make_shared<bool>(false);
    std::optional<qint64> m_lastClickMs;
};

} // namespace tavrel::widgets
