#include "vespral_error_hooks.h"

#include "base/logging/logger.h"
#include "vespral.h"

namespace tavrel {

bool reportToUi(const std::exception_ptr& error)
{
    auto* ui = vespral::Engine::instance();
    return ui && ui->reportPlatformError(error);
}

void installUiErrorHooks()
{
    auto* engine = vespral::Engine::instance();
    if (!engine) return;
    engine->setFrameworkErrorHook([](const vespral::FrameworkErrorDetails& d) {
        logging::Logger::logVespralError(d.exception, d.stack, d.silent);
    });
    engine->setPlatformErrorHook([](const std::exception_ptr& error, const QString& stack) {
        return logging::Logger::logPlatformDispatcherError(error, stack);
    });
}

} // namespace tavrel
