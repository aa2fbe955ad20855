#pragma once

// Drives code that waits on a FakeClock: the event loop spins and the clock moves on in steps
// until a condition holds or a task ends.

#include <QCoreApplication>
#include <QTest>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"
#include "tests/support/await.h"

namespace tavrel::test {

/// How the clock is moved: `step` per turn, for at most `maxSteps` turns. Each turn first runs
/// the event loop once, or waits `realWaitMs` of real time where the awaited work is outside
/// the process (a stand-in server) and needs time to answer.
struct ClockSteps {
    Millis step{50};
    int realWaitMs = 0;
    int maxSteps = 100000;
};

/// Spins the event loop and moves `clock` forward until `done()` holds; false when it never did.
template <class Done>
bool advanceUntil(FakeClock& clock, Done done, ClockSteps steps = {})
{
    for (int i = 0; i < steps.maxSteps; ++i) {
        if (steps.realWaitMs > 0) QTest::qWait(steps.realWaitMs);
        else QCoreApplication::processEvents();
        if (done()) return true;
        clock.advance(steps.step);
    }
    return done();
}

/// Runs `task` to its end, moving `clock` whenever it waits; gives its value or rethrows its
/// error, and throws when it never ends.
template <class T>
T runOnClock(QCoro::Task<T> task, FakeClock& clock, ClockSteps steps = {})
{
    Started<T> started(std::move(task));
    if (!advanceUntil(
            clock, [&] { return started.done(); }, steps))
        throw std::runtime_error("task did not finish");
    return started.take();
}

inline void runOnClock(QCoro::Task<> task, FakeClock& clock, ClockSteps steps = {})
{
    runOnClock(valued(std::move(task)), clock, steps);
}

} // namespace tavrel::test
