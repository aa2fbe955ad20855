#pragma once

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::engine {

/// The engine package's own start-up: folders, logging, identity, preferences, log files,
/// profiles and the engine service, each step logged with its duration. Fails with the first
/// fatal step's error. Steps are timed on the container's clock.
QCoro::Task<> lazyBootstrap(di::Container& container);

} // namespace tavrel::engine
