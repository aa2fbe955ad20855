// The engine's port messages read into records, the connection status they map to, and the
// proxy entities built from the active groups.
#include <QTest>

#include "engine/connection/connection_status.h"
#include "engine/proxy/proxy_repository.h"
#include "engine/status/singbox_status.h"
#include "tests/engine/engine_test_support.h"

using namespace tavrel;
using namespace tavrel::engine;

namespace {

/// The record's text form, or "error: " + the error text.
template <class T>
QString outcome(const std::expected<T, std::string>& r)
{
    if (!r) return "error: " + QString::fromStdString(r.error());
    if constexpr (std::is_same_v<T, SingboxStatus>) {
        return describe(*r);
    } else if constexpr (std::is_same_v<T, SingboxStats>) {
        return r->toString();
    } else {
        QStringList parts;
        for (const auto& g : *r) parts << g.toString();
        return "[" + parts.join(", ") + "]";
    }
}

} // namespace

class TestEngineMessages : public QObject {
    Q_OBJECT
private slots:
    void statusMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("starting") << R"({"status":"Starting"})"
                                  << "SingboxStatus.starting()";
        QTest::newRow("started") << R"({"status":"Started"})"
                                 << "SingboxStatus.started()";
        QTest::newRow("stopping") << R"({"status":"Stopping"})"
                                  << "SingboxStatus.stopping()";
        QTest::newRow("stopped plain") << R"({"status":"Stopped","alert":null,"message":null})"
                                       << "SingboxStatus.stopped(alert: null, message: null)";
        QTest::newRow("alert matched without case")
            << R"({"status":"Stopped","alert":"EmptyConfiguration","message":"no file"})"
            << "SingboxStatus.stopped(alert: SingboxAlert.emptyConfiguration, message: no file)";
        QTest::newRow("alert naming no member") << R"({"status":"Stopped","alert":"Nonsense","message":null})"
                                                << "SingboxStatus.stopped(alert: null, message: null)";
        QTest::newRow("alert without message key") << R"({"status":"Stopped","alert":"requestVPNPermission"})"
                                                   << "SingboxStatus.stopped(alert: null, message: null)";
        QTest::newRow("alert of another type") << R"({"status":"Stopped","alert":5,"message":"x"})"
                                               << "SingboxStatus.stopped(alert: null, message: null)";
        QTest::newRow("message with Chinese letters")
            << R"({"status":"Stopped","alert":"StartService","message":"启动失败"})"
            << "SingboxStatus.stopped(alert: SingboxAlert.startService, message: 启动失败)";
        QTest::newRow("status compared with case") << R"({"status":"stopped"})"
                                                   << R"(error: unexpected status [{"status":"stopped"}])";
        QTest::newRow("status null") << R"({"status":null})"
                                     << R"(error: unexpected status [{"status":null}])";
        QTest::newRow("no status") << R"({"state":"Started"})"
                                   << R"(error: unexpected status [{"state":"Started"}])";
        QTest::newRow("not an object") << R"("Started")"
                                       << R"(error: unexpected status ["Started"])";
        QTest::newRow("an array") << "[]"
                                  << "error: unexpected status [[]]";
    }
    void statusMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(outcome(parseSingboxStatus(message.toStdString())), expected);
    }

    void statusMessageThatIsNoJsonIsTheDecodersError()
    {
        const auto r = parseSingboxStatus("{status: Started");
        QVERIFY(!r);
        QVERIFY(!QString::fromStdString(r.error()).startsWith("unexpected status"));
        QVERIFY(!parseSingboxStatus("\xff\xfe").has_value());
    }

    void statisticsMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all six")
            << R"({"connections-in":1,"connections-out":2,"uplink":3,"downlink":4,"uplink-total":5,"downlink-total":6})"
            << "SingboxStats(connectionsIn: 1, connectionsOut: 2, uplink: 3, downlink: 4, uplinkTotal: 5, "
               "downlinkTotal: 6)";
        QTest::newRow("fractions cut toward zero")
            << R"({"connections-in":0,"connections-out":0,"uplink":1536.9,"downlink":-1.5,"uplink-total":0,"downlink-total":0})"
            << "SingboxStats(connectionsIn: 0, connectionsOut: 0, uplink: 1536, downlink: -1, uplinkTotal: 0, "
               "downlinkTotal: 0)";
        QTest::newRow("missing key")
            << R"({"connections-in":1,"connections-out":2,"uplink":3,"downlink":4,"uplink-total":5})"
            << "error: downlink-total: missing";
        QTest::newRow("text value")
            << R"({"connections-in":"1","connections-out":2,"uplink":3,"downlink":4,"uplink-total":5,"downlink-total":6})"
            << "error: connections-in: expected number, got string";
        QTest::newRow("boolean value")
            << R"({"connections-in":true,"connections-out":2,"uplink":3,"downlink":4,"uplink-total":5,"downlink-total":6})"
            << "error: connections-in: expected number, got boolean";
        QTest::newRow("too large")
            << R"({"connections-in":1e30,"connections-out":2,"uplink":3,"downlink":4,"uplink-total":5,"downlink-total":6})"
            << "error: connections-in: number out of range";
        QTest::newRow("not an object") << "[1,2]"
                                       << "error: value: expected object, got array";
    }
    void statisticsMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(outcome(parseSingboxStats(message.toStdString())), expected);
    }

    void groupMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty array") << "[]"
                                     << "[]";
        QTest::newRow("kind read without case, items in order")
            << R"([{"tag":"auto","type":"URLTest","selected":"a","items":[{"tag":"a","type":"VLESS","url-test-delay":12.7},{"tag":"b","type":"nope","url-test-delay":65535}]}])"
            << "[SingboxOutboundGroup(tag: auto, type: ProxyType.urltest, selected: a, items: ["
               "SingboxOutboundGroupItem(tag: a, type: ProxyType.vless, urlTestDelay: 12), "
               "SingboxOutboundGroupItem(tag: b, type: ProxyType.unknown, urlTestDelay: 65535)])]";
        QTest::newRow("no items, no type")
            << R"([{"tag":"select","selected":"x"}])"
            << "[SingboxOutboundGroup(tag: select, type: ProxyType.unknown, selected: x, items: [])]";
        QTest::newRow("null items")
            << R"([{"tag":"select","type":null,"selected":"x","items":null}])"
            << "[SingboxOutboundGroup(tag: select, type: ProxyType.unknown, selected: x, items: [])]";
        QTest::newRow("type that is no text") << R"([{"tag":"select","type":3,"selected":"x"}])"
                                              << "error: [0].type: expected string, got number";
        QTest::newRow("selected that is no text") << R"([{"tag":"select","selected":1}])"
                                                  << "error: [0].selected: expected string, got number";
        QTest::newRow("missing tag") << R"([{"selected":"x"}])"
                                     << "error: [0].tag: expected string, got null";
        QTest::newRow("one bad element spoils all")
            << R"([{"tag":"select","selected":"x"},{"tag":"auto","selected":"y","items":[{"tag":"a","url-test-delay":"fast"}]}])"
            << "error: [1].items[0].url-test-delay: expected number, got string";
        QTest::newRow("item that is no object") << R"([{"tag":"select","selected":"x","items":["a"]}])"
                                                << "error: [0].items[0]: expected object, got string";
        QTest::newRow("element that is no object") << "[1]"
                                                   << "error: [0]: expected object, got number";
        QTest::newRow("not an array") << R"({"tag":"select"})"
                                      << "error: value: expected list, got object";
    }
    void groupMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(outcome(parseSingboxOutboundGroups(message.toStdString())), expected);
    }

    void errorReportsLoseOnlyTheFirstPrefix()
    {
        QCOMPARE(commandClientError("error:"), std::optional<std::string>(""));
        QCOMPARE(commandClientError("error: dial failed error: again"),
                 std::optional<std::string>(" dial failed error: again"));
        QCOMPARE(commandClientError("{\"error:\":1}"), std::nullopt);
        QCOMPARE(commandClientError("Error: upper case"), std::nullopt);
    }

    void recordsWriteTheirOwnKeys()
    {
        const SingboxStats stats{1, 2, 3, 4, 5, 6};
        QCOMPARE(
            QString::fromStdString(stats.toJson().dump()),
            R"({"connections-in":1,"connections-out":2,"uplink":3,"downlink":4,"uplink-total":5,"downlink-total":6})");
        const SingboxOutboundGroup group{"select", ProxyType::selector, "a", {{"a", ProxyType::hysteria2, 40}}};
        const std::string written = json::Json::array({group.toJson()}).dump();
        QCOMPARE(
            written,
            R"([{"tag":"select","type":"selector","selected":"a","items":[{"tag":"a","type":"hysteria2","url-test-delay":40}]}])");
        QCOMPARE(parseSingboxOutboundGroups(written)->front(), group);
    }

    void proxyTypesKeepTheirPositions()
    {
        QCOMPARE(kProxyTypeCount, 22);
        QCOMPARE(int(ProxyType::direct), 0);
        QCOMPARE(int(ProxyType::shadowsocksr), 14);
        QCOMPARE(int(ProxyType::selector), 18);
        QCOMPARE(int(ProxyType::urltest), 19);
        QCOMPARE(int(ProxyType::unknown), 21);
        for (int i = 0; i < kProxyTypeCount; ++i)
            QCOMPARE(proxyTypeFromText(proxyTypeName(ProxyType(i))), ProxyType(i));
        QCOMPARE(proxyTypeFromText(std::nullopt), ProxyType::unknown);
        QVERIFY(isGroup(ProxyType::selector) && isGroup(ProxyType::urltest) && !isGroup(ProxyType::warp));
        QCOMPARE(describe(ProxyType::shadowtls), "ProxyType.shadowtls");
    }

    void engineStatusToConnectionStatus_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("format");
        QTest::newRow("empty configuration")
            << R"({"status":"Stopped","alert":"EmptyConfiguration","message":"decode config: x"})"
            << "ConnectionStatus.disconnected(connectionFailure: ConnectionFailure.invalidConfig(message: decode "
               "config: x))"
            << "CONNECTION FAILURE: ConnectionFailure.invalidConfig(message: decode config: x)";
        QTest::newRow("vpn permission, no message")
            << R"({"status":"Stopped","alert":"RequestVPNPermission","message":null})"
            << "ConnectionStatus.disconnected(connectionFailure: ConnectionFailure.missingVpnPermission(message: null))"
            << "CONNECTION FAILURE: ConnectionFailure.missingVpnPermission(message: null)";
        QTest::newRow("notification permission")
            << R"({"status":"Stopped","alert":"requestNotificationPermission","message":"m"})"
            << "ConnectionStatus.disconnected(connectionFailure: "
               "ConnectionFailure.missingNotificationPermission(message: m))"
            << "CONNECTION FAILURE: ConnectionFailure.missingNotificationPermission(message: m)";
        for (const char* alert : {"StartCommandServer", "CreateService", "StartService"}) {
            QTest::newRow(alert)
                << QString(R"({"status":"Stopped","alert":"%1","message":"port in use"})").arg(alert)
                << "ConnectionStatus.disconnected(connectionFailure: ConnectionFailure.unexpected(error: port in use, "
                   "stackTrace: null))"
                << "CONNECTION FAILURE: ConnectionFailure.unexpected(error: port in use, stackTrace: null)";
        }
        QTest::newRow("unknown alert") << R"({"status":"Stopped","alert":"Other","message":"m"})"
                                       << "ConnectionStatus.disconnected(connectionFailure: null)"
                                       << "DISCONNECTED";
        QTest::newRow("stopped") << R"({"status":"Stopped","alert":null,"message":null})"
                                 << "ConnectionStatus.disconnected(connectionFailure: null)"
                                 << "DISCONNECTED";
        QTest::newRow("starting") << R"({"status":"Starting"})"
                                  << "ConnectionStatus.connecting()"
                                  << "CONNECTING";
        QTest::newRow("started") << R"({"status":"Started"})"
                                 << "ConnectionStatus.connected()"
                                 << "CONNECTED";
        QTest::newRow("stopping") << R"({"status":"Stopping"})"
                                  << "ConnectionStatus.disconnecting()"
                                  << "DISCONNECTING";
    }
    void engineStatusToConnectionStatus()
    {
        QFETCH(QString, message);
        QFETCH(QString, status);
        QFETCH(QString, format);
        const auto engineStatus = parseSingboxStatus(message.toStdString());
        QVERIFY(engineStatus.has_value());
        const ConnectionStatus mapped = toConnectionStatus(*engineStatus);
        QCOMPARE(mapped.toString(), status);
        QCOMPARE(mapped.format(), format);
    }

    void otherConnectionFailuresPrintTheirFields()
    {
        QCOMPARE(ConnectionFailure(MissingPrivilege{}).toString(), "ConnectionFailure.missingPrivilege()");
        QCOMPARE(ConnectionFailure(InvalidConfigOption{}).toString(),
                 "ConnectionFailure.invalidConfigOption(message: null)");
        QVERIFY(ConnectionFailure(InvalidConfig{"a"}) != ConnectionFailure(InvalidConfigOption{"a"}));
    }

    void activeItemOfASelectorIsItsFirstMemberWithTheNestedSelection()
    {
        const auto groups = parseSingboxOutboundGroups(
            R"([{"tag":"select","type":"selector","selected":"auto","items":[{"tag":"auto","type":"urltest","url-test-delay":0},{"tag":"node-1","type":"vless","url-test-delay":80}]},)"
            R"({"tag":"auto","type":"urltest","selected":"node-2","items":[{"tag":"node-1","type":"vless","url-test-delay":80},{"tag":"node-2","type":"trojan","url-test-delay":40}]}])");
        QVERIFY(groups.has_value());
        const auto entities = toProxyGroups(*groups);
        QCOMPARE(entities.size(), size_t(2));
        QCOMPARE(entities[0].items[0], (ProxyItemEntity{"auto", ProxyType::urltest, 0, QString("node-2")}));
        QCOMPARE(entities[0].items[1].selectedTag, std::nullopt);
        QCOMPARE(entities[0].items[0].toString(),
                 "ProxyItemEntity(tag: auto, type: ProxyType.urltest, urlTestDelay: 0, selectedTag: node-2)");
    }

    void ipLookupReaders_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ipinfo.io") << 0 << R"({"ip":"1.2.3.4","country":"DE","timezone":"Europe/Berlin","org":"AS1 X"})"
                                   << "IpInfo(ip: 1.2.3.4, countryCode: DE, region: null, city: null, timezone: "
                                      "Europe/Berlin, asn: null, org: AS1 X)";
        QTest::newRow("ipapi.co")
            << 1 << R"({"ip":"1.2.3.4","country_code":"DE","timezone":"UTC","asn":"AS1","org":"X"})"
            << "IpInfo(ip: 1.2.3.4, countryCode: DE, region: null, city: null, timezone: UTC, asn: AS1, org: X)";
        QTest::newRow("ip.sb")
            << 2 << R"({"ip":"1.2.3.4","country_code":"DE","timezone":"UTC","asn":13335,"asn_organization":"X"})"
            << "IpInfo(ip: 1.2.3.4, countryCode: DE, region: null, city: null, timezone: UTC, asn: 13335, org: X)";
        QTest::newRow("ipwho.is")
            << 3 << R"({"ip":"1.2.3.4","country_code":"DE","connection":{"asn":13335,"org":"X"}})"
            << "IpInfo(ip: 1.2.3.4, countryCode: DE, region: null, city: null, timezone: null, asn: 13335, org: X)";
        QTest::newRow("ip.sb asn as text")
            << 2 << R"({"ip":"1.2.3.4","country_code":"DE","timezone":"UTC","asn":"13335","asn_organization":"X"})"
            << "error: invalid json";
        QTest::newRow("ipinfo.io without org") << 0 << R"({"ip":"1.2.3.4","country":"DE","timezone":"UTC"})"
                                               << "error: invalid json";
        QTest::newRow("ipwho.is connection not an object")
            << 3 << R"({"ip":"1.2.3.4","country_code":"DE","connection":[]})"
            << "error: invalid json";
    }
    void ipLookupReaders()
    {
        QFETCH(int, reader);
        QFETCH(QString, body);
        QFETCH(QString, expected);
        IpInfo (*readers[])(const json::Json&) = {&IpInfo::fromIpInfoIoJson, &IpInfo::fromIpApiCoJson,
                                                  &IpInfo::fromIpSbJson, &IpInfo::fromIpwhoIsJson};
        QString got;
        try {
            const IpInfo info = readers[reader](json::Json::parse(body.toStdString()));
            got = info.toString();
            QCOMPARE(IpInfo::fromJson(json::Reader(info.toJson())), info);
        } catch (const IpInfoFormatError& e) {
            got = QStringLiteral("error: ") + e.what();
        }
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestEngineMessages)
#include "tst_engine_messages.moc"
