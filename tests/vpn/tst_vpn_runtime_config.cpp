// The run-time engine configuration: one golden document per node kind, the node validation
// messages, the DNS servers for the DNS choices, the owner-only file and the options copy.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "app/core/vpn/vpn_runtime_config.h"
#include "tests/support/fixture.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {

const QString kSecret = QStringLiteral("Ab12Cd34Ef56Gh78");

NodePair pair(qint64 id, QString kind, QString sni = {}, qint64 port = 443, QString key = QStringLiteral("key-1"),
              QString host = QStringLiteral("127.0.0.1"), QString cipher = {})
{
    node::NodeDetail n;
    n.id = id;
    n.host = host;
    n.connPort = port;
    n.wgKey = key;
    n.sni = sni;
    n.cipher = cipher;
    n.nodeTypeClient = kind;
    return NodePair{node::ConnectionConfig{cipher, key, host, port, 0}, n};
}

QString buildError(const std::vector<NodePair>& pairs)
{
    try {
        buildRuntimeDocument(pairs, "hk-100", WindowsDnsSettings(), kSecret);
    } catch (const RuntimeConfigError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

json::Json serverByTag(const json::Json& doc, const std::string& tag)
{
    for (const auto& s : doc["dns"]["servers"])
        if (s["tag"] == tag) return s;
    return nullptr;
}

} // namespace

class TestVpnRuntimeConfig : public QObject {
    Q_OBJECT

private slots:
    void eachKindMatchesItsGoldenFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sni");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("shadowsocks") << "shadowsocks"
                                     << ""
                                     << "";
        QTest::newRow("vmess") << "vmess"
                               << "v.example.com"
                               << "";
        QTest::newRow("trojan") << "trojan"
                                << ""
                                << "";
        QTest::newRow("vless") << "vless"
                               << ""
                               << "";
    }
    void eachKindMatchesItsGoldenFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sni);
        QFETCH(QString, cipher);
        const json::Json doc = buildRuntimeDocument({pair(7, kind, sni, 8443, "credential", "127.0.0.1", cipher)},
                                                    "auto", WindowsDnsSettings(), kSecret);
        const QString file = test::fixture(QStringLiteral("runtime_%1.json").arg(kind));
        if (qEnvironmentVariableIsSet("VPN_UPDATE_GOLDEN")) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(doc.dump(2)) + "\n");
        }
        QFile in(file);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(file));
        const json::Json golden = json::Json::parse(in.readAll().toStdString());
        QCOMPARE(QString::fromStdString(doc.dump()), QString::fromStdString(golden.dump()));
    }

    // The file's bytes are the document's compact form whatever the strings hold: quotes,
    // backslashes, control characters, other scripts; with no node at all too.
    void theTextIsTheDocumentsCompactForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "n1.example.com";
        QTest::newRow("quote and backslash") << "a\"b\\c/d";
        QTest::newRow("control characters") << QString::fromUtf8("a\x01\x1f\b\f\n\r\tb\x7f");
        QTest::newRow("other scripts") << QString::fromUtf8("香港-节点 ✓");
        QTest::newRow("no node") << "";
    }
    void theTextIsTheDocumentsCompactForm()
    {
        QFETCH(QString, text);
        std::vector<NodePair> pairs;
        if (!text.isEmpty())
            pairs = {pair(1, "vmess", text, 443, text, text), pair(2, "shadowsocks", {}, 1, text, text, text)};
        const QByteArray bytes = runtimeDocumentText(pairs, text + "-p", WindowsDnsSettings(), kSecret + text);
        const json::Json doc = json::Json::parse(bytes.toStdString());
        QCOMPARE(bytes, QByteArray::fromStdString(doc.dump()));
        const std::string value = text.toStdString();
        QVERIFY(doc["experimental"]["clash_api"]["secret"] == kSecret.toStdString() + value);
        if (pairs.empty()) {
            QCOMPARE(doc["outbounds"].size(), size_t(6));
            QVERIFY(doc["dns"]["rules"][0]["domain"] == json::Json::array());
            return;
        }
        const json::Json& vmess = doc["outbounds"][6];
        QVERIFY(vmess["server"] == value && vmess["uuid"] == value && vmess["tls"]["server_name"] == value);
        QVERIFY(vmess["tag"] == value + "-p-1");
        QVERIFY(doc["outbounds"][7]["method"] == value && doc["outbounds"][7]["password"] == value);
        QVERIFY(doc["dns"]["rules"][0]["domain"] == json::Json({value, value}));
        QVERIFY(doc["outbounds"][0]["outbounds"] == json::Json({value + "-p-1", value + "-p-2"}));
    }

    void tlsFollowsTheKindAndTheServerName()
    {
        const auto vless = buildRuntimeDocument({pair(1, "vless")}, "p", WindowsDnsSettings(), kSecret)["outbounds"][6];
        QVERIFY(!vless.contains("tls"));
        const auto trojan =
            buildRuntimeDocument({pair(1, "trojan")}, "p", WindowsDnsSettings(), kSecret)["outbounds"][6];
        QVERIFY(trojan["tls"]["server_name"] == "");
        QVERIFY(trojan["tls"]["insecure"] == false);
        const auto ss = buildRuntimeDocument({pair(1, "shadowsocks", {}, 1, "k", "h", "aes-128-gcm")}, "p",
                                             WindowsDnsSettings(), kSecret)["outbounds"][6];
        QVERIFY(ss["method"] == "aes-128-gcm");
    }

    void nodeValidationMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no kind") << "" << qint64(443) << "k"
                                 << "h"
                                 << "节点 9 缺少 node_type_client";
        QTest::newRow("capital letter") << "Vless" << qint64(443) << "k"
                                        << "h"
                                        << "节点 9 node_type_client 不支持: Vless";
        QTest::newRow("group kind") << "selector" << qint64(443) << "k"
                                    << "h"
                                    << "节点 9 node_type_client 不支持: selector";
        QTest::newRow("direct") << "direct" << qint64(443) << "k"
                                << "h"
                                << "节点 9 node_type_client 不支持: direct";
        QTest::newRow("warp") << "warp" << qint64(443) << "k"
                              << "h"
                              << "节点 9 node_type_client 不支持: warp";
        QTest::newRow("socks") << "socks" << qint64(443) << "k"
                               << "h"
                               << "节点 9 暂未支持的 node_type_client: socks";
        QTest::newRow("hysteria2") << "hysteria2" << qint64(443) << "k"
                                   << "h"
                                   << "节点 9 暂未支持的 node_type_client: hysteria2";
        QTest::newRow("no host") << "vless" << qint64(443) << "k"
                                 << ""
                                 << "节点 9 缺少 host";
        QTest::newRow("port 0") << "vless" << qint64(0) << "k"
                                << "h"
                                << "节点 9 conn_port 无效: 0";
        QTest::newRow("port 65536") << "vless" << qint64(65536) << "k"
                                    << "h"
                                    << "节点 9 conn_port 无效: 65536";
        QTest::newRow("port 1") << "vless" << qint64(1) << "k"
                                << "h"
                                << "no error";
        QTest::newRow("port 65535") << "vless" << qint64(65535) << "k"
                                    << "h"
                                    << "no error";
        QTest::newRow("no key") << "trojan" << qint64(443) << ""
                                << "h"
                                << "节点 9 缺少 wg_key";
    }
    void nodeValidationMessages()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, port);
        QFETCH(QString, key);
        QFETCH(QString, host);
        QFETCH(QString, expected);
        QCOMPARE(buildError({pair(1, "vless"), pair(9, kind, {}, port, key, host)}), expected);
    }

    void hostsAndTagsFollowNodeOrder()
    {
        const auto doc = buildRuntimeDocument(
            {pair(3, "vless", {}, 443, "k", "a.example"), pair(1, "trojan", {}, 443, "k", "b.example")}, "hk-100",
            WindowsDnsSettings(), kSecret);
        QVERIFY(doc["outbounds"][0]["outbounds"] == json::Json({"hk-100-3", "hk-100-1"}));
        QVERIFY(doc["dns"]["rules"][0]["domain"] == json::Json({"a.example", "b.example"}));
        QVERIFY(doc["experimental"]["clash_api"]["secret"] == kSecret.toStdString());
    }

    void dnsServersFollowTheChoices()
    {
        const auto defaults = buildRuntimeDocument({pair(1, "vless")}, "p", WindowsDnsSettings(), kSecret);
        QVERIFY(serverByTag(defaults, "dns-local")["address"] == "local");
        QVERIFY(serverByTag(defaults, "dns-bootstrap").is_null());
        for (const auto& s : defaults["dns"]["servers"]) QVERIFY(!s.contains("address_resolver"));

        const WindowsDnsSettings named = WindowsDnsSettings()
                                             .select("tls://dns.example.com", true, true)
                                             .select("https://doh.example.com/q", false, true);
        const auto doc = buildRuntimeDocument({pair(1, "vless")}, "p", named, kSecret);
        QVERIFY(serverByTag(doc, "dns-direct")["address_resolver"] == "dns-bootstrap");
        QVERIFY(serverByTag(doc, "dns-local")["address_resolver"] == "dns-bootstrap");
        QVERIFY(serverByTag(doc, "dns-remote")["address_resolver"] == "dns-local");
        QVERIFY(serverByTag(doc, "dns-bootstrap")["address"] == "local");
    }

    void theFileIsOwnerOnlyAndReplacedWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("working/configs/tavrel_runtime.json");
        writeRuntimeConfigFile(path, "{\"a\":1}");
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        writeRuntimeConfigFile(path, "{\"b\":2}");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("{\"b\":2}"));
        QCOMPARE(QFile::permissions(path)
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        // The same bytes again: left as they are when only the owner can read them, written
        // anew (owner-only) when others could.
        const auto inode = [&path] {
            struct stat st { };
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t written = inode();
        writeRuntimeConfigFile(path, "{\"b\":2}");
        QCOMPARE(inode(), written);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther);
        writeRuntimeConfigFile(path, "{\"b\":2}");
        QVERIFY(inode() != written);
        QVERIFY(!(QFile::permissions(path) & QFileDevice::ReadOther));
        // A folder that cannot be made is a build failure with a text, not a crash.
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        QVERIFY_THROWS_EXCEPTION(RuntimeConfigError,
                                 writeRuntimeConfigFile(dir.filePath("blocker/configs/x.json"), "{}"));
    }

    void theOptionsCopyOverridesSixFields()
    {
        engine::SingboxConfigOption stored;
        stored.executeConfigAsIs = true;
        stored.enableTun = true;
        stored.setSystemProxy = true;
        stored.mixedPort = 13334;
        const WindowsDnsSettings dns = WindowsDnsSettings().select("223.5.5.5", true).select("tls://1.1.1.1", false);
        const auto copy = runtimeOptionsCopy(stored, dns);
        QCOMPARE(copy.executeConfigAsIs, false);
        QCOMPARE(copy.enableTun, false);
        QCOMPARE(copy.enableTunService, true);
        QCOMPARE(copy.setSystemProxy, false);
        QCOMPARE(copy.directDnsAddress, QStringLiteral("223.5.5.5"));
        QCOMPARE(copy.remoteDnsAddress, QStringLiteral("tls://1.1.1.1"));
        QCOMPARE(copy.mixedPort, 13334);
    }
};

QTEST_GUILESS_MAIN(TestVpnRuntimeConfig)
#include "tst_vpn_runtime_config.moc"
