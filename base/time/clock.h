#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel {

using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;

/// A scheduled callback; destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

/// The one source of "now" and of delays. Everything that waits or measures goes through it,
/// so tests can run time forward exactly with FakeClock.
class Clock {
public:
    virtual ~Clock() = default;

    /// Local wall-clock time, microsecond resolution.
    virtual WallTime now() const = 0;
    /// Monotonic milliseconds, for stopwatches and elapsed times.
    virtual qint64 monotonicMs() const = 0;
    /// Runs `callback` on the calling thread's event loop after `delay`; the handle cancels it.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> schedule(Millis delay, std::function<void()> callback) = 0;

    /// Milliseconds since the Unix epoch.
    qint64 epochMs() const;
    /// Completes after `delay`. The caller guards any object it touches afterwards.
    QCoro::Task<> sleep(Millis delay);

    /// The real clock.
    static Clock& system();
};

/// Measures elapsed whole milliseconds on a clock.
class Stopwatch {
public:
    explicit Stopwatch(const Clock& clock) : m_clock(&clock), m_start(clock.monotonicMs()) { }
    qint64 elapsedMs() const { return m_clock->monotonicMs() - m_start; }

private:
    const Clock* m_clock;
    qint64 m_start;
};

/// A clock that only moves when told to. Due callbacks run in time order inside advance().
class FakeClock final : public Clock {
public:
    explicit FakeClock(WallTime start = WallTime(std::chrono::hours(24 * 365 * 50)));

    WallTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    std::unique_ptr<TimerHandle> schedule(Millis delay, std::function<void()> callback) override;

    /// Moves time forward, running every callback that falls due, in order.
    void advance(Millis by);
    /// Number of callbacks still waiting.
    int pending() const { return int(m_queue->size()); }

private:
    struct Entry {
        std::function<void()> callback;
    };
    using Queue = std::multimap<std::pair<qint64, quint64>, Entry>;
    WallTime m_now;
    qint64 m_monotonic = 0;
    quint64 m_seq = 0;
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

/// The clock everything that waits or stamps time reads: the system clock, unless a test
/// overrides this provider with a FakeClock.
extern const di::Provider<Clock*> clockProvider;

} // namespace tavrel
