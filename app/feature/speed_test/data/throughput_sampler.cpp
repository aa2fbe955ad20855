#include "throughput_sampler.h"

namespace tavrel::speed_test {

double megabitsPerSecond(qint64 bytes, qint64 elapsedMs)
{
    if (elapsedMs <= 0 || bytes <= 0) return 0;
    return double(bytes) * 8.0 / (double(elapsedMs) * 1000.0);
}

double ThroughputSampler::take()
{
    const qint64 now = m_clock->monotonicMs();
    const double rate = megabitsPerSecond(m_bytes, now - m_windowStart);
    m_windowStart = now;
    m_bytes = 0;
    return rate;
}

} // namespace tavrel::speed_test
