#include "preference_store.h"

#include "engine/logging/logger.h"

namespace tavrel {

std::optional<QVariant> MemoryPreferenceStore::get(const QString& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool MemoryPreferenceStore::set(const QString& key, const QVariant& value)
{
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

const di::Provider<std::shared_ptr<PreferenceStore>> preferenceStorageProvider(
    "preferenceStorageProvider",
    [](di::Ref&) -> std::shared_ptr<PreferenceStore> { return std::make_shared<MemoryPreferenceStore>(); });

const di::FutureProvider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider(
    "sharedPreferencesProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
        logging::Logger::named("preferences").debug("opening preferences");
        co_return ref.read(preferenceStorageProvider);
    });

} // namespace tavrel
