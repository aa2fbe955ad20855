#pragma once

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel {

/// The clock of `container`; the system clock only where there is no container at all (an
/// object of a QML engine outside the application, such as the title-bar window's).
Clock& clockOf(di::Container* container);

/// The clock of the process-wide services that no container owns (the toast service, the log
/// root): the clock of the container last handed to `useClockOf` while that container lives,
/// else the system clock. Safe to call from any thread.
Clock& processClock();
/// Makes `container`'s clock the process clock until the container goes. Start-up hands its
/// root container here; a test hands the container whose clock it overrides.
void useClockOf(di::Container& container);

} // namespace tavrel
