#pragma once

#include <QStringList>
#include <functional>

#include "base/di/container.h"
#include "base/preferences/preference_store.h"
#include "base/preferences/preferences_entry.h"
#include "engine/preferences/preferences_migration.h"

namespace tavrel::engine {

/// The engine package's name for the one opened preference store both packages share.
using tavrel::sharedPreferencesProvider;

/// Remembers `key` as one of the engine package's keys (those a failed migration clears).
void registerEngineKey(const QString& key);
/// Whether `key` belongs to the engine package: its general preferences, its options, the
/// keys older layouts used, and every key made through engine::PreferencesNotifier.
bool isEngineKey(const QString& key);

/// The engine package's typed preference: as the application's, but over the engine's handle
/// on the store, without reset, and without a hold on the container.
template <class T, class P = T>
class PreferencesNotifier final : public tavrel::PreferencesNotifier<T, P> {
public:
    using Base = tavrel::PreferencesNotifier<T, P>;
    using Entry = typename Base::Entry;
    using Provider = PreferenceProvider<PreferencesNotifier>;

    PreferencesNotifier(Entry entry, di::Container* = nullptr, const di::ProviderBase* = nullptr)
        : Base(std::move(entry))
    { }

    /// The engine copy cannot remove its key.
    QCoro::Task<> reset() = delete;

    /// A kept-alive provider of the preference `key`; reading it needs the store open already.
    static Provider create(const char* key, T defaultValue, typename Entry::MapFrom mapFrom = {},
                           typename Entry::MapTo mapTo = {}, typename Entry::Validator validator = {})
    {
        registerEngineKey(QString::fromUtf8(key));
        return Provider(key, &sharedPreferencesProvider, false, QString::fromUtf8(key), std::move(defaultValue),
                        std::move(mapFrom), std::move(mapTo), std::move(validator));
    }
};

/// The general preferences of the engine package.
struct Preferences {
    /// `started_by_user`: written by the connection notifier, read by nothing.
    static const PreferencesNotifier<bool>::Provider startedByUser;
    /// `disable_memory_limit`: handed to the engine on a profile-driven reconnect.
    static const PreferencesNotifier<bool>::Provider disableMemoryLimit;
};

/// `debug_mode`: true only in the dev environment unless stored otherwise. Nothing writes it.
class DebugModeNotifier final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
};
extern const di::NotifierProvider<DebugModeNotifier> debugModeNotifierProvider;

/// Impacts for the haptic-feedback service of the UI toolkit.
enum class HapticImpact { light, heavy };

/// Haptic feedback while `haptic_feedback` is on (true when absent).
class HapticService final : public di::Notifier<bool> {
public:
    using Perform = std::function<void(HapticImpact)>;
    HapticService(bool enabled, Perform perform) : di::Notifier<bool>(enabled), m_perform(std::move(perform)) { }

    /// A light impact when enabled.
    QCoro::Task<> lightImpact();
    /// A heavy impact when enabled.
    QCoro::Task<> heavyImpact();

private:
    Perform m_perform;
};
/// The toolkit's haptic service; the desktop has none, so by default an impact does nothing.
extern const di::Provider<HapticService::Perform> hapticPerformerProvider;
extern const di::NotifierProvider<HapticService> hapticServiceProvider;

} // namespace tavrel::engine
