#pragma once

#include <exception>

namespace tavrel {

/// Routes the UI engine's framework errors and uncaught asynchronous errors to the `app` logger,
/// the way the application set with `setErrorHooksInstaller`. Does nothing before that, nor when
/// no engine runs (tests).
void installErrorHooks();

/// How the application hooks its UI engine's errors; set once at start-up, before any bootstrap.
void setErrorHooksInstaller(void (*installer)());

/// Hands an error nobody awaits to the process-wide handler for uncaught asynchronous errors (the
/// reporter set with `setUncaughtErrorReporter`, or the `app` logger when it declines or none is set).
void reportUncaughtError(const std::exception_ptr& error);

/// The UI engine's handler for uncaught errors; true when it took the error.
void setUncaughtErrorReporter(bool (*reporter)(const std::exception_ptr&));

} // namespace tavrel
