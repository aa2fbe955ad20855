#pragma once

#include <chrono>

namespace tavrel::engine::http {

/// The retry rule both HTTP clients follow: after a retryable failure, at most kMaxRetries
/// further attempts, the n-th after waiting n seconds.
inline constexpr int kMaxRetries = 3;

/// Failure statuses worth another attempt.
bool isRetryableStatus(int status);

/// The wait before the next attempt when `retriesSoFar` retries were made already.
inline std::chrono::milliseconds retryWait(int retriesSoFar)
{
    return std::chrono::milliseconds(1000 * (retriesSoFar + 1));
}

} // namespace tavrel::engine::http
