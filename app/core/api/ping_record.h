#pragma once

#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::api {

/// When an API host last answered "/api/ping" with success, on the container's clock. The
/// host check of start-up writes it; the connectivity probe that the splash page runs moments
/// later takes that answer rather than asking the same hosts the same question again.
class PingRecord {
public:
    explicit PingRecord(const Clock& clock) : m_clock(&clock) { }

    /// An API host answered a ping just now.
    void noteAnswer() { m_lastMs = m_clock->monotonicMs(); }
    /// Whether a host answered within `window` from now.
    bool answeredWithin(Millis window) const
    {
        return m_lastMs && m_clock->monotonicMs() - *m_lastMs <= window.count();
    }

private:
    const Clock* m_clock;
    std::optional<qint64> m_lastMs;
};

/// One per container: the host check and the connectivity service share it.
extern const di::Provider<std::shared_ptr<PingRecord>> pingRecordProvider;

} // namespace tavrel::api
