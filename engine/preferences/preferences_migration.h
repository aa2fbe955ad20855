#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "base/preferences/preference_store.h"
#include "base/time/clock.h"

namespace tavrel::engine {

/// One step of the migration: turns the stored layout of version i into version i + 1.
class PreferencesMigrationStep {
public:
    explicit PreferencesMigrationStep(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) { }
    virtual ~PreferencesMigrationStep() = default;
    /// Rewrites the store; raises on a value of the wrong type or a store that refuses a change.
    virtual QCoro::Task<> migrate() = 0;

protected:
    std::shared_ptr<PreferenceStore> m_store;
};

/// Version 0 to 1: older enumeration names become key texts, three options move to their
/// present keys, four keys go.
class PreferencesVersion1Migration final : public PreferencesMigrationStep {
public:
    using PreferencesMigrationStep::PreferencesMigrationStep;
    QCoro::Task<> migrate() override;

    /// The service-mode table.
    static QString mapServiceMode(const QString& stored);
    /// The IPv6 table.
    static QString mapIpv6Mode(const QString& stored);
    /// The domain-strategy table of both DNS strategies.
    static QString mapDomainStrategy(const QString& stored);
};

/// Brings stored engine preferences up to the latest version, one step after another. The
/// version is stored only after its step completed; a step's error leaves here.
class PreferencesMigration {
public:
    static constexpr int kLatestVersion = 1;
    static constexpr const char* kVersionKey = "preferences_version";

    explicit PreferencesMigration(std::shared_ptr<PreferenceStore> store, Clock& clock = Clock::system())
        : m_store(std::move(store)), m_clock(&clock)
    { }
    QCoro::Task<> migrate();

private:
    std::unique_ptr<PreferencesMigrationStep> step(int index) const;

    std::shared_ptr<PreferenceStore> m_store;
    Clock* m_clock;
};

/// Removes every engine-package key from the store; raises when the store refuses.
void clearEnginePreferences(PreferenceStore& store);

} // namespace tavrel::engine
