#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/vpn/desktop_tun_dns.h"
#include "app/core/vpn/desktop_tun_macos.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/desktop_tun_route_guard.h"
#include "app/core/vpn/desktop_tun_route_policy.h"
#include "tests/support/await.h"
#include "tests/support/fixture.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {

QStringList texts(const QList<DesktopTunRouteConflict>& conflicts)
{
    QStringList out;
    for (const auto& c : conflicts) out << c.toString();
    return out;
}

void put32(QByteArray& bytes, int at, quint32 value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(bigEndian ? (value >> (24 - 8 * i)) & 0xFF : (value >> (8 * i)) & 0xFF);
}
void put64(QByteArray& bytes, int at, quint64 value, bool bigEndian)
{
    put32(bytes, at, quint32(bigEndian ? value >> 32 : value), bigEndian);
    put32(bytes, at + 4, quint32(bigEndian ? value : value >> 32), bigEndian);
}

constexpr quint32 kX86_64 = 0x1000007, kArm64 = 0x100000C;

struct Slice {
    quint32 cpu;
    quint64 offset;
    quint64 size;
};

// A universal header: magic, count, then one record per slice.
QByteArray fat(const QList<Slice>& slices, bool wide = false, bool bigEndian = true)
{
    QByteArray bytes(8 + slices.size() * (wide ? 32 : 20), '\0');
    put32(bytes, 0, wide ? 0xCAFEBABF : 0xCAFEBABE, bigEndian);
    put32(bytes, 4, quint32(slices.size()), bigEndian);
    for (int i = 0; i < slices.size(); ++i) {
        const int base = 8 + i * (wide ? 32 : 20);
        put32(bytes, base, slices[i].cpu, bigEndian);
        if (wide) {
            put64(bytes, base + 8, slices[i].offset, bigEndian);
            put64(bytes, base + 16, slices[i].size, bigEndian);
        } else {
            put32(bytes, base + 8, quint32(slices[i].offset), bigEndian);
            put32(bytes, base + 12, quint32(slices[i].size), bigEndian);
        }
    }
    return bytes;
}

QByteArray thin64(quint32 cpu, quint32 loadCommands)
{
    QByteArray bytes(32, '\0');
    put32(bytes, 0, 0xFEEDFACF, false);
    put32(bytes, 4, cpu, false);
    put32(bytes, 20, loadCommands, false);
    return bytes;
}

} // namespace

class TestDesktopTunRules : public QObject {
    Q_OBJECT
private slots:
    void windowsRouteConflicts()
    {
        QVERIFY(findDesktopTunRouteConflicts(test::fixtureText("route-print-plain.txt")).isEmpty());
        QCOMPARE(texts(findDesktopTunRouteConflicts(test::fixtureText("route-print-split-default.txt"))),
                 (QStringList{"0.0.0.0/1 via 10.8.0.1 on 10.8.0.2", "128.0.0.0/1 via 10.8.0.1 on 10.8.0.2"}));
        QCOMPARE(texts(findDesktopTunRouteConflicts("  0.0.0.0   128.0.0.0   On-link   10.8.0.2   5\r\n")),
                 QStringList{"0.0.0.0/1 via On-link on 10.8.0.2"});
        // Persistent routes have four columns and are not active rows.
        QVERIFY(findDesktopTunRouteConflicts("Persistent Routes:\n  0.0.0.0  128.0.0.0  10.8.0.1  1\n").isEmpty());
        QVERIFY(findDesktopTunRouteConflicts("").isEmpty());
        QVERIFY(findDesktopTunRouteConflicts("  0.0.0.0   0.0.0.0   192.168.1.1   192.168.1.100   25\n").isEmpty());
    }

    void linuxAndMacosRouteConflicts()
    {
        const QString procRoute =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
            "tun0\t00000080\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
            "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
        QCOMPARE(texts(findDesktopTunRouteConflicts(procRoute, DesktopTunPlatform::linuxDesktop)),
                 (QStringList{"0.0.0.0/1 via 10.8.0.1 on tun0", "128.0.0.0/1 via 10.8.0.1 on tun0"}));
        QVERIFY(
            findDesktopTunRouteConflicts(procRoute.section('\n', 0, 1), DesktopTunPlatform::linuxDesktop).isEmpty());

        const QString netstat = "Destination        Gateway            Flags        Netif Expire\n"
                                "default            192.168.1.1        UGScg          en0\n"
                                "0/1                10.8.0.1           UGSc         utun3\n"
                                "128.0/1            10.8.0.1           UGSc         utun3\n";
        QCOMPARE(texts(findDesktopTunRouteConflicts(netstat, DesktopTunPlatform::macos)),
                 (QStringList{"0.0.0.0/1 via 10.8.0.1 on utun3", "128.0.0.0/1 via 10.8.0.1 on utun3"}));
    }

    void apiBypassList()
    {
        const QStringList api{"api.example-a.com", "api.example-b.net", "api.example-c.org", "test.example-a.com"};
        const QStringList hosts = desktopTunApiBypassHosts(api);
        QCOMPARE(hosts.size(), 14);
        QVERIFY(std::is_sorted(hosts.begin(), hosts.end()));
        const QString domains = desktopTunApiBypassDomains(hosts);
        QCOMPARE(domains.split(',').size(), 14);
        QVERIFY(domains.startsWith("full:" + hosts.first() + ",full:"));
        QVERIFY(!domains.contains(' '));
        // A host the application already names is listed once.
        QCOMPARE(desktopTunApiBypassHosts({kDesktopTunFixedBypassHosts.first(), "a.example"}).size(), 11);
        QCOMPARE(desktopTunApiBypassDomains({"a.example", "b.example"}),
                 QStringLiteral("full:a.example,full:b.example"));
    }

    void dnsEntries_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("mobileBootstrap");
        QTest::addColumn<QString>("locals");
        QTest::addColumn<QString>("direct");
        QTest::addColumn<QString>("remoteEntry");
        QTest::newRow("defaults") << "8.8.4.4"
                                  << "udp://8.8.4.4" << true
                                  << R"([{"tag":"dns-local","address":"local","detour":"direct"}])"
                                  << R"({"tag":"dns-direct","address":"8.8.4.4","detour":"direct"})"
                                  << R"({"tag":"dns-remote","address":"udp://8.8.4.4","detour":"select"})";
        QTest::newRow("literal local, tls remote")
            << "1.1.1.1"
            << "tls://1.1.1.1" << false << R"([{"tag":"dns-local","address":"1.1.1.1","detour":"direct"}])"
            << R"({"tag":"dns-direct","address":"1.1.1.1","detour":"direct"})"
            << R"({"tag":"dns-remote","address":"tls://1.1.1.1","detour":"select"})";
        QTest::newRow("named local with mobile bootstrap")
            << "tls://dns.example"
            << "https://dns.example/dns-query" << true
            << R"([{"tag":"dns-local","address":"local","detour":"direct"},{"tag":"dns-bootstrap","address":"local","detour":"direct"}])"
            << R"({"tag":"dns-direct","address":"tls://dns.example","address_resolver":"dns-bootstrap","detour":"direct"})"
            << R"({"tag":"dns-remote","address":"https://dns.example/dns-query","address_resolver":"dns-local","detour":"select"})";
        QTest::newRow("named local")
            << "https://dns.example/q"
            << "udp://[2606:4700::1111]" << false
            << R"([{"tag":"dns-local","address":"https://dns.example/q","address_resolver":"dns-bootstrap","detour":"direct"},{"tag":"dns-bootstrap","address":"local","detour":"direct"}])"
            << R"({"tag":"dns-direct","address":"https://dns.example/q","address_resolver":"dns-bootstrap","detour":"direct"})"
            << R"({"tag":"dns-remote","address":"udp://[2606:4700::1111]","detour":"select"})";
        QTest::newRow("system resolver") << "local"
                                         << "tls://8.8.8.8" << false
                                         << R"([{"tag":"dns-local","address":"local","detour":"direct"}])"
                                         << R"({"tag":"dns-direct","address":"local","detour":"direct"})"
                                         << R"({"tag":"dns-remote","address":"tls://8.8.8.8","detour":"select"})";
    }
    void dnsEntries()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(bool, mobileBootstrap);
        QFETCH(QString, locals);
        QFETCH(QString, direct);
        QFETCH(QString, remoteEntry);
        const DesktopTunDnsChoice choice{local, remote, mobileBootstrap};
        QCOMPARE(QString::fromStdString(json::Json(localDnsServersForRuntime(choice)).dump()), locals);
        QCOMPARE(QString::fromStdString(directDnsServerForRuntime(choice).dump()), direct);
        QCOMPARE(QString::fromStdString(remoteDnsServerForRuntime(choice).dump()), remoteEntry);
    }

    void machO_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("architectures");
        const QList<Slice> universal{{kX86_64, 4096, 8192}, {kArm64, 16384, 8192}};
        QTest::newRow("universal") << fat(universal) << qint64(24576) << "ready" << QStringList{"x86_64", "arm64"};
        QTest::newRow("universal, 64-bit records, little-endian")
            << fat(universal, true, false) << qint64(24576) << "ready" << QStringList{"x86_64", "arm64"};
        QTest::newRow("thin x86_64") << thin64(kX86_64, 100) << qint64(4096) << "incompatible" << QStringList{"x86_64"};
        QTest::newRow("other cpu, repeated")
            << fat({{0xC, 4096, 64}, {0xC, 8192, 64}}) << qint64(9000) << "incompatible" << QStringList{"cpu-c"};
        QTest::newRow("overlapping slices")
            << fat({{kX86_64, 4096, 8192}, {kArm64, 8192, 8192}}) << qint64(24576) << "invalidFormat" << QStringList{};
        QTest::newRow("slice inside the header")
            << fat({{kX86_64, 16, 64}}) << qint64(4096) << "invalidFormat" << QStringList{};
        QTest::newRow("slice smaller than 32")
            << fat({{kX86_64, 4096, 31}}) << qint64(8192) << "invalidFormat" << QStringList{};
        QTest::newRow("slice past the end")
            << fat({{kX86_64, 4096, 8192}}) << qint64(8192) << "invalidFormat" << QStringList{};
        QTest::newRow("top bit in a 64-bit offset")
            << fat({{kX86_64, quint64(1) << 63, 64}}, true) << qint64(8192) << "invalidFormat" << QStringList{};
        QTest::newRow("no slices") << fat({}) << qint64(4096) << "invalidFormat" << QStringList{};
        QTest::newRow("load commands past the end")
            << thin64(kArm64, 5000) << qint64(4096) << "invalidFormat" << QStringList{};
        QTest::newRow("file shorter than the bytes")
            << thin64(kArm64, 0) << qint64(16) << "invalidFormat" << QStringList{};
        QTest::newRow("seven bytes") << QByteArray("\xCF\xFA\xED\xFE\x07\x00\x00", 7) << qint64(7) << "invalidFormat"
                                     << QStringList{};
        QTest::newRow("an ELF file") << QByteArray("\x7f"
                                                   "ELF\x02\x01\x01\x00",
                                                   8)
                                     << qint64(4096) << "invalidFormat" << QStringList{};
    }
    void machO()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, length);
        QFETCH(QString, status);
        QFETCH(QStringList, architectures);
        const MacosHelperInspection inspection = inspectMacosMachO(bytes, length);
        QCOMPARE(macosHelperStatusName(inspection.status), status);
        QCOMPARE(inspection.architectures, architectures);
    }

    void machOFiles()
    {
        QTemporaryDir dir;
        const auto missing = inspectMacosHelperFile(dir.filePath("TavrelCli"));
        QCOMPARE(missing.status, MacosHelperStatus::missing);
        QCOMPARE(missing.osError, std::optional(2));
        QFile file(dir.filePath("TavrelCli"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray image = fat({{kX86_64, 4096, 8192}, {kArm64, 16384, 8192}});
        image.resize(24576);
        file.write(image);
        file.close();
        QCOMPARE(inspectMacosHelperFile(file.fileName()).status, MacosHelperStatus::ready);
    }

    void macosCommandBuilding()
    {
        QCOMPARE(_shellQuote("it's"), QStringLiteral("'it'\"'\"'s'"));
        QCOMPARE(_appleScriptString("a\\b \"c\""), QStringLiteral("\"a\\\\b \\\"c\\\"\""));
        QCOMPARE(buildMacosHelperLaunchCommand("/Applications/Tavrel.app/Contents/MacOS/TavrelCli",
                                               "/Users/o'neil/Library/Tavrel",
                                               "/Users/o'neil/Library/Tavrel/tunnel-auth-token"),
                 QStringLiteral("cd '/Users/o'\"'\"'neil/Library/Tavrel' && /bin/chmod +x "
                                "'/Applications/Tavrel.app/Contents/MacOS/TavrelCli' && "
                                "'/Applications/Tavrel.app/Contents/MacOS/TavrelCli' -D "
                                "'/Users/o'\"'\"'neil/Library/Tavrel' tunnel install "
                                "--auth-token-file '/Users/o'\"'\"'neil/Library/Tavrel/tunnel-auth-token'"));
        QVERIFY(isMacosApplicationInstallPath("/Applications/Tavrel.app/Contents/MacOS"));
        QVERIFY(isMacosApplicationInstallPath("\\Applications\\Tavrel.app\\Contents\\MacOS"));
        QVERIFY(!isMacosApplicationInstallPath("/Users/a/Downloads/Tavrel.app/Contents/MacOS"));
        QVERIFY(!isMacosApplicationInstallPath("/Applications/Tavrel"));
        QVERIFY(isExpectedMacosHelperProcessCommand("/Applications/Tavrel.app/Contents/MacOS/TavrelCli"));
        QVERIFY(isExpectedMacosHelperProcessCommand("TavrelCli"));
        QVERIFY(!isExpectedMacosHelperProcessCommand("/usr/local/bin/TavrelCli2"));
    }

    void macosNetstat()
    {
        const QString header = "Active Internet connections (including servers)\n"
                               "Proto Recv-Q Send-Q  Local Address          Foreign Address        (state)      rhiwat "
                               " shiwat process:pid\n";
        const QString listener = "tcp4       0      0  127.0.0.1.18020        *.*                    LISTEN       "
                                 "131072  131072 TavrelCli:5124\n";
        QCOMPARE(_parseMacosNetstatListenerPids(header + listener, 18020), std::optional(QSet<qint64>{5124}));
        QCOMPARE(_parseMacosNetstatListenerPids(header + listener, 8020), std::optional(QSet<qint64>{}));
        QCOMPARE(_parseMacosNetstatListenerPids(header + "tcp4 0 0 127.0.0.1.18020 *.*\n", 18020), std::nullopt);
        QCOMPARE(_parseMacosNetstatListenerPids(header + "tcp4 0 0 127.0.0.1.18020 *.* LISTEN 1 1 nopid\n", 18020),
                 std::nullopt);
        QCOMPARE(_parseMacosNetstatListenerPids(header + "tcp6 0 0 ::1:18020 *.* LISTEN 1 1 a:0\n", 18020),
                 std::nullopt);
    }

    // The macOS operations run through the same runner; only their outputs differ.
    void macosPortOwnerAndLaunchChecks()
    {
        test::LogCapture logs;
        QTemporaryDir dir;
        QMap<QString, DesktopTunProcessResult> outputs;
        DesktopTunAdapterEnvironment environment;
        environment.executableDirectory = dir.filePath("Tavrel.app/Contents/MacOS");
        environment.processRunner = [&outputs](QString program, QStringList arguments,
                                               Millis) -> QCoro::Task<DesktopTunProcessResult> {
            if (arguments.contains("uid=")) program += " uid";
            co_return outputs.value(program);
        };
        auto adapter =
            std::make_shared<DesktopTunPlatformAdapter>(dir.filePath("work"), DesktopTunPlatform::macos, environment);
        const QString netstat = "tcp4 0 0 127.0.0.1.18020 *.* LISTEN 131072 131072 TavrelCli:5124\n";
        outputs["/usr/sbin/netstat"] = {DesktopTunProcessCompletion::exited, 0, netstat, {}, false};
        outputs["/bin/ps"] = {DesktopTunProcessCompletion::exited, 0, adapter->helperPath() + "\n", {}, false};
        outputs["/bin/ps uid"] = {DesktopTunProcessCompletion::exited, 0, "    0\n", {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::helper);
        QVERIFY(logs.messages("app").contains("[DesktopTun] owner probe pid=5124 helper=true"));
        // The helper's file run by an ordinary user is not the helper.
        outputs["/bin/ps uid"] = {DesktopTunProcessCompletion::exited, 0, "  501\n", {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::other);
        QVERIFY(logs.messages("app").contains("[DesktopTun] owner probe pid=5124 runs without the helper's rights"));
        outputs["/bin/ps uid"] = {DesktopTunProcessCompletion::exited, 1, "", {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        outputs["/bin/ps uid"] = {DesktopTunProcessCompletion::exited, 0, "    0\n", {}, false};
        outputs["/bin/ps"] = {DesktopTunProcessCompletion::exited, 0, "/tmp/TavrelCli\n", {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::other);
        outputs["/bin/ps"] = {DesktopTunProcessCompletion::exited, 0, "\n", {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        QVERIFY(logs.messages("app").contains(
            "[DesktopTun] owner probe inconclusive: ps identity missing or malformed pid=5124"));

        // The helper must exist, then sit in /Applications, before any approval is asked.
        using S = DesktopTunHelperLaunchStatus;
        QCOMPARE(
            test::await(adapter->launchHelper()),
            (DesktopTunHelperLaunchResult{S::missing, "macOS TUN 提权组件缺失，请重新安装应用后重试", std::nullopt}));
        QDir().mkpath(environment.executableDirectory);
        QFile helper(adapter->helperPath());
        QVERIFY(helper.open(QIODevice::WriteOnly));
        helper.close();
        QCOMPARE(test::await(adapter->launchHelper()),
                 (DesktopTunHelperLaunchResult{S::failed, "请先将Tavrel安装到“应用程序”文件夹后再开启 TUN 模式",
                                               std::nullopt}));
        QVERIFY(!logs.messages("app").contains("[DesktopTun] requesting macOS administrator approval"));

        QCOMPARE(
            test::await(adapter->inspectHelper()),
            (DesktopTunHelperInspection{DesktopTunHelperInspectionStatus::incompatible,
                                        "desktopTun.helperInvalidFormat", DesktopTunFinding::helperInvalidFormat}));
        QVERIFY(logs.messages("app").contains(
            "[DesktopTun] Mach-O inspection: status=invalidFormat architectures= osError=none"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopTunRules)
#include "tst_desktop_tun_rules.moc"
