#pragma once

// Drives a task on a FakeClock: the clock moves only while the task still waits.

#include <QCoreApplication>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"

namespace tavrel::test {

template <class T>
struct ClockBox {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<> runInto(QCoro::Task<T> task, ClockBox<T>* box)
{
    try {
        box->value = co_await std::move(task);
    } catch (...) {
        box->error = std::current_exception();
    }
    box->done = true;
}

/// Runs `task` to its end, advancing `clock` by `step` whenever it waits; throws when it never ends.
template <class T>
T runOnClock(QCoro::Task<T> task, FakeClock& clock, Millis step = Millis(50), int maxSteps = 100000)
{
    ClockBox<T> box;
    auto running = runInto(std::move(task), &box);
    for (int i = 0; !box.done && i < maxSteps; ++i) {
        QCoreApplication::processEvents();
        if (!box.done) clock.advance(step);
    }
    if (!box.done) throw std::runtime_error("task did not finish");
    if (box.error) std::rethrow_exception(box.error);
    return std::move(*box.value);
}

} // namespace tavrel::test
