#pragma once

#include <functional>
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

/// The gesture whose press, release or double click a window is delivering now, if it is: each
/// window's gesture guard numbers the gestures it sees, by the window system's stamps as well as
/// by the clock, so the clicks of one gesture keep its number however long the program took over
/// the one before.
std::optional<quint64> deliveredGesture();

/// Marks the events delivered while it lives as the gesture `id`'s.
class DeliveringGesture {
public:
    explicit DeliveringGesture(quint64 id);
    ~DeliveringGesture();
    DeliveringGesture(const DeliveringGesture&) = delete;
    DeliveringGesture& operator=(const DeliveringGesture&) = delete;

private:
    std::optional<quint64> m_was;
};

/// One click, one action: the primitive every control that sends a request, opens a page or
/// window or changes a choice acts through. The control asks its gate before it acts. The gate
/// lets one action through and refuses every further click while that action runs and, once it
/// has ended, while the clicks still belong to the gesture that started it: however quickly
/// the action ended (a failure at once, a check that refused), the second click of a double
/// click never starts it again. A click after the gesture starts a new action. Whatever a page
/// shows as busy is the gate's `running()`, so no action keeps a flag of its own.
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

    ActionGate() = default;
    /// `runningChanged` is called as an action starts and as it ends, while the gate lives.
    explicit ActionGate(std::function<void()> runningChanged);
    ~ActionGate();
    ActionGate(const ActionGate&) = delete;
    ActionGate& operator=(const ActionGate&) = delete;

    /// A ticket when a click at `clock`'s now may start the action; an empty one while an
    /// action runs or the click belongs to the gesture of the last click.
    Ticket enter(const Clock& clock);
    /// A ticket unless an action runs, for an action that no click of the page starts (a quit
    /// asked for by the tray or the window's close): there is no gesture to wait out.
    Ticket hold();
    /// An action let through has not ended yet.
    bool running() const { return m_state->running; }
    /// Awaits `action`, holding `ticket` until it has ended.
    static QCoro::Task<> holdDuring(Ticket ticket, QCoro::Task<> action);

private:
    struct State {
        bool running = false;
        std::function<void()> changed;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::optional<qint64> m_lastClickMs;
    /// The window-system gesture of the last click, when a window was delivering one.
    std::optional<quint64> m_lastGesture;
};

} // namespace tavrel::widgets
