#include "engine_clock.h"

#include "engine/logging/logger.h"
#include "vespral.h"

namespace tavrel::engine {

const di::Provider<Clock*> engineClockProvider("engineClockProvider", [](di::Ref&) { return &Clock::system(); });

void reportUncaughtError(const std::exception_ptr& error)
{
    if (auto* ui = vespral::Engine::instance()) {
        if (ui->reportPlatformError(error)) return;
    }
    logging::Logger::logPlatformDispatcherError(error, {});
}

} // namespace tavrel::engine
