#pragma once

#include <QTest>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace tavrel::test {

/// Runs the event loop until `task` ends (at most `timeoutMs`), then gives its value or rethrows.
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 5000)
{
    struct Box {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    } box;
    auto run = [](QCoro::Task<T> t, Box& b) -> QCoro::Task<> {
        try {
            b.value = co_await std::move(t);
        } catch (...) {
            b.error = std::current_exception();
        }
        b.done = true;
    };
    auto waiting = run(std::move(task), box);
    if (!QTest::qWaitFor([&] { return box.done; }, timeoutMs)) throw std::runtime_error("task did not finish in time");
    if (box.error) std::rethrow_exception(box.error);
    return std::move(*box.value);
}

inline void await(QCoro::Task<> task, int timeoutMs = 5000)
{
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    await(wrapped(std::move(task)), timeoutMs);
}

} // namespace tavrel::test
