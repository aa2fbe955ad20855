#include "preference_store.h"
#include "unreadable_preference.h"

#include <algorithm>

#include "base/async/async_value.h"
#include "base/platform/app_folders.h"
#include "base/platform/preference_storage.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel {

bool PreferenceStore::apply(const std::map<QString, std::optional<QVariant>>& changes)
{
    bool kept = true;
    for (const auto& [key, value] : changes) kept = (value ? set(key, *value) : remove(key)) && kept;
    return kept;
}

std::optional<QVariant> MemoryPreferenceStore::get(const QString& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool MemoryPreferenceStore::set(const QString& key, const QVariant& value)
{
    if (!isStorablePreference(value)) return false;
    m_values[key] = value;
    return true;
}

bool MemoryPreferenceStore::remove(const QString& key)
{
    m_values.erase(key);
    return true;
}

bool MemoryPreferenceStore::clear()
{
    m_values.clear();
    return true;
}

QStringList MemoryPreferenceStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : m_values) out << k;
    return out;
}

bool keepUnreadablePreferenceAside(PreferenceStore& store, const QString& asideKey, const QString& text, int keep)
{
    QStringList kept;
    if (const auto earlier = store.get(asideKey); earlier && earlier->typeId() == QMetaType::QStringList)
        kept = earlier->toStringList();
    if (kept.contains(text)) return true;
    kept.append(text);
    while (kept.size() > std::max(keep, 1)) kept.removeFirst();
    return store.set(asideKey, kept);
}

bool isStorablePreference(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QStringList: return true;
    default: return false;
    }
}

const di::Provider<std::shared_ptr<PreferenceStore>>
    preferenceStorageProvider("preferenceStorageProvider", [](di::Ref& ref) -> std::shared_ptr<PreferenceStore> {
        return std::make_shared<platform::FilePreferenceStore>(ref.read(platform::applicationFoldersProvider));
    });

QCoro::Task<std::shared_ptr<PreferenceStore>> openPreferenceStore(std::shared_ptr<PreferenceStore> store)
{
    const auto& log = logging::Logger::named("preferences");
    log.debug("initializing preferences");
    std::exception_ptr failure;
    try {
        co_await store->open();
        co_return store;
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    log.error("error initializing preferences", describeError(failure));
    // The unreadable file is kept aside rather than deleted, so nothing is lost without a trace.
    co_await store->setAsideUnreadable();
    co_await store->open();
    // Every setting is back to its default and the account is signed out: say so.
    log.warning("preferences reset to their defaults; the signed-in account is signed out");
    co_return store;
}

const di::FutureProvider<std::shared_ptr<PreferenceStore>>
    sharedPreferencesProvider("sharedPreferencesProvider",
                              [](di::Ref ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                                  return openPreferenceStore(ref.read(preferenceStorageProvider));
                              });

std::shared_ptr<PreferenceStore> loadedStore(di::Ref& ref,
                                             const di::FutureProvider<std::shared_ptr<PreferenceStore>>& provider)
{
    const auto state = ref.read(provider);
    if (auto store = state.valueOrNull(); store && *store) return *store;
    throw di::ProviderError(std::string(provider.name()) + " is not loaded yet");
}

} // namespace tavrel
