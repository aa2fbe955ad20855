// The connectivity gate: the platform's view, the probe of the API hosts in fail-over order,
// the watchers and the single-flight re-check, with a fake plug-in and a fake clock.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/connectivity/connectivity_gate.h"
#include "app/core/platform/kernel_network.h"
#include "tests/fixtures/backend_fixture.h"
#include "test_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::connectivity;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

const QByteArray kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// A copy of the kernel's tables under `root`: /proc/net/route and, for each "name type
/// operstate [marker]", /sys/class/net/<name> with a "wireless" folder, or a uevent line for
/// a marker KEY=VALUE.
SystemConnectivityPlugin::Sources kernelCopy(const QTemporaryDir& root, const QByteArray& ipv4,
                                             const QStringList& interfaces)
{
    SystemConnectivityPlugin::Sources sources{root.filePath("proc/net"), root.filePath("sys/class/net"), false};
    QDir().mkpath(sources.procNet);
    if (!ipv4.isEmpty()) writeFile(sources.procNet + "/route", ipv4);
    for (const QString& line : interfaces) {
        const QStringList f = line.split(' ');
        const QString dir = sources.sysClassNet + '/' + f[0];
        writeFile(dir + "/type", f[1].toUtf8() + '\n');
        writeFile(dir + "/operstate", f[2].toUtf8() + '\n');
        const QString marker = f.value(3);
        if (marker == "wireless") QDir().mkpath(dir + "/wireless");
        writeFile(dir + "/uevent",
                  "INTERFACE=" + f[0].toUtf8() + '\n' + (marker.contains('=') ? marker.toUtf8() + '\n' : ""));
    }
    return sources;
}

} // namespace

class TestConnectivityGate : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;

    struct Rig {
        test::TestClock clock;
        std::shared_ptr<FakeConnectivityPlugin> plugin;
        std::shared_ptr<ConnectivityService> service;
        std::shared_ptr<ConnectivityGate> gate;
    };
    std::unique_ptr<Rig> rig(ConnectionKinds kinds = {ConnectionKind::wifi})
    {
        auto r = std::make_unique<Rig>();
        r->plugin = std::make_shared<FakeConnectivityPlugin>(kinds);
        r->service =
            std::make_shared<ConnectivityService>(r->plugin, m_backend.apiBaseUrls(), m_backend.transports(r->clock));
        r->gate = std::make_shared<ConnectivityGate>(r->service, r->clock);
        return r;
    }
    int pings() { return m_backend.count("/api/ping"); }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void offlineLists_data()
    {
        QTest::addColumn<ConnectionKinds>("kinds");
        QTest::addColumn<bool>("offline");
        QTest::newRow("empty") << ConnectionKinds{} << true;
        QTest::newRow("none") << ConnectionKinds{ConnectionKind::none} << true;
        QTest::newRow("none twice") << ConnectionKinds{ConnectionKind::none, ConnectionKind::none} << true;
        QTest::newRow("wifi") << ConnectionKinds{ConnectionKind::wifi} << false;
        QTest::newRow("none and vpn") << ConnectionKinds{ConnectionKind::none, ConnectionKind::vpn} << false;
    }
    void offlineLists()
    {
        QFETCH(ConnectionKinds, kinds);
        QFETCH(bool, offline);
        QCOMPARE(ConnectivityService::isOffline(kinds), offline);
    }

    // Reachable when any API host, asked in fail-over order, answers below 500.
    void probe_data()
    {
        QTest::addColumn<Json>("setup"); // control steps, each [path, body]
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("pingsSeen");
        const auto step = [](const char* path, Json body) { return Json::array({path, std::move(body)}); };
        const auto down = [&](const char* host, const char* mode) {
            return step(host, mode ? Json{{"mode", mode}} : Json::object());
        };
        QTest::newRow("first host answers") << Json::array() << true << 1;
        QTest::newRow("404 counts as reachable")
            << Json::array({step("/control/fail-next", {{"path", "/api/ping"}, {"status", 404}})}) << true << 1;
        QTest::newRow("first down, second answers")
            << Json::array({down("/control/host/0/down", nullptr)}) << true << 1;
        QTest::newRow("first 503, second answers") << Json::array({down("/control/host/0/down", "503")}) << true << 2;
        QTest::newRow("all 503") << Json::array({down("/control/host/0/down", "503"),
                                                 down("/control/host/1/down", "503"),
                                                 down("/control/host/2/down", "503")})
                                 << false << 3;
        QTest::newRow("all down") << Json::array({down("/control/host/0/down", nullptr),
                                                  down("/control/host/1/down", nullptr),
                                                  down("/control/host/2/down", nullptr)})
                                  << false << 0;
    }
    void probe()
    {
        QFETCH(Json, setup);
        QFETCH(bool, reachable);
        QFETCH(int, pingsSeen);
        for (const auto& step : setup) m_backend.control(QString::fromStdString(step[0].get<std::string>()), step[1]);
        auto r = rig();
        QCOMPARE(test::await(r->service->probe(), 10000), reachable);
        QCOMPARE(pings(), pingsSeen);
        // The probe is bare: no identity, no signature.
        for (const auto& entry : m_backend.log()) QVERIFY(!entry["headers"].contains("X-App-Sg"));
    }

    // A ping that an API host answered moments ago (the host check of start-up) answers the
    // probe without a request; an older one does not, and neither does one never noted.
    void aFreshPingAnswersTheProbe()
    {
        for (int i = 0; i < 3; ++i) m_backend.hostDown(i, "503");
        test::TestClock clock;
        auto record = std::make_shared<api::PingRecord>(clock);
        auto plugin = std::make_shared<FakeConnectivityPlugin>(ConnectionKinds{ConnectionKind::wifi});
        ConnectivityService service(plugin, m_backend.apiBaseUrls(), m_backend.transports(clock), record);

        QVERIFY(!test::await(service.probe(), 10000));
        QCOMPARE(pings(), 3);
        record->noteAnswer();
        clock.advance(kFreshPing);
        QVERIFY(test::await(service.isReachable(), 10000));
        QCOMPARE(pings(), 3);
        clock.advance(Millis(1));
        QVERIFY(!test::await(service.probe(), 10000));
        QCOMPARE(pings(), 6);
        // The operating system's view still comes first.
        record->noteAnswer();
        plugin->setKinds({ConnectionKind::none});
        QVERIFY(!test::await(service.isReachable(), 10000));
    }

    void aSilentHostFailsAfterThreeSeconds()
    {
        m_backend.failNext({{"path", "/api/ping"}, {"status", 0}, {"delayMs", 60000}, {"times", 3}});
        auto r = rig();
        std::optional<bool> out;
        auto run = [](QCoro::Task<bool> t, std::optional<bool>& o) -> QCoro::Task<> { o = co_await std::move(t); };
        auto running = run(r->service->probe(), out);
        for (int host = 1; host <= 3; ++host) {
            QVERIFY(m_backend.waitForCount("/api/ping", host));
            QTest::qWait(50);
            QVERIFY(!out);
            r->clock.advance(kProbeLimit);
        }
        QVERIFY(QTest::qWaitFor([&] { return out.has_value(); }, 3000));
        QCOMPARE(*out, false);
    }

    // The kernel's route tables: what counts as a usable default route, and what no table
    // text can make the reader do (take a path for a name, crash).
    void kernelDefaultRoutes_data()
    {
        QTest::addColumn<QByteArray>("ipv4");
        QTest::addColumn<QByteArray>("ipv6");
        QTest::addColumn<QStringList>("names"); // name/prefix
        QTest::newRow("default and a subnet") << (kRouteHeader
                                                  + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                                                    "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n")
                                              << QByteArray() << QStringList{"eth0/0"};
        QTest::newRow("split default of a VPN beside the default")
            << (kRouteHeader
                + "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
                  "tun0\t00000080\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
                  "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n")
            << QByteArray() << QStringList{"tun0/1", "tun0/1", "wlan0/0"};
        QTest::newRow("down, rejecting, loopback and malformed routes")
            << (kRouteHeader
                + "eth0\t00000000\t0100A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth1\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "../../etc\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "averyveryverylongname\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth2\t0000000G\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "eth3\t00000000\t00000000\t0001\t0\t0\t0\t000000C0\t0\t0\t0\n"
                  "eth4\t00000000\t00000000\t0001\t0\t0\n")
            << QByteArray() << QStringList{};
        QTest::newRow("IPv6 default, unreachable default on lo")
            << QByteArray()
            << QByteArray("fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
                          "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
                          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "fd000000000000000000000000000001 00000400 00000009 00000000 00000003     wwan0\n"
                          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n")
            << QStringList{"wwan0/0"};
        QTest::newRow("header only") << kRouteHeader << QByteArray() << QStringList{};
        QTest::newRow("binary") << QByteArray("\0\xff\t\n\t\t\t\t\t\t\t\n", 12) << QByteArray("\n \n") << QStringList{};
    }
    void kernelDefaultRoutes()
    {
        QFETCH(QByteArray, ipv4);
        QFETCH(QByteArray, ipv6);
        QFETCH(QStringList, names);
        QStringList got;
        for (const auto& route : platform::defaultRoutes(ipv4, ipv6))
            got << route.interfaceName + QLatin1Char('/') + QString::number(route.prefixLength);
        QCOMPARE(got, names);
    }

    // The system plug-in on a copy of the kernel's tables: the kinds of the interfaces that
    // carry a usable default route; none without one; other where nothing can be read.
    void systemKinds_data()
    {
        QTest::addColumn<QByteArray>("ipv4");
        QTest::addColumn<QStringList>("interfaces"); // "name type operstate [marker]"
        QTest::addColumn<ConnectionKinds>("kinds");
        const QByteArray wlan = kRouteHeader + "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
        const QByteArray eth = kRouteHeader + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        const QByteArray vpn = kRouteHeader + "wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n"
            + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        QTest::newRow("ethernet") << eth << QStringList{"eth0 1 up"} << ConnectionKinds{ConnectionKind::ethernet};
        QTest::newRow("wifi") << wlan << QStringList{"wlan0 1 up wireless"} << ConnectionKinds{ConnectionKind::wifi};
        QTest::newRow("VPN over ethernet") << vpn << QStringList{"wg0 65534 unknown DEVTYPE=wireguard", "eth0 1 up"}
                                           << ConnectionKinds{ConnectionKind::vpn, ConnectionKind::ethernet};
        QTest::newRow("modem") << eth << QStringList{"eth0 1 up DEVTYPE=wwan"}
                               << ConnectionKinds{ConnectionKind::mobile};
        QTest::newRow("Bluetooth network")
            << eth << QStringList{"eth0 1 up DEVTYPE=bluetooth"} << ConnectionKinds{ConnectionKind::bluetooth};
        QTest::newRow("unknown link type")
            << eth << QStringList{"eth0 32 up"} << ConnectionKinds{ConnectionKind::other};
        QTest::newRow("cable pulled, route left")
            << eth << QStringList{"eth0 1 down"} << ConnectionKinds{ConnectionKind::none};
        QTest::newRow("no default route")
            << kRouteHeader << QStringList{"eth0 1 up"} << ConnectionKinds{ConnectionKind::none};
        QTest::newRow("tables unreadable") << QByteArray() << QStringList{} << ConnectionKinds{ConnectionKind::other};
    }
    void systemKinds()
    {
        QFETCH(QByteArray, ipv4);
        QFETCH(QStringList, interfaces);
        QFETCH(ConnectionKinds, kinds);
        QTemporaryDir root;
        const auto sources = kernelCopy(root, ipv4, interfaces);
        SystemConnectivityPlugin plugin(sources);
        QCOMPARE(plugin.read(), kinds);
        QCOMPARE(test::await(plugin.checkConnectivity()), kinds);
    }

    // A change in the tables is reported once; reading them again unchanged reports nothing.
    void systemPluginReportsChanges()
    {
        QTemporaryDir root;
        const QByteArray eth = kRouteHeader + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
        const auto sources = kernelCopy(root, eth, {"eth0 1 up"});
        SystemConnectivityPlugin plugin(sources);
        QSignalSpy changes(&plugin, &ConnectivityPlugin::connectivityChanged);
        plugin.refresh();
        QCOMPARE(changes.count(), 0);
        writeFile(sources.sysClassNet + "/eth0/operstate", "down\n");
        plugin.refresh();
        plugin.refresh();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).value<ConnectionKinds>(), ConnectionKinds{ConnectionKind::none});
        QCOMPARE(test::await(plugin.checkConnectivity()), ConnectionKinds{ConnectionKind::none});
    }

    // On this machine: the real tables read, and the kernel's events followed.
    void systemPluginOnThisMachine()
    {
        SystemConnectivityPlugin plugin;
        QVERIFY(!test::await(plugin.checkConnectivity()).isEmpty());
        QVERIFY(plugin.followsKernelEvents());
    }

    void reachableGoesStraightToOk()
    {
        auto r = rig();
        QCOMPARE(r->gate->state(), ConnectivityGateState::checking);
        test::await(r->gate->ensure());
        QCOMPARE(r->gate->state(), ConnectivityGateState::ok);
        QVERIFY(!r->gate->hasTimer() && !r->gate->hasSubscription());
    }

    // No connection: blocked without a request; a cable plugged in re-checks at once.
    void offlineBlocksAndAChangeResolves()
    {
        auto r = rig({ConnectionKind::none});
        test::await(r->gate->ensure());
        QCOMPARE(r->gate->state(), ConnectivityGateState::blocked);
        QCOMPARE(pings(), 0);
        QVERIFY(r->gate->hasTimer() && r->gate->hasSubscription());

        r->plugin->setKinds({ConnectionKind::ethernet});
        QVERIFY(QTest::qWaitFor([&] { return r->gate->state() == ConnectivityGateState::ok; }, 5000));
        QCOMPARE(pings(), 1);
        QVERIFY(!r->gate->hasTimer() && !r->gate->hasSubscription());
        // A start-up gate, not a monitor: nothing more happens.
        r->plugin->setKinds({ConnectionKind::none});
        r->clock.advance(Millis(9000));
        QTest::qWait(50);
        QCOMPARE(r->gate->state(), ConnectivityGateState::ok);
        QCOMPARE(pings(), 1);
    }

    // While the hosts answer 503 the gate re-checks every 3 s until they recover.
    void timerRechecksUntilTheHostRecovers()
    {
        for (int host = 0; host < 3; ++host) m_backend.hostDown(host, "503");
        auto r = rig();
        test::await(r->gate->ensure());
        QCOMPARE(r->gate->state(), ConnectivityGateState::blocked);
        QCOMPARE(pings(), 3);

        r->clock.advance(Millis(2999));
        QTest::qWait(50);
        QCOMPARE(pings(), 3);
        r->clock.advance(Millis(1));
        QTest::qWaitFor([&] { return !r->gate->isResolving() && pings() == 6; }, 5000);
        QCOMPARE(pings(), 6);
        QVERIFY(!r->gate->isResolving());
        QCOMPARE(r->gate->state(), ConnectivityGateState::blocked);

        m_backend.control(QStringLiteral("/control/host/1/up"));
        r->clock.advance(Millis(3000));
        QVERIFY(QTest::qWaitFor([&] { return r->gate->state() == ConnectivityGateState::ok; }, 5000));
        QVERIFY(!r->gate->hasTimer());
        const int seen = pings();
        r->clock.advance(Millis(9000));
        QTest::qWait(50);
        QCOMPARE(pings(), seen);
    }

    // One re-check at a time: presses, change events and ticks while one runs are dropped.
    void recheckIsSingleFlight()
    {
        auto r = rig({ConnectionKind::none});
        test::await(r->gate->ensure());
        m_backend.failNext({{"path", "/api/ping"}, {"status", 0}, {"delayMs", 800}});
        QCOMPARE(r->gate->state(), ConnectivityGateState::blocked);
        QSignalSpy changed(r->gate.get(), &di::NotifierBase::changed);

        r->plugin->setKinds({ConnectionKind::wifi}); // starts the re-check
        QVERIFY(r->gate->isResolving());
        r->gate->retry();
        r->gate->retry();
        r->gate->retry();
        r->clock.advance(ConnectivityGate::kRecheckPeriod); // a tick at the same time
        r->plugin->setKinds({ConnectionKind::ethernet});
        QVERIFY(QTest::qWaitFor([&] { return r->gate->state() == ConnectivityGateState::ok; }, 5000));
        QCOMPARE(pings(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void platformErrorsReachTheCallerAndClearTheFlag()
    {
        auto r = rig();
        r->plugin->setFailing(true);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(r->gate->ensure()));
        QCOMPARE(r->gate->state(), ConnectivityGateState::checking);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(r->gate->tryResolve()));
        QVERIFY(!r->gate->isResolving());
        // From a watcher or the retry button the error is logged, not raised.
        test::LogCapture log;
        test::await(r->gate->retry());
        QCOMPARE(log.messages("app").filter("[Connectivity] re-check failed: ").size(), 1);
        QVERIFY(!r->gate->isResolving());
    }

    void disposingStopsTheWatchers()
    {
        auto r = rig({ConnectionKind::none});
        test::await(r->gate->ensure());
        QVERIFY(r->gate->hasTimer());
        const int checks = r->plugin->checks();
        r->gate.reset();
        r->clock.advance(Millis(9000));
        r->plugin->setKinds({ConnectionKind::wifi});
        QTest::qWait(50);
        QCOMPARE(r->plugin->checks(), checks);
    }
};

QTEST_GUILESS_MAIN(TestConnectivityGate)
#include "tst_connectivity_gate.moc"
