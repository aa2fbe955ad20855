#pragma once

#include <QTest>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace tavrel::test {

/// A task started at once, keeping its value or its error for when it has ended.
template <class T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : m_running(run(std::move(task), m_box)) { }

    bool done() const { return m_box->done; }
    /// The task's value, or its error rethrown; only once done.
    T take()
    {
        if (m_box->error) std::rethrow_exception(m_box->error);
        return std::move(*m_box->value);
    }

private:
    struct Box {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<Box> box)
    {
        try {
            box->value = co_await std::move(task);
        } catch (...) {
            box->error = std::current_exception();
        }
        box->done = true;
    }

    std::shared_ptr<Box> m_box = std::make_shared<Box>();
    QCoro::Task<> m_running;
};

/// A task without a value as one with a value, so that one `Started` serves both.
inline QCoro::Task<bool> valued(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

/// Runs the event loop until `task` ends (at most `timeoutMs`), then gives its value or rethrows.
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 5000)
{
    Started<T> started(std::move(task));
    if (!QTest::qWaitFor([&] { return started.done(); }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    return started.take();
}

inline void await(QCoro::Task<> task, int timeoutMs = 5000)
{
    await(valued(std::move(task)), timeoutMs);
}

} // namespace tavrel::test
