#pragma once

#include "app/core/di/container.h"
#include "app/core/time/clock.h"

namespace tavrel::engine {

/// The clock the engine package's timers and throttles use; tests put a FakeClock here.
extern const di::Provider<Clock*> engineClockProvider;

/// Hands an error nobody awaits to the process-wide handler for uncaught asynchronous errors
/// (the UI engine's platform-error hook, or the `app` logger when no UI engine runs).
void reportUncaughtError(const std::exception_ptr& error);

} // namespace tavrel::engine
