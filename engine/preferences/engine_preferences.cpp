#include "engine_preferences.h"

#include <QSet>

#include "engine/identity/app_info.h"

namespace tavrel::engine {

namespace {

/// The engine package's keys known from its layouts, present and past.
const QSet<QString>& knownEngineKeys()
{
    static const QSet<QString> keys{
        // general preferences
        "started_by_user", "disable_memory_limit", "haptic_feedback", "debug_mode", "preferences_version",
        // engine options
        "service-mode", "region", "block-ads", "log-level", "resolve-destination", "ipv6-mode", "remote-dns-address",
        "remote-dns-domain-strategy", "direct-dns-address", "direct-dns-domain-strategy", "mixed-port", "tproxy-port",
        "local-dns-port", "tun-implementation", "mtu", "strict-route", "connection-test-url", "url-test-interval",
        "enable-clash-api", "clash-api-port", "bypass-lan", "allow-connection-from-lan", "enable-fake-dns",
        "enable-dns-routing", "independent-dns-cache", "enable-tls-fragment", "tls-fragment-size", "tls-fragment-sleep",
        "enable-tls-mixed-sni-case", "enable-tls-padding", "tls-padding-size", "enable-mux", "mux-padding",
        "mux-max-streams", "mux-protocol", "enable-warp", "warp-detour-mode", "warp-license-key", "warp2s-license-key",
        "warp-account-id", "warp2-account-id", "warp-access-token", "warp2-access-token", "warp-clean-ip", "warp-port",
        "warp-noise", "warp-noise-size", "warp-noise-mode", "warp-noise-delay", "warp-wireguard-config",
        "warp2-wireguard-config", "sing-box-rules",
        // keys of older layouts
        "remote-domain-dns-strategy", "direct-domain-dns-strategy", "localDns-port", "execute-config-as-is",
        "enable-tun", "set-system-proxy", "cron_profiles_update"};
    return keys;
}

QSet<QString>& registeredKeys()
{
    static QSet<QString> keys;
    return keys;
}

} // namespace

void registerEngineKey(const QString& key)
{
    registeredKeys().insert(key);
}

bool isEngineKey(const QString& key)
{
    return knownEngineKeys().contains(key) || registeredKeys().contains(key);
}

const PreferencesNotifier<bool>::Provider Preferences::startedByUser =
    PreferencesNotifier<bool>::create("started_by_user", false);
const PreferencesNotifier<bool>::Provider Preferences::disableMemoryLimit =
    PreferencesNotifier<bool>::create("disable_memory_limit", true);

const di::NotifierProvider<DebugModeNotifier> debugModeNotifierProvider("debugModeNotifierProvider", [](di::Ref& ref) {
    const bool fallback = ref.watch(environmentProvider) == Environment::dev;
    const PreferencesEntry<bool> entry(loadedStore(ref, sharedPreferencesProvider), QStringLiteral("debug_mode"),
                                       fallback);
    return std::make_shared<DebugModeNotifier>(entry.read());
});

QCoro::Task<> HapticService::lightImpact()
{
    if (state() && m_perform) m_perform(HapticImpact::light);
    co_return;
}

QCoro::Task<> HapticService::heavyImpact()
{
    if (state() && m_perform) m_perform(HapticImpact::heavy);
    co_return;
}

const di::Provider<HapticService::Perform> hapticPerformerProvider("hapticPerformerProvider",
                                                                   [](di::Ref&) -> HapticService::Perform {
                                                                       return [](HapticImpact) {};
                                                                   });

const di::NotifierProvider<HapticService> hapticServiceProvider("hapticServiceProvider", [](di::Ref& ref) {
    // Read raw: anything but a stored false leaves feedback on.
    const auto stored = loadedStore(ref, sharedPreferencesProvider)->get(QStringLiteral("haptic_feedback"));
    const bool enabled = !(stored && stored->typeId() == QMetaType::Bool && !stored->toBool());
    return std::make_shared<HapticService>(enabled, ref.read(hapticPerformerProvider));
});

} // namespace tavrel::engine
