// The engine options record, its JSON, and every option as a validated preference.
#include <QFile>
#include <QTest>

#include "base/preferences/preference_store.h"
#include "engine/options/config_options.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/support/await.h"
#include "tests/support/fixture.h"
#include "tests/support/log_capture.h"
#include "tests/engine/engine_test_support.h"

using namespace tavrel;
using namespace tavrel::engine;

namespace {

/// A container over `store`, with the engine package's handle on it opened.
std::unique_ptr<di::Container> containerOver(std::shared_ptr<PreferenceStore> store)
{
    auto c =
        std::make_unique<di::Container>(std::vector<di::Override>{preferenceStorageProvider.overrideWithValue(store)});
    test::await(c->future(engine::sharedPreferencesProvider));
    return c;
}

SingboxConfigOption fullOptions(di::Container& c)
{
    const auto result = test::await(c.read(configOptionRepositoryProvider)->getFullSingboxConfigOption().run());
    if (!result) qFatal("options failed: %s", result.error().toString().c_str());
    return *result;
}

template <class P, class T>
void update(di::Container& c, const P& entry, T value)
{
    test::await(c.notifier(entry)->update(std::move(value)));
}

} // namespace

class TestEngineOptions : public QObject {
    Q_OBJECT
private slots:
    void defaultRecordMatchesTheGoldenJson()
    {
        const SingboxConfigOption defaults;
        const json::Json j = defaults.toJson();
        QCOMPARE(j.size(), size_t(33));
        QCOMPARE(j.begin().key(), std::string("region"));
        QCOMPARE((--j.end()).key(), std::string("warp2"));
        QCOMPARE(j["mux"].size(), size_t(4));
        QCOMPARE(j["tls-tricks"].size(), size_t(6));
        QCOMPARE(j["warp"].size(), size_t(12));
        QCOMPARE(j["warp2"].size(), size_t(12));
        // The debug form is the JSON indented by two spaces, key by key in the fixed order.
        QCOMPARE(defaults.format() + "\n", test::fixtureText("engine_options_default.json"));
        // What the engine receives: the same object, compact.
        QCOMPARE(QString::fromStdString(j.dump()),
                 QString::fromStdString(
                     json::Json::parse(test::fixtureText("engine_options_default.json").toStdString()).dump()));
    }

    void wordsRangesAndDurationsEncode()
    {
        SingboxConfigOption o;
        o.remoteDnsDomainStrategy = DomainStrategy::auto_;
        o.directDnsDomainStrategy = DomainStrategy::ipv6Only;
        o.ipv6Mode = IPv6Mode::prefer;
        o.urlTestInterval = std::chrono::milliseconds(600'900);
        o.tlsTricks.fragmentSize = OptionalRange{5, std::nullopt};
        o.tlsTricks.paddingSize = OptionalRange{};
        o.rules = {SingboxRule{std::nullopt, QString("example.com,例子.cn"), std::nullopt, std::nullopt, std::nullopt,
                               RuleNetwork::udp, RuleOutbound::bypass}};
        const json::Json j = o.toJson();
        QCOMPARE(j["remote-dns-domain-strategy"].dump(), R"("")");
        QCOMPARE(j["direct-dns-domain-strategy"].dump(), R"("ipv6_only")");
        QCOMPARE(j["ipv6-mode"].dump(), R"("prefer_ipv6")");
        QCOMPARE(j["url-test-interval"].dump(), "600");
        QCOMPARE(j["tls-tricks"]["fragment-size"].dump(), R"("5")");
        QCOMPARE(j["tls-tricks"]["padding-size"].dump(), R"("")");
        QCOMPARE(
            j["rules"].dump(),
            std::string(
                R"([{"rule-set-url":null,"domains":"example.com,例子.cn","ip":null,"port":null,"protocol":null,"network":"udp","outbound":"bypass"}])"));
    }

    void debugOutputMasksAccountSecrets()
    {
        SingboxConfigOption o;
        o.warp.licenseKey = "LICENSE-1234";
        o.warp.accessToken = "token-abcd";
        o.warp.accountId = "account-77";
        o.warp2.wireguardConfig = "[Interface]\nPrivateKey = cHJpdmF0ZQ==";
        const QString debug = o.format() + o.toString();
        for (const char* secret : {"LICENSE-1234", "token-abcd", "account-77", "cHJpdmF0ZQ=="})
            QVERIFY2(!debug.contains(secret), secret);
        QVERIFY(debug.contains(R"("license-key": "***")"));
        QVERIFY(debug.contains(R"("wireguard-config": "")")); // warp's own is empty: nothing to hide
        // The engine still receives the real values.
        QCOMPARE(o.toJson()["warp"]["license-key"].get<std::string>(), "LICENSE-1234");
        QCOMPARE(o.toJson()["warp2"]["wireguard-config"].get<std::string>(), "[Interface]\nPrivateKey = cHJpdmF0ZQ==");
    }

    void debugTextNamesEveryField()
    {
        const QString text = SingboxConfigOption{}.toString();
        QVERIFY(text.startsWith(
            "SingboxConfigOption(region: other, blockAds: false, executeConfigAsIs: false, logLevel: LogLevel.warn,"));
        QVERIFY(text.contains("urlTestInterval: 0:10:00.000000,"));
        QVERIFY(
            text.contains("rules: [SingboxRule(ruleSetUrl: null, domains: null, ip: null, port: null, protocol: null, "
                          "network: RuleNetwork.tcpAndUdp, outbound: RuleOutbound.proxy)]"));
        QVERIFY(text.contains(
            "mux: SingboxMuxOption(enable: false, padding: false, maxStreams: 8, protocol: MuxProtocol.h2mux)"));
        QVERIFY(text.contains(
            "tlsTricks: SingboxTlsTricks(enableFragment: false, fragmentSize: OptionalRange(min: 10, max: 30),"));
        QVERIFY(text.contains("remoteDnsDomainStrategy: DomainStrategy.auto,"));
        QVERIFY(text.endsWith("noiseMode: m6))"));
        QCOMPARE(std::hash<SingboxConfigOption>{}(SingboxConfigOption{}),
                 std::hash<SingboxConfigOption>{}(SingboxConfigOption{}));
    }

    void rangesParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowEmpty");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both ends") << "10-30" << false << "OptionalRange(min: 10, max: 30)";
        QTest::newRow("min only") << "7" << false << "OptionalRange(min: 7, max: null)";
        QTest::newRow("empty refused") << "" << false << "fails";
        QTest::newRow("empty allowed") << "" << true << "OptionalRange(min: null, max: null)";
        QTest::newRow("three parts") << "1-2-3" << true << "Invalid range: 1-2-3";
        QTest::newRow("not a number") << "a-3" << false << "fails";
        QTest::newRow("negative end") << "-5" << false << "fails";
        QTest::newRow("blank part") << " 7" << false << "fails";
        QTest::newRow("upper end empty") << "10-" << true << "fails";
    }
    void rangesParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowEmpty);
        QFETCH(QString, expected);
        QString got;
        try {
            got = OptionalRange::parse(text, allowEmpty).toString();
        } catch (const std::invalid_argument& e) {
            got = expected == "fails" ? "fails" : QString::fromUtf8(e.what());
        }
        QCOMPARE(got, expected);
    }

    void rangesFormat()
    {
        QCOMPARE((OptionalRange{10, 30}).format(), "10-30");
        QCOMPARE((OptionalRange{5, std::nullopt}).format(), "5");
        QCOMPARE((OptionalRange{std::nullopt, 30}).format(), "30");
        QCOMPARE(OptionalRange{}.format(), "");
    }

    void rulesDecode_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty object")
            << "{}"
            << "SingboxRule(ruleSetUrl: null, domains: null, ip: null, port: null, protocol: null, "
               "network: RuleNetwork.tcpAndUdp, outbound: RuleOutbound.proxy)";
        QTest::newRow("words") << R"({"domains":"a.com","network":"tcp","outbound":"block"})"
                               << "SingboxRule(ruleSetUrl: null, domains: a.com, ip: null, port: null, protocol: null, "
                                  "network: RuleNetwork.tcp, outbound: RuleOutbound.block)";
        QTest::newRow("word outside its table")
            << R"({"outbound":"direct"})"
            << R"("direct" is not a valid value for "outbound", allowed: "proxy", "bypass", "block")";
        QTest::newRow("text of another type") << R"({"port":443})"
                                              << "port: expected string, got number";
    }
    void rulesDecode()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QString got;
        try {
            got = SingboxRule::fromJson(json::Reader(json::Json::parse(body.toStdString()))).toString();
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
        }
        QCOMPARE(got, expected);
    }

    void emptyStoreGivesTheDefaultRecord()
    {
        auto c = containerOver(std::make_shared<MemoryPreferenceStore>());
        const SingboxConfigOption o = fullOptions(*c);
        QCOMPARE(o, SingboxConfigOption{});
        QVERIFY(o.setSystemProxy && !o.enableTun && !o.enableTunService && !o.executeConfigAsIs);
        QCOMPARE(o.region, "other");
        QCOMPARE(o.rules, std::vector<SingboxRule>{SingboxRule{}});
    }

    void validatorsRefuseWrites_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("port 0") << "mixed-port" << QVariant(0) << false;
        QTest::newRow("port 65536") << "mixed-port" << QVariant(65536) << false;
        QTest::newRow("port 1") << "mixed-port" << QVariant(1) << true;
        QTest::newRow("port 65535") << "tproxy-port" << QVariant(65535) << true;
        QTest::newRow("warp port 0") << "warp-port" << QVariant(0) << false;
        QTest::newRow("empty dns") << "remote-dns-address" << QVariant("") << false;
        QTest::newRow("blank dns") << "direct-dns-address" << QVariant(" \t") << false;
        QTest::newRow("dns") << "remote-dns-address" << QVariant("tcp://8.8.8.8") << true;
        QTest::newRow("private 10.x") << "connection-test-url" << QVariant("http://10.1.2.3/generate_204") << false;
        QTest::newRow("private 192.168.x")
            << "connection-test-url" << QVariant("http://192.168.0.1/generate_204") << false;
        QTest::newRow("no two-letter label")
            << "connection-test-url" << QVariant("http://localhost/generate_204") << false;
        QTest::newRow("no scheme slashes") << "connection-test-url" << QVariant("example.com/generate_204") << false;
        QTest::newRow("public name") << "connection-test-url" << QVariant("https://cp.example.com:8443/generate_204")
                                     << true;
        QTest::newRow("public address") << "connection-test-url" << QVariant("http://1.1.1.1/generate_204") << true;
        QTest::newRow("zero streams") << "mux-max-streams" << QVariant(0) << false;
        QTest::newRow("one stream") << "mux-max-streams" << QVariant(1) << true;
    }
    void validatorsRefuseWrites()
    {
        QFETCH(QString, entry);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto c = containerOver(store);
        const SingboxConfigOption before = fullOptions(*c);
        test::LogCapture logs;
        if (entry == "mixed-port") update(*c, ConfigOptions::mixedPort, value.toLongLong());
        else if (entry == "tproxy-port") update(*c, ConfigOptions::tproxyPort, value.toLongLong());
        else if (entry == "warp-port") update(*c, ConfigOptions::warpPort, value.toLongLong());
        else if (entry == "mux-max-streams") update(*c, ConfigOptions::muxMaxStreams, value.toLongLong());
        else if (entry == "remote-dns-address") update(*c, ConfigOptions::remoteDnsAddress, value.toString());
        else if (entry == "direct-dns-address") update(*c, ConfigOptions::directDnsAddress, value.toString());
        else if (entry == "connection-test-url") update(*c, ConfigOptions::connectionTestUrl, value.toString());
        else QFAIL("unknown entry");
        QCOMPARE(store->get(entry).has_value(), accepted);
        const SingboxConfigOption after = fullOptions(*c);
        QCOMPARE(after != before, accepted);
        if (!accepted) {
            // The key is named, the refused value never.
            const QString lines = logs.messages().join('\n');
            QVERIFY(lines.contains("invalid value [***] for preference [" + entry + "]"));
            if (!value.toString().isEmpty() && value.toString().size() > 2) QVERIFY(!lines.contains(value.toString()));
        }
    }

    void storedValuesRead_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("port stored as text") << "mixed-port" << QVariant("13334") << "mixed-port"
                                             << "12334";
        QTest::newRow("port out of range") << "local-dns-port" << QVariant(qint64(70000)) << "local-dns-port"
                                           << "16450";
        QTest::newRow("ipv6 by key") << "ipv6-mode" << QVariant("prefer_ipv6") << "ipv6-mode"
                                     << "\"prefer_ipv6\"";
        QTest::newRow("ipv6 old-style name") << "ipv6-mode" << QVariant("enable") << "ipv6-mode"
                                             << "\"ipv4_only\"";
        QTest::newRow("strategy empty key is auto")
            << "remote-dns-domain-strategy" << QVariant("") << "remote-dns-domain-strategy"
            << "\"\"";
        QTest::newRow("log level by name") << "log-level" << QVariant("debug") << "log-level"
                                           << "\"debug\"";
        QTest::newRow("region by name") << "region" << QVariant("cn") << "region"
                                        << "\"cn\"";
        QTest::newRow("region unknown") << "region" << QVariant("CN") << "region"
                                        << "\"other\"";
        QTest::newRow("warp noise empty") << "warp-noise" << QVariant("") << "warp.noise"
                                          << "\"\"";
        QTest::newRow("tls size empty") << "tls-fragment-size" << QVariant("") << "tls-tricks.fragment-size"
                                        << "\"10-30\"";
        QTest::newRow("interval in seconds") << "url-test-interval" << QVariant(qint64(90)) << "url-test-interval"
                                             << "90";
        QTest::newRow("interval beyond microseconds")
            << "url-test-interval" << QVariant(qint64(INT64_MAX)) << "url-test-interval"
            << "600";
        QTest::newRow("rules")
            << "sing-box-rules" << QVariant(R"([{"ip":"10.0.0.0/8","outbound":"bypass"}])") << "rules"
            << R"([{"rule-set-url":null,"domains":null,"ip":"10.0.0.0/8","port":null,"protocol":null,"network":"","outbound":"bypass"}])";
        QTest::newRow("rules not a list")
            << "sing-box-rules" << QVariant(R"({"ip":"x"})") << "rules"
            << R"([{"rule-set-url":null,"domains":null,"ip":null,"port":null,"protocol":null,"network":"","outbound":"proxy"}])";
        QTest::newRow("rules of bad words")
            << "sing-box-rules" << QVariant(R"([{"outbound":"nowhere"}])") << "rules"
            << R"([{"rule-set-url":null,"domains":null,"ip":null,"port":null,"protocol":null,"network":"","outbound":"proxy"}])";
        QTest::newRow("service mode vpn") << "service-mode" << QVariant("vpn") << "enable-tun"
                                          << "true";
        QTest::newRow("service mode vpn-service") << "service-mode" << QVariant("vpn-service") << "enable-tun-service"
                                                  << "true";
        QTest::newRow("service mode proxy") << "service-mode" << QVariant("proxy") << "set-system-proxy"
                                            << "false";
        QTest::newRow("warp2 license key") << "warp2s-license-key" << QVariant("L2") << "warp2.license-key"
                                           << "\"L2\"";
    }
    void storedValuesRead()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set(key, stored);
        auto c = containerOver(store);
        json::Json j = fullOptions(*c).toJson();
        for (const QString& part : field.split('.')) j = j[part.toStdString()];
        QCOMPARE(QString::fromStdString(j.dump()), expected);
    }

    void writesRoundTripThroughTheStore()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        {
            auto c = containerOver(store);
            update(*c, ConfigOptions::serviceMode, ServiceMode::tunService);
            update(*c, ConfigOptions::region, Region::cn);
            update(*c, ConfigOptions::ipv6Mode, IPv6Mode::only);
            update(*c, ConfigOptions::remoteDnsDomainStrategy, DomainStrategy::preferIpv4);
            update(*c, ConfigOptions::mixedPort, qint64(13334));
            update(*c, ConfigOptions::urlTestInterval, std::chrono::microseconds(std::chrono::minutes(5)));
            update(*c, ConfigOptions::tlsPaddingSize, OptionalRange{100, 200});
            update(*c, ConfigOptions::warpNoise, OptionalRange{});
            update(*c, ConfigOptions::enableWarp, true);
            update(*c, ConfigOptions::warpDetourMode, WarpDetourMode::warpOverProxy);
            update(*c, ConfigOptions::warp2LicenseKey, QString("second"));
            update(*c, ConfigOptions::muxProtocol, MuxProtocol::yamux);
            update(*c, ConfigOptions::singboxRules,
                   std::vector<SingboxRule>{SingboxRule{std::nullopt, QString("lan"), std::nullopt, std::nullopt,
                                                        std::nullopt, RuleNetwork::tcpAndUdp, RuleOutbound::bypass}});
        }
        // Stored forms: keys for keyed enumerations, names for named ones, texts for ranges.
        QCOMPARE(store->get("service-mode")->toString(), "vpn-service");
        QCOMPARE(store->get("ipv6-mode")->toString(), "ipv6_only");
        QCOMPARE(store->get("remote-dns-domain-strategy")->toString(), "prefer_ipv4");
        QCOMPARE(store->get("warp-detour-mode")->toString(), "warpOverProxy");
        QCOMPARE(store->get("url-test-interval")->toLongLong(), 300);
        QCOMPARE(store->get("tls-padding-size")->toString(), "100-200");
        QCOMPARE(store->get("warp-noise")->toString(), "");
        QCOMPARE(store->get("warp2s-license-key")->toString(), "second");
        QVERIFY(!store->get("warp2-license-key"));

        auto fresh = containerOver(store);
        const SingboxConfigOption o = fullOptions(*fresh);
        QVERIFY(o.enableTunService && !o.enableTun && !o.setSystemProxy);
        QCOMPARE(o.region, "cn");
        QCOMPARE(o.ipv6Mode, IPv6Mode::only);
        QCOMPARE(o.mixedPort, 13334);
        QCOMPARE(o.urlTestInterval, std::chrono::microseconds(std::chrono::minutes(5)));
        QCOMPARE(o.tlsTricks.paddingSize, (OptionalRange{100, 200}));
        QCOMPARE(o.mux.protocol, MuxProtocol::yamux);
        QCOMPARE(o.rules.front().domains, std::optional<QString>("lan"));
        // warp2 shares everything with warp except its account.
        QVERIFY(o.warp.enable && o.warp2.enable);
        QCOMPARE(o.warp2.mode, WarpDetourMode::warpOverProxy);
        QCOMPARE(o.warp2.noise, OptionalRange{});
        QCOMPARE(o.warp.licenseKey, "");
        QCOMPARE(o.warp2.licenseKey, "second");
    }

    void laterReadsSeeEveryAcceptedWrite()
    {
        auto c = containerOver(std::make_shared<MemoryPreferenceStore>());
        QVERIFY(fullOptions(*c).enableDnsRouting);
        update(*c, ConfigOptions::enableDnsRouting, false);
        QVERIFY(!fullOptions(*c).enableDnsRouting);
        update(*c, ConfigOptions::enableWarp, true);
        QVERIFY(fullOptions(*c).warp2.enable);
    }

    void optionsWithoutAnOpenStoreAreAFailure()
    {
        di::Container c({engine::sharedPreferencesProvider.overrideWithFuture(
            [](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                throw std::runtime_error("preferences file unreadable");
                co_return std::shared_ptr<PreferenceStore>();
            })});
        ConfigOptionRepositoryImpl repository(c);
        const auto result = test::await(repository.getFullSingboxConfigOption().run());
        QVERIFY(!result);
        QVERIFY(QString::fromStdString(result.error().toString()).startsWith("ConfigOptionFailure.unexpected(error: "));
        QVERIFY_THROWS_EXCEPTION(di::ProviderError, c.read(configOptionRepositoryProvider));
    }
};

QTEST_GUILESS_MAIN(TestEngineOptions)
#include "tst_engine_options.moc"
