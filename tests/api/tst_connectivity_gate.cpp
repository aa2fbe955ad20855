// The connectivity gate: the platform's view, the probe of the API hosts in fail-over order,
// the watchers and the single-flight re-check, with a fake plug-in and a fake clock.
#include <QNetworkInformation>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "app/core/connectivity/connectivity_gate.h"
#include "tests/fixtures/backend_fixture.h"
#include "test_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::connectivity;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(nlohmann::ordered_json)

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

    // The operating system's view: the plug-in costs its maker nothing, the backend loads on
    // its own thread, and every plug-in (one made before the load answers, one made after
    // it) gets the same answer.
    void systemPluginLoadsTheBackendOnItsOwnThread()
    {
        auto first = std::make_shared<QtConnectivityPlugin>();
        QThread* backend = QtConnectivityPlugin::backendThread();
        QVERIFY(backend && backend != QThread::currentThread() && backend->isRunning());
        const ConnectionKinds kinds = test::await(first->checkConnectivity());
        QVERIFY(!kinds.isEmpty());
        if (auto* info = QNetworkInformation::instance()) QCOMPARE(info->thread(), backend);
        auto later = std::make_shared<QtConnectivityPlugin>();
        QCOMPARE(test::await(later->checkConnectivity()), kinds);
        QCOMPARE(QtConnectivityPlugin::backendThread(), backend);
    }

    void systemKinds_data()
    {
        using R = QNetworkInformation::Reachability;
        using T = QNetworkInformation::TransportMedium;
        QTest::addColumn<int>("reachability");
        QTest::addColumn<int>("medium");
        QTest::addColumn<ConnectionKinds>("kinds");
        QTest::newRow("disconnected wifi") << int(R::Disconnected) << int(T::WiFi) << ConnectionKinds{ConnectionKind::none};
        QTest::newRow("online ethernet") << int(R::Online) << int(T::Ethernet) << ConnectionKinds{ConnectionKind::ethernet};
        QTest::newRow("local wifi") << int(R::Local) << int(T::WiFi) << ConnectionKinds{ConnectionKind::wifi};
        QTest::newRow("cellular") << int(R::Online) << int(T::Cellular) << ConnectionKinds{ConnectionKind::mobile};
        QTest::newRow("unknown medium") << int(R::Unknown) << int(T::Unknown) << ConnectionKinds{ConnectionKind::other};
    }
    void systemKinds()
    {
        QFETCH(int, reachability);
        QFETCH(int, medium);
        QFETCH(ConnectionKinds, kinds);
        QCOMPARE(QtConnectivityPlugin::kindsFor(reachability, medium), kinds);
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
        NoNetworkOverlayController overlay(r->gate);
        QVERIFY(overlay.visible());
        QSignalSpy hidden(&overlay, &NoNetworkOverlayController::visibleChanged);

        r->plugin->setKinds({ConnectionKind::wifi}); // starts the re-check
        QVERIFY(r->gate->isResolving());
        overlay.retry();
        overlay.retry();
        overlay.retry();
        r->clock.advance(ConnectivityGate::kRecheckPeriod); // a tick at the same time
        r->plugin->setKinds({ConnectionKind::ethernet});
        QVERIFY(QTest::qWaitFor([&] { return r->gate->state() == ConnectivityGateState::ok; }, 5000));
        QCOMPARE(pings(), 1);
        QVERIFY(!overlay.visible());
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(overlay.title(), QStringLiteral("需要网络权限"));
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
