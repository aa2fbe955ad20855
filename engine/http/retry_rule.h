#pragma once

#include "app/core/time/clock.h"

namespace tavrel::engine::http {

/// The retry rule both HTTP clients follow: after a retryable failure, at most kMaxRetries
/// further attempts, the n-th after waiting n seconds.
inline constexpr int kMaxRetries = 3;

/// Failure statuses worth another attempt.
bool isRetryableStatus(int status);

/// The wait before the next attempt when `retriesSoFar` retries were made already.
inline Millis retryWait(int retriesSoFar)
{
    return Millis(1000 * (retriesSoFar + 1));
}

} // namespace tavrel::engine::http
