#pragma once

#include <QString>
#include <chrono>
#include <vector>

#include "base/di/container.h"
#include "base/preferences/preferences_entry.h"
#include "engine/options/config_option_repository.h"
#include "engine/options/singbox_config_option.h"
#include "engine/preferences/engine_preferences.h"

namespace tavrel {
// Type names for the preference log lines.
template <>
struct PreferenceTypeName<engine::ServiceMode> {
    static QString name() { return QStringLiteral("ServiceMode"); }
};
template <>
struct PreferenceTypeName<engine::Region> {
    static QString name() { return QStringLiteral("Region"); }
};
template <>
struct PreferenceTypeName<engine::LogLevel> {
    static QString name() { return QStringLiteral("LogLevel"); }
};
template <>
struct PreferenceTypeName<engine::IPv6Mode> {
    static QString name() { return QStringLiteral("IPv6Mode"); }
};
template <>
struct PreferenceTypeName<engine::DomainStrategy> {
    static QString name() { return QStringLiteral("DomainStrategy"); }
};
template <>
struct PreferenceTypeName<engine::TunImplementation> {
    static QString name() { return QStringLiteral("TunImplementation"); }
};
template <>
struct PreferenceTypeName<engine::MuxProtocol> {
    static QString name() { return QStringLiteral("MuxProtocol"); }
};
template <>
struct PreferenceTypeName<engine::WarpDetourMode> {
    static QString name() { return QStringLiteral("WarpDetourMode"); }
};
template <>
struct PreferenceTypeName<engine::OptionalRange> {
    static QString name() { return QStringLiteral("OptionalRange"); }
};
template <>
struct PreferenceTypeName<std::chrono::microseconds> {
    static QString name() { return QStringLiteral("Duration"); }
};
template <>
struct PreferenceTypeName<std::vector<engine::SingboxRule>> {
    static QString name() { return QStringLiteral("List<SingboxRule>"); }
};
} // namespace tavrel

namespace tavrel::engine {

/// 1 to 65535, written without leading zeros.
bool isPort(qint64 value);
/// A web address with a public host (see the option `connection-test-url`).
bool isUrl(const QString& text);
/// At least one character that is not white space.
bool isNotBlank(const QString& text);

/// One typed preference per engine option, and the record assembled from them.
struct ConfigOptions {
    template <class T, class P = T>
    using Entry = typename PreferencesNotifier<T, P>::Provider;

    static const Entry<ServiceMode, QString> serviceMode;
    static const Entry<Region, QString> region;
    static const Entry<bool> blockAds;
    static const Entry<LogLevel, QString> logLevel;
    static const Entry<bool> resolveDestination;
    static const Entry<IPv6Mode, QString> ipv6Mode;
    static const Entry<QString> remoteDnsAddress;
    static const Entry<DomainStrategy, QString> remoteDnsDomainStrategy;
    static const Entry<QString> directDnsAddress;
    static const Entry<DomainStrategy, QString> directDnsDomainStrategy;
    static const Entry<qint64> mixedPort;
    static const Entry<qint64> tproxyPort;
    static const Entry<qint64> localDnsPort;
    static const Entry<TunImplementation, QString> tunImplementation;
    static const Entry<qint64> mtu;
    static const Entry<bool> strictRoute;
    static const Entry<QString> connectionTestUrl;
    static const Entry<std::chrono::microseconds, qint64> urlTestInterval;
    static const Entry<bool> enableClashApi;
    static const Entry<qint64> clashApiPort;
    static const Entry<bool> bypassLan;
    static const Entry<bool> allowConnectionFromLan;
    static const Entry<bool> enableFakeDns;
    static const Entry<bool> enableDnsRouting;
    static const Entry<bool> independentDnsCache;
    static const Entry<bool> enableTlsFragment;
    static const Entry<OptionalRange, QString> tlsFragmentSize;
    static const Entry<OptionalRange, QString> tlsFragmentSleep;
    static const Entry<bool> enableTlsMixedSniCase;
    static const Entry<bool> enableTlsPadding;
    static const Entry<OptionalRange, QString> tlsPaddingSize;
    static const Entry<bool> enableMux;
    static const Entry<bool> muxPadding;
    static const Entry<qint64> muxMaxStreams;
    static const Entry<MuxProtocol, QString> muxProtocol;
    static const Entry<bool> enableWarp;
    static const Entry<WarpDetourMode, QString> warpDetourMode;
    static const Entry<QString> warpLicenseKey;
    static const Entry<QString> warp2LicenseKey;
    static const Entry<QString> warpAccountId;
    static const Entry<QString> warp2AccountId;
    static const Entry<QString> warpAccessToken;
    static const Entry<QString> warp2AccessToken;
    static const Entry<QString> warpCleanIp;
    static const Entry<qint64> warpPort;
    static const Entry<OptionalRange, QString> warpNoise;
    static const Entry<OptionalRange, QString> warpNoiseSize;
    static const Entry<QString> warpNoiseMode;
    static const Entry<OptionalRange, QString> warpNoiseDelay;
    static const Entry<QString> warpWireguardConfig;
    static const Entry<QString> warp2WireguardConfig;
    static const Entry<std::vector<SingboxRule>, QString> singboxRules;

    /// The full record from the current entries; computed again after any entry changes.
    static const di::FutureProvider<SingboxConfigOption> singboxConfigOptions;
};

/// Hands out `ConfigOptions::singboxConfigOptions` of its container.
class ConfigOptionRepositoryImpl final : public ConfigOptionRepository {
public:
    explicit ConfigOptionRepositoryImpl(di::Container& container) : m_container(&container) { }
    DeferredTask<SingboxConfigOption, ConfigOptionFailure> getFullSingboxConfigOption() override;

private:
    QPointer<di::Container> m_container;
};

} // namespace tavrel::engine
