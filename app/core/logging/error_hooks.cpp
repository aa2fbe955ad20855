#include "error_hooks.h"

#include "engine/logging/logger.h"
#include "vespral.h"

namespace tavrel {

void installErrorHooks()
{
    auto* engine = vespral::Engine::instance();
    if (!engine) return;
    engine->setFrameworkErrorHook([](const vespral::FrameworkErrorDetails& d) {
        logging::Logger::logVespralError(d.exception, d.stack, d.silent);
    });
    engine->setPlatformErrorHook(
        [](const std::exception_ptr& error, const QString& stack) { return logging::Logger::logPlatformDispatcherError(error, stack); });
}

} // namespace tavrel
