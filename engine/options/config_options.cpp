#include "config_options.h"

#include <QRegularExpression>
#include <stdexcept>
#include "base/async/latch.h"

namespace tavrel::engine {

using json::Json;

namespace {

const SingboxConfigOption kDefaults;

template <class E>
E byName(const QString& stored)
{
    if (auto value = enumFromName<E>(stored.toStdString())) return *value;
    throw std::invalid_argument("\"" + stored.toStdString() + "\" names no " + EnumTable<E>::typeName);
}

template <class E>
E byKey(const QString& stored)
{
    if (auto value = enumFromWord<E>(stored.toStdString())) return *value;
    throw std::invalid_argument("\"" + stored.toStdString() + "\" is no key of " + EnumTable<E>::typeName);
}

template <class E>
QString nameOf(const E& value)
{
    return QString::fromLatin1(enumName(value));
}

template <class E>
QString keyOf(const E& value)
{
    return QString::fromLatin1(enumWord(value));
}

template <class E>
ConfigOptions::Entry<E, QString> storedByName(const char* key, E fallback)
{
    return PreferencesNotifier<E, QString>::create(key, fallback, &byName<E>, &nameOf<E>);
}

template <class E>
ConfigOptions::Entry<E, QString> storedByKey(const char* key, E fallback)
{
    return PreferencesNotifier<E, QString>::create(key, fallback, &byKey<E>, &keyOf<E>);
}

ConfigOptions::Entry<OptionalRange, QString> range(const char* key, OptionalRange fallback, bool allowEmpty)
{
    return PreferencesNotifier<OptionalRange, QString>::create(
        key, fallback, [allowEmpty](const QString& stored) { return OptionalRange::parse(stored, allowEmpty); },
        [](const OptionalRange& r) { return r.format(); });
}

ConfigOptions::Entry<qint64> port(const char* key, qint64 fallback)
{
    return PreferencesNotifier<qint64>::create(key, fallback, {}, {}, &isPort);
}

ConfigOptions::Entry<bool> flag(const char* key, bool fallback)
{
    return PreferencesNotifier<bool>::create(key, fallback);
}

ConfigOptions::Entry<QString> text(const char* key, QString fallback,
                                   std::function<bool(const QString&)> validator = {})
{
    return PreferencesNotifier<QString>::create(key, std::move(fallback), {}, {}, std::move(validator));
}

std::vector<SingboxRule> rulesFromText(const QString& stored)
{
    const Json value = json::parseText(stored.toStdString());
    if (!value.is_array()) throw json::JsonError(std::string("expected a list of rules, got ") + value.type_name());
    std::vector<SingboxRule> rules;
    for (size_t i = 0; i < value.size(); ++i)
        rules.push_back(SingboxRule::fromJson(json::Reader(value[i], "[" + std::to_string(i) + "]")));
    return rules;
}

// A stored count of seconds beyond what microseconds can hold would overflow on conversion;
// such a value is unreadable and the default applies.
std::chrono::microseconds intervalFromSeconds(const qint64& seconds)
{
    constexpr qint64 limit = std::chrono::microseconds::max().count() / 1'000'000;
    if (seconds > limit || seconds < -limit)
        throw std::out_of_range("an interval of " + std::to_string(seconds) + " seconds is out of range");
    return std::chrono::seconds(seconds);
}

QString rulesToText(const std::vector<SingboxRule>& rules)
{
    Json list = Json::array();
    for (const auto& r : rules) list.push_back(r.toJson());
    return QString::fromStdString(list.dump());
}

QCoro::Task<std::expected<SingboxConfigOption, ConfigOptionFailure>> readAllOptions(QPointer<di::Container> container)
{
    try {
        if (!container) throw std::runtime_error("the container is gone");
        co_return co_await container->future(ConfigOptions::singboxConfigOptions);
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(ConfigOptionFailure{describeError(std::current_exception()), std::nullopt});
    }
}

} // namespace

bool isPort(qint64 value)
{
    static const QRegularExpression re(
        QStringLiteral("^([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])$"));
    return re.match(QString::number(value)).hasMatch();
}

bool isNotBlank(const QString& text)
{
    return !text.trimmed().isEmpty();
}

bool isUrl(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:(?:(?:https?|ftp):)?\/\/)(?:\S+(?::\S*)?@)?(?:(?!(?:10|127)(?:\.\d{1,3}){3})(?!(?:169\.254|192\.168)(?:\.\d{1,3}){2})(?!172\.(?:1[6-9]|2\d|3[0-1])(?:\.\d{1,3}){2})(?:[1-9]\d?|1\d\d|2[01]\d|22[0-3])(?:\.(?:1?\d{1,2}|2[0-4]\d|25[0-5])){2}(?:\.(?:[1-9]\d?|1\d\d|2[0-4]\d|25[0-4]))|(?:(?:[a-z0-9\x{00a1}-\x{ffff}][a-z0-9\x{00a1}-\x{ffff}_-]{0,62})?[a-z0-9\x{00a1}-\x{ffff}]\.)+(?:[a-z\x{00a1}-\x{ffff}]{2,}\.?))(?::\d{2,5})?(?:[/?#]\S*)?$)"));
    return re.match(text.trimmed().toLower()).hasMatch();
}

std::string ConfigOptionFailure::toString() const
{
    return "ConfigOptionFailure.unexpected(error: " + error.value_or("null")
        + ", stackTrace: " + stackTrace.value_or("null") + ")";
}

const ConfigOptions::Entry<ServiceMode, QString> ConfigOptions::serviceMode =
    storedByKey("service-mode", ServiceMode::systemProxy);
const ConfigOptions::Entry<Region, QString> ConfigOptions::region = storedByName("region", Region::other);
const ConfigOptions::Entry<bool> ConfigOptions::blockAds = flag("block-ads", kDefaults.blockAds);
const ConfigOptions::Entry<LogLevel, QString> ConfigOptions::logLevel = storedByName("log-level", kDefaults.logLevel);
const ConfigOptions::Entry<bool> ConfigOptions::resolveDestination =
    flag("resolve-destination", kDefaults.resolveDestination);
const ConfigOptions::Entry<IPv6Mode, QString> ConfigOptions::ipv6Mode = storedByKey("ipv6-mode", kDefaults.ipv6Mode);
const ConfigOptions::Entry<QString> ConfigOptions::remoteDnsAddress =
    text("remote-dns-address", kDefaults.remoteDnsAddress, &isNotBlank);
const ConfigOptions::Entry<DomainStrategy, QString> ConfigOptions::remoteDnsDomainStrategy =
    storedByKey("remote-dns-domain-strategy", kDefaults.remoteDnsDomainStrategy);
const ConfigOptions::Entry<QString> ConfigOptions::directDnsAddress =
    text("direct-dns-address", kDefaults.directDnsAddress, &isNotBlank);
const ConfigOptions::Entry<DomainStrategy, QString> ConfigOptions::directDnsDomainStrategy =
    storedByKey("direct-dns-domain-strategy", kDefaults.directDnsDomainStrategy);
const ConfigOptions::Entry<qint64> ConfigOptions::mixedPort = port("mixed-port", kDefaults.mixedPort);
const ConfigOptions::Entry<qint64> ConfigOptions::tproxyPort = port("tproxy-port", kDefaults.tproxyPort);
const ConfigOptions::Entry<qint64> ConfigOptions::localDnsPort = port("local-dns-port", kDefaults.localDnsPort);
const ConfigOptions::Entry<TunImplementation, QString> ConfigOptions::tunImplementation =
    storedByName("tun-implementation", kDefaults.tunImplementation);
const ConfigOptions::Entry<qint64> ConfigOptions::mtu = PreferencesNotifier<qint64>::create("mtu", kDefaults.mtu);
const ConfigOptions::Entry<bool> ConfigOptions::strictRoute = flag("strict-route", kDefaults.strictRoute);
const ConfigOptions::Entry<QString> ConfigOptions::connectionTestUrl = text(
    "connection-test-url", kDefaults.connectionTestUrl, [](const QString& t) { return isNotBlank(t) && isUrl(t); });
const ConfigOptions::Entry<std::chrono::microseconds, qint64> ConfigOptions::urlTestInterval =
    PreferencesNotifier<std::chrono::microseconds, qint64>::create(
        "url-test-interval", kDefaults.urlTestInterval, &intervalFromSeconds,
        [](const std::chrono::microseconds& d) { return intervalInSeconds(d); });
const ConfigOptions::Entry<bool> ConfigOptions::enableClashApi = flag("enable-clash-api", kDefaults.enableClashApi);
const ConfigOptions::Entry<qint64> ConfigOptions::clashApiPort = port("clash-api-port", kDefaults.clashApiPort);
const ConfigOptions::Entry<bool> ConfigOptions::bypassLan = flag("bypass-lan", kDefaults.bypassLan);
const ConfigOptions::Entry<bool> ConfigOptions::allowConnectionFromLan =
    flag("allow-connection-from-lan", kDefaults.allowConnectionFromLan);
const ConfigOptions::Entry<bool> ConfigOptions::enableFakeDns = flag("enable-fake-dns", kDefaults.enableFakeDns);
const ConfigOptions::Entry<bool> ConfigOptions::enableDnsRouting =
    flag("enable-dns-routing", kDefaults.enableDnsRouting);
const ConfigOptions::Entry<bool> ConfigOptions::independentDnsCache =
    flag("independent-dns-cache", kDefaults.independentDnsCache);
const ConfigOptions::Entry<bool> ConfigOptions::enableTlsFragment =
    flag("enable-tls-fragment", kDefaults.tlsTricks.enableFragment);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::tlsFragmentSize =
    range("tls-fragment-size", kDefaults.tlsTricks.fragmentSize, false);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::tlsFragmentSleep =
    range("tls-fragment-sleep", kDefaults.tlsTricks.fragmentSleep, false);
const ConfigOptions::Entry<bool> ConfigOptions::enableTlsMixedSniCase =
    flag("enable-tls-mixed-sni-case", kDefaults.tlsTricks.mixedSniCase);
const ConfigOptions::Entry<bool> ConfigOptions::enableTlsPadding =
    flag("enable-tls-padding", kDefaults.tlsTricks.enablePadding);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::tlsPaddingSize =
    range("tls-padding-size", kDefaults.tlsTricks.paddingSize, false);
const ConfigOptions::Entry<bool> ConfigOptions::enableMux = flag("enable-mux", kDefaults.mux.enable);
const ConfigOptions::Entry<bool> ConfigOptions::muxPadding = flag("mux-padding", kDefaults.mux.padding);
const ConfigOptions::Entry<qint64> ConfigOptions::muxMaxStreams = PreferencesNotifier<qint64>::create(
    "mux-max-streams", kDefaults.mux.maxStreams, {}, {}, [](const qint64& n) { return n > 0; });
const ConfigOptions::Entry<MuxProtocol, QString> ConfigOptions::muxProtocol =
    storedByName("mux-protocol", kDefaults.mux.protocol);
const ConfigOptions::Entry<bool> ConfigOptions::enableWarp = flag("enable-warp", kDefaults.warp.enable);
const ConfigOptions::Entry<WarpDetourMode, QString> ConfigOptions::warpDetourMode =
    storedByName("warp-detour-mode", kDefaults.warp.mode);
const ConfigOptions::Entry<QString> ConfigOptions::warpLicenseKey = text("warp-license-key", {});
// "warp2s": the key the stored values have always lived under.
const ConfigOptions::Entry<QString> ConfigOptions::warp2LicenseKey = text("warp2s-license-key", {});
const ConfigOptions::Entry<QString> ConfigOptions::warpAccountId = text("warp-account-id", {});
const ConfigOptions::Entry<QString> ConfigOptions::warp2AccountId = text("warp2-account-id", {});
const ConfigOptions::Entry<QString> ConfigOptions::warpAccessToken = text("warp-access-token", {});
const ConfigOptions::Entry<QString> ConfigOptions::warp2AccessToken = text("warp2-access-token", {});
const ConfigOptions::Entry<QString> ConfigOptions::warpCleanIp = text("warp-clean-ip", kDefaults.warp.cleanIp);
// Its default 0 fails its own check: with nothing valid stored it reads 0, and 0 cannot be written.
const ConfigOptions::Entry<qint64> ConfigOptions::warpPort = port("warp-port", kDefaults.warp.cleanPort);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::warpNoise =
    range("warp-noise", kDefaults.warp.noise, true);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::warpNoiseSize =
    range("warp-noise-size", kDefaults.warp.noiseSize, true);
const ConfigOptions::Entry<QString> ConfigOptions::warpNoiseMode = text("warp-noise-mode", kDefaults.warp.noiseMode);
const ConfigOptions::Entry<OptionalRange, QString> ConfigOptions::warpNoiseDelay =
    range("warp-noise-delay", kDefaults.warp.noiseDelay, true);
const ConfigOptions::Entry<QString> ConfigOptions::warpWireguardConfig = text("warp-wireguard-config", {});
const ConfigOptions::Entry<QString> ConfigOptions::warp2WireguardConfig = text("warp2-wireguard-config", {});
const ConfigOptions::Entry<std::vector<SingboxRule>, QString> ConfigOptions::singboxRules =
    PreferencesNotifier<std::vector<SingboxRule>, QString>::create("sing-box-rules", kDefaults.rules, &rulesFromText,
                                                                   &rulesToText);

const di::FutureProvider<SingboxConfigOption>
    ConfigOptions::singboxConfigOptions("singboxConfigOptions", [](di::Ref ref) -> QCoro::Task<SingboxConfigOption> {
        const ServiceMode mode = ref.watch(serviceMode);
        SingboxConfigOption o;
        o.region = QString::fromLatin1(enumName(ref.watch(region)));
        o.blockAds = ref.watch(blockAds);
        o.executeConfigAsIs = false;
        o.logLevel = ref.watch(logLevel);
        o.resolveDestination = ref.watch(resolveDestination);
        o.ipv6Mode = ref.watch(ipv6Mode);
        o.remoteDnsAddress = ref.watch(remoteDnsAddress);
        o.remoteDnsDomainStrategy = ref.watch(remoteDnsDomainStrategy);
        o.directDnsAddress = ref.watch(directDnsAddress);
        o.directDnsDomainStrategy = ref.watch(directDnsDomainStrategy);
        o.mixedPort = ref.watch(mixedPort);
        o.tproxyPort = ref.watch(tproxyPort);
        o.localDnsPort = ref.watch(localDnsPort);
        o.tunImplementation = ref.watch(tunImplementation);
        o.mtu = ref.watch(mtu);
        o.strictRoute = ref.watch(strictRoute);
        o.connectionTestUrl = ref.watch(connectionTestUrl);
        o.urlTestInterval = ref.watch(urlTestInterval);
        o.enableClashApi = ref.watch(enableClashApi);
        o.clashApiPort = ref.watch(clashApiPort);
        o.enableTun = mode == ServiceMode::tun;
        o.enableTunService = mode == ServiceMode::tunService;
        o.setSystemProxy = mode == ServiceMode::systemProxy;
        o.bypassLan = ref.watch(bypassLan);
        o.allowConnectionFromLan = ref.watch(allowConnectionFromLan);
        o.enableFakeDns = ref.watch(enableFakeDns);
        o.enableDnsRouting = ref.watch(enableDnsRouting);
        o.independentDnsCache = ref.watch(independentDnsCache);
        o.rules = ref.watch(singboxRules);
        o.mux = SingboxMuxOption{ref.watch(enableMux), ref.watch(muxPadding), ref.watch(muxMaxStreams),
                                 ref.watch(muxProtocol)};
        o.tlsTricks =
            SingboxTlsTricks{ref.watch(enableTlsFragment),     ref.watch(tlsFragmentSize),  ref.watch(tlsFragmentSleep),
                             ref.watch(enableTlsMixedSniCase), ref.watch(enableTlsPadding), ref.watch(tlsPaddingSize)};
        o.warp = SingboxWarpOption{ref.watch(enableWarp),     ref.watch(warpDetourMode), ref.watch(warpWireguardConfig),
                                   ref.watch(warpLicenseKey), ref.watch(warpAccountId),  ref.watch(warpAccessToken),
                                   ref.watch(warpCleanIp),    ref.watch(warpPort),       ref.watch(warpNoise),
                                   ref.watch(warpNoiseSize),  ref.watch(warpNoiseDelay), ref.watch(warpNoiseMode)};
        // warp2 has its own account; everything else it shares with warp.
        o.warp2 = o.warp;
        o.warp2.wireguardConfig = ref.watch(warp2WireguardConfig);
        o.warp2.licenseKey = ref.watch(warp2LicenseKey);
        o.warp2.accountId = ref.watch(warp2AccountId);
        o.warp2.accessToken = ref.watch(warp2AccessToken);
        co_return o;
    });

DeferredTask<SingboxConfigOption, ConfigOptionFailure> ConfigOptionRepositoryImpl::getFullSingboxConfigOption()
{
    return DeferredTask<SingboxConfigOption, ConfigOptionFailure>(
        [container = m_container]() { return readAllOptions(container); });
}

const di::Provider<std::shared_ptr<ConfigOptionRepository>>
    configOptionRepositoryProvider("configOptionRepositoryProvider",
                                   [](di::Ref& ref) -> std::shared_ptr<ConfigOptionRepository> {
                                       loadedStore(ref, sharedPreferencesProvider);
                                       ref.watch(sharedPreferencesProvider);
                                       return std::make_shared<ConfigOptionRepositoryImpl>(ref.container());
                                   });

} // namespace tavrel::engine
