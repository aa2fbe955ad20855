#pragma once

#include "app/core/di/container.h"
#include "app/core/preferences/preference_store.h"

namespace tavrel::engine {

/// The engine package's handle on the shared preference store.
extern const di::FutureProvider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider;

/// `debug_mode`: true only in the dev environment unless stored otherwise.
class DebugModeNotifier final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
};
extern const di::NotifierProvider<DebugModeNotifier> debugModeNotifierProvider;

/// Brings stored engine preferences up to the current version.
class PreferencesMigration {
public:
    explicit PreferencesMigration(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}
    QCoro::Task<> migrate();

private:
    std::shared_ptr<PreferenceStore> m_store;
};

} // namespace tavrel::engine
