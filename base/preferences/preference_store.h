#pragma once

#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel {

/// The key-value store both packages keep their settings in. Values are text, bool, int,
/// double or a list of texts. A write reports false when the value could not be kept.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QVariant> get(const QString& key) const = 0;
    virtual bool set(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;
    virtual bool clear() = 0;
    virtual QStringList keys() const = 0;
    /// Makes several changes at once: a key with a value is set, a key without one removed.
    /// A store with a file writes them in one replacement of it, so a crash leaves all of them
    /// or none; this default, for stores without one, makes them in order. True when kept.
    virtual bool apply(const std::map<QString, std::optional<QVariant>>& changes);

    /// Loads what is stored; raises when the stored data cannot be read. A second call does nothing.
    virtual QCoro::Task<> open() { co_return; }
    /// Moves stored data that cannot be read out of the way, so the next open() starts empty.
    /// True when there was something to move.
    virtual QCoro::Task<bool> setAsideUnreadable() { co_return false; }
    /// The folder the store keeps its file in; empty for a store without a file.
    virtual QString folder() const { return {}; }
};

/// A store that lives only as long as the process.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    std::optional<QVariant> get(const QString& key) const override;
    bool set(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    bool clear() override;
    QStringList keys() const override;

private:
    std::map<QString, QVariant> m_values;
};

/// Whether `value` is of a type the store keeps: text, bool, int, double or list of texts.
bool isStorablePreference(const QVariant& value);

/// The preference-storage plug-in: one store per process, shared by both packages
/// (by default the file in the application-support folder).
extern const di::Provider<std::shared_ptr<PreferenceStore>> preferenceStorageProvider;

/// Opens the store on the "preferences" logger; an unreadable store is set aside and opened
/// once more. `sharedPreferencesProvider` opens through this.
QCoro::Task<std::shared_ptr<PreferenceStore>> openPreferenceStore(std::shared_ptr<PreferenceStore> store);

/// The opened store, one for both packages (the engine package reads it as
/// engine::sharedPreferencesProvider); start-up's "preferences" steps await it.
extern const di::FutureProvider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider;

/// The store `provider` opened; raises di::ProviderError when it is not open yet.
std::shared_ptr<PreferenceStore> loadedStore(di::Ref& ref,
                                             const di::FutureProvider<std::shared_ptr<PreferenceStore>>& provider);

} // namespace tavrel
