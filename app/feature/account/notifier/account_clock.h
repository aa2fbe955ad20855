#pragma once

#include "app/core/di/container.h"
#include "app/core/time/clock.h"

namespace tavrel {

/// The clock of the account screens and the device report (countdowns, delays, throttle).
extern const di::Provider<Clock*> accountClockProvider;

} // namespace tavrel
