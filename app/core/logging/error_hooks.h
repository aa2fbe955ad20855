#pragma once

namespace tavrel {

/// Routes the UI engine's framework errors and uncaught asynchronous errors to the `app` logger.
/// Does nothing when no engine runs (tests).
void installErrorHooks();

} // namespace tavrel
