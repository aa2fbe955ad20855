// Node records and their reading rules, the DNS address normaliser, the DNS record's choice,
// stored form and queue, and the connection persistence keys with the outbound mode.
#include <QTest>

#include "base/preferences/preference_store.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/node/node_models.h"
#include "engine/options/config_options.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {

/// A store whose writes can be refused.
class RefusingStore final : public PreferenceStore {
public:
    MemoryPreferenceStore inner;
    bool refuse = false;
    std::optional<QVariant> get(const QString& key) const override { return inner.get(key); }
    bool set(const QString& key, const QVariant& value) override { return !refuse && inner.set(key, value); }
    bool remove(const QString& key) override { return inner.remove(key); }
    bool clear() override { return inner.clear(); }
    QStringList keys() const override { return inner.keys(); }
};

json::Json parse(const char* text)
{
    return json::Json::parse(text);
}

} // namespace

class TestVpnRecords : public QObject {
    Q_OBJECT

private slots:
    void regionsReadTheServiceShapes()
    {
        const auto regions = node::readRecordList<node::Region>(
            parse("[\n            {\"id\": 7.9, \"iso_code\": \"HK\", \"country_name\": \"香港\", \"lines\": "
                  "[{\"line_id\": \"a\", \"group\": 100.0, \"name\": \"会员\"}]},\n            {\"id\": 2, \"lines\": "
                  "null},\n            {\"id\": 3}\n        ]"));
        QCOMPARE(regions.size(), size_t(3));
        QCOMPARE(regions[0].id, 7);
        QCOMPARE(regions[0].lines.at(0).group, 100);
        QCOMPARE(regions[0].lines.at(0).lineId, QStringLiteral("a"));
        QVERIFY(regions[1].lines.empty());
        QVERIFY(regions[2].lines.empty());
        QCOMPARE(regions[2].countryName, QString());
        // Not a list: empty.
        QVERIFY(node::readRecordList<node::Region>(parse("{\"id\": 1}")).empty());
        // Round trip keeps every field.
        QCOMPARE(node::Region::fromJson(json::Reader(regions[0].toJson())), regions[0]);
    }

    void wrongKindsFailTheWholeAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("id in quotes") << "[{\"id\": \"7\"}]";
        QTest::newRow("numeric line_id") << "[{\"id\": 1, \"lines\": [{\"line_id\": 5}]}]";
        QTest::newRow("line not an object") << "[{\"id\": 1, \"lines\": [\"x\"]}]";
        QTest::newRow("element not an object") << "[\"x\"]";
    }
    void wrongKindsFailTheWholeAnswer()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(json::JsonError,
                                 node::readRecordList<node::Region>(json::Json::parse(text.toStdString())));
    }

    void nodesKeepTheirCredentialOutOfTheTextForm()
    {
        const auto nodes =
            node::readRecordList<node::NodeDetail>(parse("[{\"id\": 1, \"host\": \"h\", \"conn_port\": 443, "
                                                         "\"wg_key\": \"secret\", \"node_type_client\": \"vless\"}]"));
        QCOMPARE(nodes.at(0).wgKey, QStringLiteral("secret"));
        QVERIFY(!nodes.at(0).toString().contains("secret"));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, node::readRecordList<node::NodeDetail>(parse("[\"text\"]")));
        const auto config = node::ConnectionConfig::fromJson(json::Reader(parse("{\"connect_id\": 12}")));
        QCOMPARE(config.connectId, 12);
    }

    // Placeholders inside the service's texts are printed as they are, never filled.
    void textFormsKeepPlaceholdersInServiceTexts()
    {
        node::Line line;
        line.lineId = QStringLiteral("%2");
        line.isoCode = QStringLiteral("%3");
        line.group = 100;
        line.name = QStringLiteral("线路 %1");
        QCOMPARE(line.toString(), QStringLiteral("Line(lineId: %2, isoCode: %3, group: 100, name: 线路 %1)"));

        node::NodeDetail n;
        n.id = 1;
        n.host = QStringLiteral("h%1");
        n.cipher = QStringLiteral("%9");
        n.connPort = 443;
        n.wgKey = QStringLiteral("secret");
        n.isoCode = QStringLiteral("JP");
        n.sni = QStringLiteral("%1.example");
        n.nodeTypeClient = QStringLiteral("vless");
        const QString text = n.toString();
        QVERIFY2(
            text.startsWith(QStringLiteral("NodeDetail(id: 1, host: h%1, cipher: %9, isCn: 0, connPort: 443, wgKey: ")),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(", isoCode: JP, remNum: 0, sni: %1.example, nodeTypeClient: vless)")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("secret")));
    }

    void dnsAddressesNormalise_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QString>("expected"); // empty: invalid
        QTest::newRow("preset with spaces") << " 1.1.1.1 " << true << "1.1.1.1";
        QTest::newRow("local word") << "local" << true << "local";
        QTest::newRow("local word remote") << "local" << false << "";
        QTest::newRow("udp port 53") << "udp://9.9.9.9:53" << false << "9.9.9.9";
        QTest::newRow("udp no port") << "udp://9.9.9.9" << false << "9.9.9.9";
        QTest::newRow("udp other port") << "udp://9.9.9.9:5353" << false << "udp://9.9.9.9:5353";
        QTest::newRow("tcp default port") << "tcp://9.9.9.9:53" << false << "tcp://9.9.9.9";
        QTest::newRow("tls default port") << "tls://dns.example.com:853" << false << "tls://dns.example.com";
        QTest::newRow("tls upper host") << "tls://DNS.Example.com" << false << "tls://dns.example.com";
        // Plain DNS on port 53 is bare, whatever names the server.
        QTest::newRow("ipv6") << "2001:4860:4860::8888" << false << "2001:4860:4860::8888";
        QTest::newRow("ipv6 udp port 53") << "udp://[2001:db8::1]:53" << true << "2001:db8::1";
        QTest::newRow("ipv6 udp other port") << "udp://[2001:db8::1]:5353" << true << "udp://[2001:db8::1]:5353";
        QTest::newRow("bare host name") << "dns.google" << true << "dns.google";
        QTest::newRow("bare host name, upper case, remote") << " DNS.Google " << false << "dns.google";
        QTest::newRow("bare engine word") << "fakeip" << true << "";
        QTest::newRow("bare name with a port") << "dns.google:53" << true << "";
        QTest::newRow("https path") << "https://dns.example.com/dns-query" << false
                                    << "https://dns.example.com/dns-query";
        QTest::newRow("https no path") << "https://dns.example.com" << false << "";
        QTest::newRow("https slash") << "https://dns.example.com/" << false << "";
        QTest::newRow("loopback") << "127.0.0.1" << true << "";
        QTest::newRow("any") << "0.0.0.0" << true << "";
        QTest::newRow("any6") << "::" << true << "";
        QTest::newRow("multicast") << "224.0.0.1" << true << "";
        QTest::newRow("port zero") << "tls://1.1.1.1:0" << false << "";
        QTest::newRow("port zero padded") << "tls://1.1.1.1:000" << false << "";
        QTest::newRow("port too big") << "tls://1.1.1.1:65536" << false << "";
        QTest::newRow("user part") << "tls://u@1.1.1.1" << false << "";
        QTest::newRow("query") << "https://dns.example.com/q?x=1" << false << "";
        QTest::newRow("fragment") << "https://dns.example.com/q#x" << false << "";
        QTest::newRow("udp host name") << "udp://dns.example.com" << false << "dns.example.com";
        QTest::newRow("udp host name, other port")
            << "udp://dns.example.com:5353" << false << "udp://dns.example.com:5353";
        QTest::newRow("tcp host name") << "tcp://dns.example.com:53" << false << "tcp://dns.example.com";
        QTest::newRow("udp local word") << "udp://local" << false << "";
        QTest::newRow("localhost") << "tls://localhost" << false << "";
        QTest::newRow("dot localhost") << "tls://a.localhost" << false << "";
        QTest::newRow("trailing dot") << "tls://dns.example.com." << false << "";
        QTest::newRow("hyphen first") << "tls://-a.example.com" << false << "";
        QTest::newRow("other scheme") << "quic://1.1.1.1" << false << "";
        QTest::newRow("inner space") << "1.1. 1.1" << true << "";
        QTest::newRow("empty") << "  " << true << "";
        // Stored decoded, these would not read back at the next start.
        QTest::newRow("escaped query") << "https://dns.example.com/dns-query%3Fname=x" << false << "";
        QTest::newRow("escaped fragment") << "https://dns.example.com/dns%23x" << false << "";
        QTest::newRow("escaped space") << "https://dns.example.com/dns%20query" << false << "";
        QTest::newRow("ipv6 zone") << "fe80::1%eth0" << true << "";
        QTest::newRow("ipv6 zone in url") << "tls://[fe80::1%25eth0]" << false << "";
        QTest::newRow("ipv6 in tls") << "tls://[2001:db8::1]:8853" << false << "tls://[2001:db8::1]:8853";
        // Names that end in a number were meant as IPv4 addresses and are none: the engine
        // cannot use them.
        QTest::newRow("octet above 255") << "999.1.1.1" << true << "";
        QTest::newRow("octets above 255 in udp") << "udp://300.300.300.300" << false << "";
        QTest::newRow("octet above 255 in tls") << "tls://256.1.1.1:853" << false << "";
        QTest::newRow("three parts") << "1.2.3" << true << "";
        QTest::newRow("five parts") << "1.2.3.4.5" << true << "";
        QTest::newRow("one number") << "123" << true << "";
        QTest::newRow("hex part") << "10.0.0.0x1" << true << "";
        QTest::newRow("numeric top level") << "tls://dns.123" << false << "";
        QTest::newRow("digits inside a name") << "tls://dns9.example.com" << false << "tls://dns9.example.com";
    }
    void dnsAddressesNormalise()
    {
        QFETCH(QString, input);
        QFETCH(bool, isLocal);
        QFETCH(QString, expected);
        if (expected.isEmpty()) {
            try {
                const QString got = normalizeWindowsDnsAddress(input, isLocal);
                QFAIL(qPrintable("accepted as " + got));
            } catch (const WindowsDnsException& e) {
                QCOMPARE(e.error(), WindowsDnsError::invalidAddress);
            }
        } else {
            QCOMPARE(normalizeWindowsDnsAddress(input, isLocal), expected);
            // What is stored must read back as itself, or the next start drops every entry.
            QCOMPARE(normalizeWindowsDnsAddress(expected, isLocal), expected);
            if (expected != QLatin1String("local") && !WindowsDnsSettings().choices(isLocal).contains(expected)) {
                const WindowsDnsSettings added = WindowsDnsSettings().select(input, isLocal, true);
                QVERIFY(WindowsDnsSettings::tryDecode(added.encode()) == added);
            }
        }
    }

    void bootstrapIsNeededForHostNamesOnly()
    {
        QVERIFY(!windowsDnsNeedsBootstrap("local"));
        QVERIFY(!windowsDnsNeedsBootstrap("8.8.4.4"));
        QVERIFY(!windowsDnsNeedsBootstrap("udp://8.8.4.4"));
        QVERIFY(!windowsDnsNeedsBootstrap("udp://[2001:4860:4860::8888]"));
        QVERIFY(!windowsDnsNeedsBootstrap("2001:4860:4860::8888"));
        QVERIFY(windowsDnsNeedsBootstrap("dns.google"));
        QVERIFY(windowsDnsNeedsBootstrap("tls://dns.example.com"));
        QVERIFY(windowsDnsNeedsBootstrap("https://dns.example.com/dns-query"));
    }

    void choicesFollowTheirRules()
    {
        const WindowsDnsSettings d;
        QCOMPARE(d.local(), QStringLiteral("8.8.4.4"));
        QCOMPARE(d.remote(), QStringLiteral("udp://8.8.4.4"));
        QVERIFY(d.useMobileBootstrap());
        const auto duplicate = [&](const QString& value, bool isLocal) {
            try {
                d.select(value, isLocal, true);
            } catch (const WindowsDnsException& e) {
                return e.error() == WindowsDnsError::duplicate;
            }
            return false;
        };
        QVERIFY(duplicate(" 1.1.1.1 ", true));
        QVERIFY(duplicate("8.8.4.4", false)); // becomes udp://8.8.4.4
        const WindowsDnsSettings other = d.select("223.5.5.5", true);
        QVERIFY(!other.useMobileBootstrap());
        QVERIFY(other.select("8.8.4.4", true).useMobileBootstrap());
        QVERIFY(!other.select("tls://1.1.1.1", false).useMobileBootstrap()); // remote keeps it
        const WindowsDnsSettings added = d.select("tls://dns.example.com", false, true);
        QCOMPARE(added.remote(), QStringLiteral("tls://dns.example.com"));
        QCOMPARE(added.customRemote(), QStringList{"tls://dns.example.com"});
        QVERIFY_THROWS_EXCEPTION(WindowsDnsException, d.select("9.9.9.9", true)); // not a choice
    }

    // What the engine's DNS entry gets: a scheme wherever a bare text could be misread.
    void engineAddresses()
    {
        QCOMPARE(windowsDnsEngineAddress("8.8.4.4"), QStringLiteral("8.8.4.4"));
        QCOMPARE(windowsDnsEngineAddress("local"), QStringLiteral("local"));
        QCOMPARE(windowsDnsEngineAddress("2001:db8::1"), QStringLiteral("udp://[2001:db8::1]"));
        QCOMPARE(windowsDnsEngineAddress("dns.google"), QStringLiteral("udp://dns.google"));
        QCOMPARE(windowsDnsEngineAddress("tls://dns.google"), QStringLiteral("tls://dns.google"));
    }

    // One custom entry is changed or removed without touching the rest; a chosen one that goes
    // away gives way to the side's default.
    void customEntriesChangeOneByOne()
    {
        WindowsDnsSettings d = WindowsDnsSettings().select("9.9.9.9", true, true).select("223.6.6.6", true, true);
        d = d.select("tls://dns.example.com", false, true);
        QCOMPARE(d.local(), QStringLiteral("223.6.6.6"));

        const WindowsDnsSettings edited = d.replace("223.6.6.6", " DNS.Google ", true);
        QCOMPARE(edited.customLocal(), (QStringList{"9.9.9.9", "dns.google"}));
        QCOMPARE(edited.local(), QStringLiteral("dns.google"));
        QCOMPARE(edited.remote(), d.remote());
        const WindowsDnsSettings notChosen = d.replace("9.9.9.9", "149.112.112.112", true);
        QCOMPARE(notChosen.local(), QStringLiteral("223.6.6.6"));
        QCOMPARE(notChosen.customLocal(), (QStringList{"149.112.112.112", "223.6.6.6"}));
        QCOMPARE(d.replace("9.9.9.9", "9.9.9.9 ", true), d);
        const auto error = [](auto&& f) -> std::optional<WindowsDnsError> {
            try {
                f();
            } catch (const WindowsDnsException& e) {
                return e.error();
            }
            return std::nullopt;
        };
        QCOMPARE(error([&] { d.replace("9.9.9.9", "223.6.6.6", true); }), WindowsDnsError::duplicate);
        QCOMPARE(error([&] { d.replace("9.9.9.9", "1.1.1.1", true); }), WindowsDnsError::duplicate);
        QCOMPARE(error([&] { d.replace("9.9.9.9", "127.0.0.1", true); }), WindowsDnsError::invalidAddress);
        QCOMPARE(error([&] { d.replace("1.1.1.1", "9.9.9.8", true); }), WindowsDnsError::invalidAddress); // a preset
        QCOMPARE(error([&] { d.remove("8.8.4.4", true); }), WindowsDnsError::invalidAddress);

        const WindowsDnsSettings removed = d.remove("223.6.6.6", true);
        QCOMPARE(removed.customLocal(), QStringList{"9.9.9.9"});
        QCOMPARE(removed.local(), QStringLiteral("8.8.4.4"));
        QVERIFY(removed.useMobileBootstrap());
        const WindowsDnsSettings remote = d.remove("tls://dns.example.com", false);
        QCOMPARE(remote.remote(), QStringLiteral("udp://8.8.4.4"));
        QCOMPARE(remote.customLocal(), d.customLocal());
        QCOMPARE(d.remove("9.9.9.9", true).local(), QStringLiteral("223.6.6.6"));
        QVERIFY(WindowsDnsSettings::decode(edited.encode()) == edited);
    }

    void storedFormDecodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("bootstrap");
        QTest::addColumn<QStringList>("customLocal");
        QTest::newRow("v2 round trip")
            << "{\"schemaVersion\":2,\"useMobileBootstrap\":false,\"local\":\"9.9.9.9\",\"remote\":\"tls://"
               "1.1.1.1\",\"customLocal\":[\"9.9.9.9\"],\"customRemote\":[]}"
            << "9.9.9.9"
            << "tls://1.1.1.1" << false << QStringList{"9.9.9.9"};
        QTest::newRow("v1 loses the flag") << "{\"schemaVersion\":1,\"useMobileBootstrap\":true,\"local\":\"8.8.4.4\","
                                              "\"remote\":\"udp://8.8.4.4\",\"customLocal\":[],\"customRemote\":[]}"
                                           << "8.8.4.4"
                                           << "udp://8.8.4.4" << false << QStringList{};
        QTest::newRow("repeats dropped")
            << "{\"schemaVersion\":2,\"useMobileBootstrap\":true,\"local\":\"8.8.4.4\",\"remote\":\"udp://"
               "8.8.4.4\",\"customLocal\":[\" 1.1.1.1\",\"9.9.9.9\",\"9.9.9.9\"],\"customRemote\":[\"8.8.4.4\"]}"
            << "8.8.4.4"
            << "udp://8.8.4.4" << true << QStringList{"9.9.9.9"};
        QTest::newRow("choice not offered")
            << "{\"schemaVersion\":2,\"useMobileBootstrap\":false,\"local\":\"9.9.9.9\",\"remote\":\"udp://"
               "8.8.4.4\",\"customLocal\":[],\"customRemote\":[]}"
            << "8.8.4.4"
            << "udp://8.8.4.4" << true << QStringList{};
        QTest::newRow("ipv6 stored in the earlier form")
            << "{\"schemaVersion\":2,\"useMobileBootstrap\":false,\"local\":\"udp://[2001:db8::1]\",\"remote\":"
               "\"udp://8.8.4.4\",\"customLocal\":[\"udp://[2001:db8::1]\"],\"customRemote\":[]}"
            << "2001:db8::1"
            << "udp://8.8.4.4" << false << QStringList{"2001:db8::1"};
        QTest::newRow("bad json") << "{oops"
                                  << "8.8.4.4"
                                  << "udp://8.8.4.4" << true << QStringList{};
        QTest::newRow("missing list") << "{\"schemaVersion\":2,\"local\":\"8.8.4.4\",\"remote\":\"udp://8.8.4.4\"}"
                                      << "8.8.4.4"
                                      << "udp://8.8.4.4" << true << QStringList{};
        QTest::newRow("invalid entry")
            << "{\"schemaVersion\":2,\"useMobileBootstrap\":true,\"local\":\"8.8.4.4\",\"remote\":\"udp://"
               "8.8.4.4\",\"customLocal\":[\"127.0.0.1\"],\"customRemote\":[]}"
            << "8.8.4.4"
            << "udp://8.8.4.4" << true << QStringList{};
    }
    void storedFormDecodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(bool, bootstrap);
        QFETCH(QStringList, customLocal);
        const WindowsDnsSettings d = WindowsDnsSettings::decode(text);
        QCOMPARE(d.local(), local);
        QCOMPARE(d.remote(), remote);
        QCOMPARE(d.useMobileBootstrap(), bootstrap);
        QCOMPARE(d.customLocal(), customLocal);
        QVERIFY(WindowsDnsSettings::decode(d.encode()) == d);
    }

    void encodeWritesTheKeysInOrder()
    {
        const QString expected =
            QString::fromUtf8("{\"schemaVersion\":2,\"useMobileBootstrap\":true,\"local\":\"8.8.4.4\",\"remote\":\"udp:"
                              "//8.8.4.4\",\"customLocal\":[],\"customRemote\":[]}");
        QCOMPARE(WindowsDnsSettings().encode(), expected);
    }

    void theNotifierQueuesAndKeepsStateOnFailure()
    {
        auto store = std::make_shared<RefusingStore>();
        store->inner.set(kWindowsDnsSettingsKey, QStringLiteral("{broken"));
        WindowsDnsSettingsNotifier n(store);
        QVERIFY(n.state() == WindowsDnsSettings());
        // Unreadable stored text stays until a write succeeds.
        QCOMPARE(store->get(kWindowsDnsSettingsKey)->toString(), QStringLiteral("{broken"));

        // Two quick choices: the first fails to save, the second still runs, in order.
        store->refuse = true;
        std::optional<WindowsDnsError> firstError;
        const auto first = [&]() -> QCoro::Task<> {
            try {
                co_await n.select("223.5.5.5", true);
            } catch (const WindowsDnsException& e) {
                firstError = e.error();
            }
        };
        auto running = first();
        store->refuse = false;
        test::await(n.select("1.1.1.1", true));
        QCOMPARE(firstError, std::optional(WindowsDnsError::saveFailed));
        QCOMPARE(n.state().local(), QStringLiteral("1.1.1.1"));
        QCOMPARE(WindowsDnsSettings::decode(store->get(kWindowsDnsSettingsKey)->toString()).local(),
                 QStringLiteral("1.1.1.1"));

        // Validation failures write nothing.
        QVERIFY_THROWS_EXCEPTION(WindowsDnsException, test::await(n.select("127.0.0.1", true, true)));
        test::await(n.reset());
        QVERIFY(n.state() == WindowsDnsSettings());
    }

    void anUnreadableStoredRecordIsKeptAside()
    {
        // Written by a build that stored an escaped path decoded.
        const QString stored =
            QString::fromLatin1("{\"schemaVersion\":2,\"useMobileBootstrap\":false,\"local\":\"1.1.1.1\","
                                "\"remote\":\"https://dns.example.com/q?name=x\",\"customLocal\":[],"
                                "\"customRemote\":[\"https://dns.example.com/q?name=x\"]}");
        auto store = std::make_shared<RefusingStore>();
        store->inner.set(kWindowsDnsSettingsKey, stored);
        store->inner.set(kWindowsDnsUnreadableKey, QStringList{"an older one"});
        test::LogCapture logs;
        WindowsDnsSettingsNotifier n(store);
        QVERIFY(n.state() == WindowsDnsSettings());
        QCOMPARE(store->get(kWindowsDnsUnreadableKey)->toStringList(), (QStringList{"an older one", stored}));
        QVERIFY(logs.messages("app").join('\n').contains("[WindowsDns] stored windows_dns_settings_v1 unreadable"));
        QVERIFY(!logs.messages("app").join('\n').contains("name=x"));

        // The next choice replaces the stored record; what was kept aside stays.
        test::await(n.select("223.5.5.5", true));
        QCOMPARE(store->get(kWindowsDnsUnreadableKey)->toStringList(), (QStringList{"an older one", stored}));
        // Reading the same unreadable text again does not keep a second copy.
        store->inner.set(kWindowsDnsSettingsKey, stored);
        WindowsDnsSettingsNotifier again(store);
        QCOMPARE(store->get(kWindowsDnsUnreadableKey)->toStringList().size(), 2);
        // Nothing stored and a readable record are not unreadable.
        QVERIFY(WindowsDnsSettings::tryDecode(std::nullopt).has_value());
        QVERIFY(!WindowsDnsSettings::tryDecode(stored).has_value());
    }

    void persistenceKeys()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        VpnPersistenceService p(store);
        QVERIFY(p.isAutoMode());
        QVERIFY(!p.hasSelectedServer());
        test::await(p.saveSelectedServer("香港", "HK", "hk-100"));
        QCOMPARE(store->keys(),
                 (QStringList{"vpn_is_auto_mode", "vpn_selected_country_name", "vpn_selected_iso_code",
                              "vpn_selected_line_id"}));
        QVERIFY(!p.isAutoMode());
        QCOMPARE(p.getSelectedLineId(), std::optional<QString>("hk-100"));
        test::await(p.saveAutoMode());
        QCOMPARE(store->keys(), QStringList{"vpn_is_auto_mode"});
        QVERIFY(p.hasSelectedServer());

        test::await(p.saveConnectionTime(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), "日本", "101"));
        QCOMPARE(store->get("vpn_connected_at")->toLongLong(), 0);
        QCOMPARE(p.getConnectionTime()->toMSecsSinceEpoch(), 0);
        QCOMPARE(p.getNodeId(), std::optional<QString>("101"));
        QCOMPARE(p.getCountryName(), std::optional<QString>("日本"));
        test::await(p.saveConnectionTime(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC), std::nullopt, std::nullopt));
        QCOMPARE(store->get("vpn_connected_at")->toLongLong(), -1500);
        test::await(p.clearConnectionTime());
        QVERIFY(!p.getConnectionTime() && !p.getNodeId() && !p.getCountryName());
        test::await(p.saveConnectId("9001"));
        QCOMPARE(p.getConnectId(), std::optional<QString>("9001"));
        test::await(p.clearConnectId());
        QVERIFY(!p.getConnectId());
    }

    void selectionEntriesAndOutboundMode()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c({preferenceStorageProvider.overrideWithValue(store)});
        test::await(c.future(sharedPreferencesProvider));
        test::await(c.future(engine::sharedPreferencesProvider));
        QCOMPARE(c.read(isAutoConnectModeProvider), true);
        QVERIFY(!c.read(selectedRegionProvider));
        QVERIFY(!c.read(selectedLineIdProvider));
        test::await(c.read(vpnPersistenceServiceProvider)->saveSelectedServer("香港", "HK", "hk-100"));
        c.invalidate(vpnPersistenceServiceProvider);
        QCOMPARE(c.read(isAutoConnectModeProvider), false);
        QCOMPARE(c.read(selectedRegionProvider)->countryName, QStringLiteral("香港"));
        QCOMPARE(c.read(selectedRegionProvider)->isoCode, QStringLiteral("HK"));
        QCOMPARE(c.read(selectedLineIdProvider), std::optional<QString>("hk-100"));

        store->set("outbound_mode", QStringLiteral("globl"));
        const auto mode = c.notifier(outboundModeNotifierProvider);
        QCOMPARE(mode->state(), OutboundMode::rule);
        test::await(mode->setGlobalMode());
        QCOMPARE(store->get("outbound_mode")->toString(), QStringLiteral("global"));
        QCOMPARE(c.read(engine::ConfigOptions::region), engine::Region::other);
        // The same mode again writes nothing.
        store->remove("outbound_mode");
        test::await(mode->setGlobalMode());
        QVERIFY(!store->get("outbound_mode"));
        test::await(mode->setRuleMode());
        QCOMPARE(c.read(engine::ConfigOptions::region), engine::Region::cn);
        QCOMPARE(describe(OutboundMode::rule), QStringLiteral("OutboundMode.rule"));
    }
};

QTEST_GUILESS_MAIN(TestVpnRecords)
#include "tst_vpn_records.moc"
