#include "engine_preferences.h"

#include "engine/identity/app_info.h"
#include "engine/logging/logger.h"

namespace tavrel::engine {

const di::FutureProvider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider(
    "sharedPreferencesProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
        logging::Logger::named("preferences").debug("opening preferences");
        co_return ref.read(preferenceStorageProvider);
    });

const di::NotifierProvider<DebugModeNotifier> debugModeNotifierProvider(
    "debugModeNotifierProvider", [](di::Ref& ref) {
        const bool fallback = ref.watch(environmentProvider) == Environment::dev;
        auto store = ref.read(preferenceStorageProvider);
        const auto stored = store->get("debug_mode");
        return std::make_shared<DebugModeNotifier>(stored && stored->typeId() == QMetaType::Bool ? stored->toBool()
                                                                                                 : fallback);
    });

QCoro::Task<> PreferencesMigration::migrate()
{
    co_return;
}

} // namespace tavrel::engine
