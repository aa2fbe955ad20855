#include "preferences_migration.h"

#include <stdexcept>

#include "base/preferences/preferences_entry.h"
#include "base/logging/logger.h"
#include "engine/preferences/engine_preferences.h"

namespace tavrel::engine {

namespace {

const logging::Logger& migrationLog()
{
    return logging::Logger::named("PreferencesMigration");
}
const logging::Logger& stepLog()
{
    return logging::Logger::named("PreferencesVersion1Migration");
}

/// The text under `key`, if any; another type is an error.
std::optional<QString> text(const PreferenceStore& store, const QString& key)
{
    const auto v = store.get(key);
    if (!v) return std::nullopt;
    return detail::storedAs<QString>(*v);
}

std::optional<qint64> integer(const PreferenceStore& store, const QString& key)
{
    const auto v = store.get(key);
    if (!v) return std::nullopt;
    return detail::storedAs<qint64>(*v);
}

void put(PreferenceStore& store, const QString& key, const QVariant& value)
{
    if (!store.set(key, value))
        throw std::runtime_error("the preference store did not save [" + key.toStdString() + "]");
}

void drop(PreferenceStore& store, const QString& key)
{
    if (!store.remove(key)) throw std::runtime_error("the preference store did not remove [" + key.toStdString() + "]");
}

const QStringList kIpWords{"ipv4_only", "prefer_ipv4", "prefer_ipv6", "ipv6_only"};

} // namespace

QString PreferencesVersion1Migration::mapServiceMode(const QString& stored)
{
    if (stored == "proxy" || stored == "system-proxy" || stored == "vpn") return stored;
    if (stored == "systemProxy") return "system-proxy";
    if (stored == "tun") return "vpn";
    return "system-proxy";
}

QString PreferencesVersion1Migration::mapIpv6Mode(const QString& stored)
{
    if (kIpWords.contains(stored)) return stored;
    if (stored == "disable") return "ipv4_only";
    if (stored == "enable") return "prefer_ipv4";
    if (stored == "prefer") return "prefer_ipv6";
    if (stored == "only") return "ipv6_only";
    return "ipv4_only";
}

QString PreferencesVersion1Migration::mapDomainStrategy(const QString& stored)
{
    if (kIpWords.contains(stored)) return stored;
    if (stored == "preferIpv6") return "prefer_ipv6";
    if (stored == "preferIpv4") return "prefer_ipv4";
    if (stored == "ipv4Only") return "ipv4_only";
    if (stored == "ipv6Only") return "ipv6_only";
    return QString();
}

QCoro::Task<> PreferencesVersion1Migration::migrate()
{
    PreferenceStore& store = *m_store;
    if (const auto old = text(store, "service-mode")) {
        const QString next = mapServiceMode(*old);
        stepLog().debug("changing service-mode from [" + *old + "] to [" + next + "]");
        put(store, "service-mode", next);
    }
    if (const auto old = text(store, "ipv6-mode")) {
        const QString next = mapIpv6Mode(*old);
        stepLog().debug("changing ipv6-mode from [" + *old + "] to [" + next + "]");
        put(store, "ipv6-mode", next);
    }
    for (const auto& [from, to] :
         {std::pair<QString, QString>{"remote-domain-dns-strategy", "remote-dns-domain-strategy"},
          std::pair<QString, QString>{"direct-domain-dns-strategy", "direct-dns-domain-strategy"}}) {
        if (const auto old = text(store, from)) {
            const QString next = mapDomainStrategy(*old);
            stepLog().debug("changing [" + from + "] = [" + *old + "] to [" + to + "] = [" + next + "]");
            drop(store, from);
            put(store, to, next);
        }
    }
    if (const auto port = integer(store, "localDns-port")) {
        stepLog().debug("changing [localDns-port] to [local-dns-port]");
        drop(store, "localDns-port");
        put(store, "local-dns-port", QVariant::fromValue(*port));
    }
    for (const char* gone : {"execute-config-as-is", "enable-tun", "set-system-proxy", "cron_profiles_update"})
        drop(store, QString::fromLatin1(gone));
    co_return;
}

std::unique_ptr<PreferencesMigrationStep> PreferencesMigration::step(int index) const
{
    switch (index) {
    case 0: return std::make_unique<PreferencesVersion1Migration>(m_store);
    default: throw std::logic_error("no migration step " + std::to_string(index));
    }
}

QCoro::Task<> PreferencesMigration::migrate()
{
    const int version = int(integer(*m_store, kVersionKey).value_or(0));
    if (version == kLatestVersion) {
        migrationLog().debug("already using the latest version (v" + QString::number(kLatestVersion) + ")");
        co_return;
    }
    Stopwatch watch(*m_clock);
    migrationLog().debug("migrating from v[" + QString::number(version) + "] to v[" + QString::number(kLatestVersion)
                         + "]");
    for (int i = version; i < kLatestVersion; ++i) {
        migrationLog().debug("step [" + QString::number(i) + "](v" + QString::number(i + 1) + ")");
        co_await step(i)->migrate();
        // Written only now, so a failed step is run again on the next start.
        put(*m_store, kVersionKey, QVariant::fromValue(qint64(i + 1)));
    }
    migrationLog().debug("migration took [" + QString::number(watch.elapsedMs()) + "]ms");
}

void clearEnginePreferences(PreferenceStore& store)
{
    for (const QString& key : store.keys())
        if (isEngineKey(key)) drop(store, key);
}

} // namespace tavrel::engine
