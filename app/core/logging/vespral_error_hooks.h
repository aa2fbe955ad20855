#pragma once

#include <exception>

namespace tavrel {

/// Hooks the UI engine's framework and platform errors into the `app` logger; does nothing when
/// no engine runs (tests). Given to `setErrorHooksInstaller` at start-up.
void installUiErrorHooks();

/// Hands an uncaught error to the UI engine's platform-error hook; false when no engine runs.
/// Given to `setUncaughtErrorReporter` at start-up.
bool reportToUi(const std::exception_ptr& error);

} // namespace tavrel
