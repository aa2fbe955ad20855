#pragma once

#include <functional>
#include <memory>

namespace tavrel::platform {

/// The program's own end runs its quit sequence. Some ends bypass it: the toolkit ends the
/// process by exit() from inside its event loop when the connection to the display breaks (a
/// session's end on Linux, the X server gone), and then no loop runs again and nothing of the
/// application is torn down. A step armed here runs in that case, as the toolkit says the display
/// is lost or else at the exit, before anything
/// else of it: on the exiting thread, with the application still standing but no event loop, so
/// it must be synchronous, bounded and use nothing that needs a loop. After it the process ends
/// at once with the exit's status: what a plain exit runs next (the statics' destructors) would
/// act under the live application that nobody ends.
///
/// The steps run once, on the first thread that ends the process this way; any other thread that
/// ends it meanwhile, or begins the program's own end, is held until the process is over.
///
/// Steps are armed only in the program itself (enableAbruptEndSteps), never in a test process
/// that merely makes the objects that arm them.
void enableAbruptEndSteps();
/// The program's own end has begun: no step runs from here on (an exit after it is a plain one).
/// Called while the steps already run on another thread, it does not return.
void disableAbruptEndSteps();

/// Arms `step` for as long as the result lives; nothing when steps are not enabled. The
/// program's own end destroys the result before it returns from its loop.
[[nodiscard]] std::shared_ptr<void> armAbruptEndStep(std::function<void()> step);

} // namespace tavrel::platform
