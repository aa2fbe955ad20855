#include "engine_bootstrap.h"

#include "base/bootstrap/step_runner.h"
#include "base/logging/error_hooks.h"
#include "base/time/container_clock.h"
#include "engine/directories/app_directories.h"
#include "engine/identity/app_info.h"
#include "engine/logging/log_repository.h"
#include "base/logging/logger.h"
#include "engine/preferences/engine_preferences.h"
#include "engine/profile/profile_repository.h"
#include "engine/service/singbox_service.h"
#include "base/async/latch.h"

namespace tavrel::engine {

using logging::Logger;
using logging::LoggerController;

namespace {
QCoro::Task<> migratePreferences(std::shared_ptr<PreferenceStore> store, Clock& clock)
{
    bool failed = false;
    try {
        co_await PreferencesMigration(store, clock).migrate();
    } catch (...) {
        rethrowIfAbandoned();
        failed = true;
        Logger::bootstrap().error("preferences migration failed", describeError(std::current_exception()));
    }
    if (failed) {
        // Only the engine package's keys go: the store is shared, and the account and the
        // application's settings have nothing to do with an engine layout that failed.
        Logger::bootstrap().info("clearing preferences");
        clearEnginePreferences(*store);
    }
}
} // namespace

QCoro::Task<> lazyBootstrap(di::Container& c)
{
    Clock& clock = clockOf(&c);
    LoggerController::preInit();
    installErrorHooks();
    Stopwatch watch(clock);
    StepRunner steps(clock);
    auto future = [&c](const auto& provider) { return [&c, &provider]() { return c.future(provider); }; };

    co_await steps.init("directories", future(appDirectoriesProvider));
    // From here on every record also goes to app.log in the working folder.
    LoggerController::init(c.read(logPathResolverProvider).appFile());

    const AppInfoEntity appInfo = co_await steps.init("app info", future(appInfoProvider));
    auto store = co_await steps.init("preferences", future(sharedPreferencesProvider));
    // Named first: g++ 12 destroys a capturing lambda that is a temporary of a co_await
    // statement twice, which would release the store once too often.
    const auto migrate = [store, &clock]() { return migratePreferences(store, clock); };
    co_await steps.init("preferences migration", migrate);

    // Read after the migration, so a cleared store yields the environment's default.
    const bool debugMode = c.read(debugModeNotifierProvider);

    co_await steps.init("logs repository", future(logRepositoryProvider));
    const auto setLevel = [debugMode]() { return LoggerController::postInit(debugMode); };
    co_await steps.init("logger controller", setLevel);
    Logger::bootstrap().info(appInfo.format());

    co_await steps.init("profile repository", future(profileRepositoryProvider));
    co_await steps.safeInit("active profile", future(activeProfileProvider), Millis(1000));
    co_await steps.init("sing-box", [&c]() { return c.read(singboxServiceProvider)->init(); });

    Logger::bootstrap().info("sb plugin bootstrap took [" + QString::number(watch.elapsedMs()) + "ms]");
}

} // namespace tavrel::engine
