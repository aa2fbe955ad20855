#pragma once

#include <QtGlobal>

#include "base/time/clock.h"

namespace tavrel::speed_test {

/// Cuts a byte stream into windows on the clock: each `take()` gives the rate of the bytes
/// that arrived since the previous one, over the time that really passed.
class ThroughputSampler {
public:
    explicit ThroughputSampler(const Clock& clock) : m_clock(&clock), m_windowStart(clock.monotonicMs()) { }

    void add(qint64 bytes)
    {
        m_bytes += bytes;
        m_total += bytes;
    }
    /// Megabits per second of the window that ends now; a new window starts.
    double take();
    /// Every byte seen so far.
    qint64 total() const { return m_total; }

private:
    const Clock* m_clock;
    qint64 m_windowStart;
    qint64 m_bytes = 0;
    qint64 m_total = 0;
};

/// Megabits per second of `bytes` over `elapsedMs`; 0 for no time.
double megabitsPerSecond(qint64 bytes, qint64 elapsedMs);

} // namespace tavrel::speed_test
