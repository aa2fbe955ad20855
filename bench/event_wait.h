#pragma once

// Waits for the benchmarks that let the event loop sleep until something happens, as the
// program's own loop does. QTest::qWaitFor sleeps 10 ms whenever nothing is pending, so every
// network round trip or worker-thread hand-off in a timed stretch would cost up to 10 ms more
// than the user waits.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "tests/support/await.h"

namespace tavrel::bench {

/// Runs the event loop until `predicate` holds or `timeoutMs` has passed; gives the
/// predicate's last value. It is checked before every event the application delivers and
/// each time the loop is about to sleep, so `metAt` (when given) gets the moment it first
/// held, not the moment the loop next went idle.
inline bool waitUntil(const std::function<bool()>& predicate, int timeoutMs,
                      std::chrono::steady_clock::time_point* metAt = nullptr)
{
    if (predicate()) {
        if (metAt) *metAt = std::chrono::steady_clock::now();
        return true;
    }
    QEventLoop loop;
    bool met = false;
    const auto check = [&] {
        if (met || !predicate()) return;
        met = true;
        if (metAt) *metAt = std::chrono::steady_clock::now();
        loop.quit();
    };
    class Watch final : public QObject {
    public:
        explicit Watch(std::function<void()> onEvent) : m_onEvent(std::move(onEvent)) { }
        bool eventFilter(QObject*, QEvent*) override
        {
            m_onEvent();
            return false;
        }

    private:
        std::function<void()> m_onEvent;
    } watch(check);
    QCoreApplication::instance()->installEventFilter(&watch);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    limit.start(timeoutMs);
    loop.exec();
    QCoreApplication::instance()->removeEventFilter(&watch);
    return met || predicate();
}

/// Runs the event loop until `task` ends (at most `timeoutMs`), then gives the moment its end
/// was seen, or rethrows its error.
template <class T>
std::chrono::steady_clock::time_point await(QCoro::Task<T> task, int timeoutMs)
{
    test::Started<T> started(std::move(task));
    std::chrono::steady_clock::time_point endedAt;
    if (!waitUntil([&] { return started.done(); }, timeoutMs, &endedAt))
        throw std::runtime_error("task did not finish in time");
    (void)started.take();
    return endedAt;
}

inline std::chrono::steady_clock::time_point await(QCoro::Task<> task, int timeoutMs)
{
    return await(test::valued(std::move(task)), timeoutMs);
}

} // namespace tavrel::bench
