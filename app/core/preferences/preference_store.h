#pragma once

#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/di/container.h"

namespace tavrel {

/// The key-value store both packages keep their settings in. Values are text, bool, int,
/// double or a list of texts.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QVariant> get(const QString& key) const = 0;
    virtual bool set(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;
    virtual bool clear() = 0;
    virtual QStringList keys() const = 0;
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

/// The preference-storage plug-in: one store per process, shared by both packages.
extern const di::Provider<std::shared_ptr<PreferenceStore>> preferenceStorageProvider;
/// The opened store (the application's copy).
extern const di::FutureProvider<std::shared_ptr<PreferenceStore>> sharedPreferencesProvider;

} // namespace tavrel
