// The VPN connection state machine over a fake engine and a TUN service with scripted
// operations: the road to connected, every failure of an attempt, the reports and stored
// facts, disconnect and switch, and the error-text mapping.
#include <QDir>
#include <QTest>

#include "app/core/bootstrap/data_folder_state.h"
#include "app/core/api/signed_in_session.h"
#include "app/core/session/auth_service.h"
#include "app/core/session/sign_out.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::vpn;
using State = VpnConnectionState;

namespace {

struct Harness : test::FakeVpn {
    test::LogCapture logCapture;
    QList<bool> transports;
    QStringList states;
    std::unique_ptr<di::Container> c;
    di::Subscription keep;

    explicit Harness(std::function<void(Harness&)> before = {})
    {
        nodes->nodes = std::vector<node::NodeDetail>{test::sampleNode(101), test::sampleNode(102, "trojan")};
        c = std::make_unique<di::Container>(overrides([this](bool local) { transports << local; }));
        test::await(c->future(engine::appDirectoriesProvider));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
        if (before) before(*this);
        keep = c->listen(vpnConnectionNotifierProvider, [this](const State& s) { states << name(s); });
        settle();
    }

    static QString name(const State& s) { return s.toString().section('(', 0, 0).section('.', 1); }
    std::shared_ptr<VpnConnectionNotifier> vpn() { return c->notifier(vpnConnectionNotifierProvider); }
    State state() { return c->read(vpnConnectionNotifierProvider); }
    void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void selectLine(QString lineId = QStringLiteral("hk-100"))
    {
        test::await(c->read(vpnPersistenceServiceProvider)->saveSelectedServer("香港", "HK", lineId));
        c->invalidate(vpnPersistenceServiceProvider);
    }
    void connectAndSettle()
    {
        test::await(vpn()->connect());
        settle();
    }
    QString runtimeFile() const { return dir.filePath("configs/tavrel_runtime.json"); }
};

QString errorOf(const State& s)
{
    // A desktop TUN failure is a kind of its own, told apart from any text that reads like it.
    if (const auto* e = s.as<State::Error>())
        return e->failure.desktopTun() ? "tun:" + desktopTunUserErrorName(*e->failure.desktopTun()) : e->message();
    if (const auto* p = s.as<State::PermissionError>())
        return QStringLiteral("permission %1 %2").arg(p->code).arg(p->message);
    return s.toString();
}

/// One connection attempt that ends in an error: how the harness is prepared before it, whether
/// it is an automatic one, the error it ends in and what else must hold right after it.
struct FailingAttempt {
    const char* name = "";
    std::function<void(Harness&)> prepare;
    bool automatic = false;
    QString expected;
    std::function<void(Harness&)> alsoHolds = {};
};

} // namespace

Q_DECLARE_METATYPE(FailingAttempt)

class TestVpnConnection : public QObject {
    Q_OBJECT

private slots:
    void errorTextsAreMapped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("route add exists") << "netlink: route add 0.0.0.0/1: file exists"
                                          << "检测到其他 VPN/代理正在占用 TUN 路由，请先关闭后重试";
        QTest::newRow("not stopped") << "instance not stopped"
                                     << "连接服务正在启动或未完全停止，请稍后重试";
        QTest::newRow("missing privilege") << "ConnectionFailure.missingPrivilege()"
                                           << "macOS TUN 模式需要管理员权限，请完成授权后重试";
        QTest::newRow("denied") << "Access DENIED"
                                << "VPN 授权被拒绝，请在系统设置中允许后重试";
        QTest::newRow("route only") << "cannot set route"
                                    << "系统网络权限不足，请按提示授权后重试";
        QTest::newRow("tun") << "open tun: no device"
                             << "系统网络权限不足，请按提示授权后重试";
        QTest::newRow("sqlite") << "SQLite busy"
                                << "本地连接状态异常，请重新连接；如仍失败，请重启应用";
        QTest::newRow("address in use") << "listen: Address Already In Use"
                                        << "本地代理端口被占用，请稍后重试或重启应用";
        QTest::newRow("port in use") << "port 13334 is in use"
                                     << "本地代理端口被占用，请稍后重试或重启应用";
        QTest::newRow("empty") << ""
                               << "连接失败，请重试";
        QTest::newRow("other") << "boom"
                               << "连接失败，请重试";
    }
    void errorTextsAreMapped()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(VpnConnectionFailure(failure::engineFailureOf(text)).message(), expected);
    }

    void statesHaveTheirTextsAndLabels()
    {
        QCOMPARE(State(State::Initial{}).toString(), QStringLiteral("VpnConnectionState.initial()"));
        QCOMPARE(State(State::PermissionError{40043, "m"}).toString(),
                 QStringLiteral("VpnConnectionState.permissionError(code: 40043, message: m)"));
        QCOMPARE(State(State::Connected{}).buttonLabel(), QStringLiteral("已连"));
        QCOMPARE(State(State::Disconnecting{}).buttonLabel(), QStringLiteral("断开中"));
        QVERIFY(State(State::FetchingNodes{}).isBusy());
        QVERIFY(!State(State::Error{failure::Step::noNodes}).isBusy());
    }

    void aManualConnectReachesConnected()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
        QCOMPARE(h.states.mid(h.states.indexOf("fetchingNodes"), 4),
                 (QStringList{"fetchingNodes", "fetchingConfigs", "connecting", "connected"}));
        const State state = h.state();
        const auto& connected = *state.as<State::Connected>();
        QCOMPARE(connected.nodeId, std::optional<QString>("101"));
        QCOMPARE(connected.selectedRegion->countryName, QStringLiteral("香港"));
        QCOMPARE(connected.configs.size(), size_t(2));
        QCOMPARE(h.engine->calls.mid(0, 2), (QStringList{"setup", "changeOptions:cn"}));
        QCOMPARE(h.runtime->calls, QStringList{"start:" + h.runtimeFile()});
        QCOMPARE(h.transports, QList<bool>{true});
        QCOMPARE(h.nodes->reports, (QStringList{"nodes:hk-100", "start:101"}));
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("4242"));
        QCOMPARE(h.store->get("vpn_node_id")->toString(), QStringLiteral("101"));
        QCOMPARE(h.store->get("vpn_country_name")->toString(), QStringLiteral("香港"));
        QVERIFY(h.store->get("vpn_connected_at"));
        QVERIFY(h.c->read(isVpnConnectedProvider));
        // The file holds credentials: owner only.
        QCOMPARE(QFile::permissions(h.runtimeFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(h.vpn()->runtimeReady());
        // A second tap while the engine runs stops it and starts a new attempt; set-up is not repeated.
        h.engine->calls.clear();
        h.connectAndSettle();
        QVERIFY(!h.engine->calls.contains("setup"));
    }

    void anOrdinaryDisconnectEndsTheSession()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        test::await(h.vpn()->disconnect());
        h.settle();
        QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
        QVERIFY(h.states.contains("disconnecting"));
        // Through disconnecting too: the stop report goes out and the facts are cleared.
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QVERIFY(!h.store->get("vpn_connect_id"));
        QVERIFY(!h.store->get("vpn_connected_at") && !h.store->get("vpn_node_id") && !h.store->get("vpn_country_name"));
        QCOMPARE(h.transports, (QList<bool>{true, false}));
        // Disconnecting again does nothing.
        test::await(h.vpn()->disconnect());
        QCOMPARE(h.runtime->calls.count("stop"), 1);
    }

    void theEngineStoppingByItselfEndsTheSessionToo()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        h.engine->push(engine::SingboxStopped{engine::SingboxAlert::startService, QStringLiteral("tun: device gone")});
        h.settle();
        QCOMPARE(errorOf(h.state()), QStringLiteral("系统网络权限不足，请按提示授权后重试"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QVERIFY(!h.store->get("vpn_connected_at"));
    }

    // Every start the service acknowledged gets its stop, however the answers and the clicks
    // interleave: five quick taps whose start answers come after their sessions ended, then
    // ending the last session (by a tap or by quitting) while its answer is still out.
    void everyAcknowledgedStartIsStopped_data()
    {
        QTest::addColumn<bool>("quitWhileConnected");
        QTest::newRow("five taps, ending disconnected") << false;
        QTest::newRow("five taps, then quitting connected") << true;
    }
    void everyAcknowledgedStartIsStopped()
    {
        QFETCH(bool, quitWhileConnected);
        Harness h;
        h.selectLine();
        h.nodes->holdStarts = true;
        // Five taps; the service does not answer the starts (a stop waits for that a while).
        for (int tap = 0; tap < 5; ++tap) {
            if (h.state().is<State::Connected>()) test::runOnClock(h.vpn()->disconnect(), h.clock);
            else h.connectAndSettle();
            h.settle();
        }
        QVERIFY(h.state().is<State::Connected>());
        QCOMPARE(h.nodes->heldStarts.size(), size_t(3));
        // Nothing to stop yet: no start was answered.
        QCOMPARE(h.nodes->reports.filter("stop:").size(), 0);
        // The answers come late, the first two after their sessions ended.
        h.nodes->heldStarts[1]->fire();
        h.nodes->heldStarts[0]->fire();
        h.settle();
        QCOMPARE(h.nodes->reports.filter("stop:"), (QStringList{"stop:5002", "stop:5001"}));
        QVERIFY(!h.store->get("vpn_connect_id"));
        // Ending the last session waits for its start's answer, then reports its stop.
        auto ending = quitWhileConnected ? h.vpn()->shutdownDesktopTun() : h.vpn()->disconnect();
        h.settle();
        QCOMPARE(h.runtime->calls.count("stop"), 2);
        h.nodes->heldStarts[2]->fire();
        test::await(std::move(ending));
        h.settle();
        QCOMPARE(h.runtime->calls.count("stop"), 3);
        QCOMPARE(h.nodes->reports.filter("start:").size(), 3);
        QCOMPARE(h.nodes->reports.filter("stop:"), (QStringList{"stop:5002", "stop:5001", "stop:5003"}));
        QVERIFY(!h.store->get("vpn_connect_id"));
        QCOMPARE(h.vpn()->reports().inFlight(), 0);
    }

    // The quit stops whatever runs at its end: a start under way when it begins ends first (the
    // engine comes up) and is then stopped, and a connect asked for after it begins starts
    // nothing.
    void theQuitStopsAStartUnderWay()
    {
        Harness h;
        h.selectLine();
        Latch engineUp;
        h.runtime->holdStart = &engineUp;
        auto connecting = h.vpn()->connect();
        QVERIFY(QTest::qWaitFor([&] { return h.runtime->calls.filter("start:").size() == 1; }));
        auto quitting = h.vpn()->shutdownDesktopTun();
        h.settle();
        QVERIFY(!h.runtime->calls.contains("stop"));
        engineUp.fire();
        test::await(std::move(quitting));
        test::await(std::move(connecting));
        h.settle();
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stop"));
        test::await(h.vpn()->connect());
        h.settle();
        QCOMPARE(h.runtime->calls.filter("start:").size(), 1);
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stop"));
    }

    // Quitting while connected stops the engine, reports the stop and only then lets the quit
    // go on; a stop report of an older session does not clear a newer session's id.
    void quittingReportsTheStopBeforeItEnds()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("4242"));
        h.runtime->onStop = {}; // the engine's stopped status would come after the program ended
        test::await(h.vpn()->shutdownDesktopTun());
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stop"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QVERIFY(!h.store->get("vpn_connect_id"));
        QVERIFY(!h.store->get("vpn_connected_at"));
        QCOMPARE(h.transports, (QList<bool>{true, false}));
        // The engine's late status reports nothing more.
        h.engine->push(engine::SingboxStopped{});
        h.settle();
        QCOMPARE(h.nodes->reports.count("stop:4242"), 1);
    }

    // A stop report given up on this side (its client closed under it) may never have gone
    // out: its id stays for a later report. Once the program quits, a stop report out, or one
    // sent from then on, takes its id from the store as it goes: the quit may end before the
    // answer, and the next run must not report the same connection stopped again.
    void aStopReportIsMadeOncePerConnection()
    {
        Harness h;
        VpnConnectReports reports([&h]() -> std::shared_ptr<VpnNodeSource> { return h.c->read(vpnNodeSourceProvider); },
                                  [&h]() { return h.c->read(vpnPersistenceServiceProvider); });
        api::HttpFailure cancel;
        cancel.kind = api::HttpFailureKind::cancel;
        h.nodes->stopped = std::unexpected(api::ResponseFailure::dioError(cancel));
        h.store->set("vpn_connect_id", QStringLiteral("1"));
        reports.stop();
        test::await(reports.settle());
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("1"));
        // A failure the service or the network answered ends the report all the same.
        api::HttpFailure timeout;
        timeout.kind = api::HttpFailureKind::receiveTimeout;
        h.nodes->stopped = std::unexpected(api::ResponseFailure::dioError(timeout));
        reports.stop();
        test::await(reports.settle());
        QVERIFY(!h.store->get("vpn_connect_id"));

        h.nodes->stopped = api::Done{};
        h.nodes->stopGate = std::make_shared<Latch>();
        h.store->set("vpn_connect_id", QStringLiteral("2"));
        reports.stop();
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("2"));
        reports.quit();
        QVERIFY(!h.store->get("vpn_connect_id"));
        h.store->set("vpn_connect_id", QStringLiteral("3"));
        reports.stop();
        QVERIFY(!h.store->get("vpn_connect_id"));
        QCOMPARE(h.nodes->reports, (QStringList{"stop:1", "stop:1", "stop:2", "stop:3"}));
        h.nodes->stopGate->fire();
        test::await(reports.settle());
        QCOMPARE(reports.inFlight(), 0);
    }

    // A connection id left by a run that was killed is reported stopped when the next run
    // starts; a stop that lands after a newer session stored its id leaves that id alone.
    void aLeftoverConnectionIdIsStoppedOnce()
    {
        Harness h([](Harness& h) { h.store->set("vpn_connect_id", QStringLiteral("77")); });
        h.settle();
        QCOMPARE(h.nodes->reports, QStringList{"stop:77"});
        QVERIFY(!h.store->get("vpn_connect_id"));

        VpnConnectReports reports([&h]() -> std::shared_ptr<VpnNodeSource> { return h.c->read(vpnNodeSourceProvider); },
                                  [&h]() { return h.c->read(vpnPersistenceServiceProvider); });
        h.store->set("vpn_connect_id", QStringLiteral("1"));
        h.nodes->holdStarts = true;
        h.nodes->stopGate = std::make_shared<Latch>();
        reports.stop(); // session 1's stop is out ...
        reports.start(9); // ... when session 2 starts, answered with 5001 before that stop
        h.nodes->heldStarts[0]->fire();
        h.settle();
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("5001"));
        h.nodes->stopGate->fire();
        test::await(reports.settle());
        QCOMPARE(h.store->get("vpn_connect_id")->toString(), QStringLiteral("5001"));
    }

    // The helper going away under a running connection is noticed by the next probes: the
    // engine is stopped without it, the session reported ended and the error shown. A probe
    // that finds the port open again in time changes nothing.
    void aHelperThatGoesAwayEndsTheConnection()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        const auto after = [&h](Millis by) {
            h.clock.advance(by);
            h.settle();
        };
        *h.helperListening = false;
        after(VpnConnectionNotifier::kHelperWatchInterval);
        *h.helperListening = true; // back before the second look
        after(VpnConnectionNotifier::kHelperRecheckDelay);
        QVERIFY(h.state().is<State::Connected>());

        *h.helperListening = false;
        after(VpnConnectionNotifier::kHelperWatchInterval);
        QVERIFY(h.state().is<State::Connected>());
        after(VpnConnectionNotifier::kHelperRecheckDelay);
        QCOMPARE(h.state(), State(State::Error{failure::Dropped::helperStopped}));
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stopWithoutHelper"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QCOMPARE(h.transports, (QList<bool>{true, false}));
        // Nothing watches a connection that is no more.
        const int stops = h.runtime->calls.size();
        after(VpnConnectionNotifier::kHelperWatchInterval * 3);
        QCOMPARE(h.runtime->calls.size(), stops);
    }

    // The look at the helper verifies who holds its port, as the start does: a listener that is
    // not the helper (or cannot be verified as it) ends the connection as a dead helper does, and
    // the error says why. Nothing is sent to that listener.
    void aListenerThatIsNotTheHelperEndsTheConnection_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("reason");
        QTest::newRow("another program") << int(DesktopTunPortOwner::other) << int(failure::Dropped::helperPortTaken);
        QTest::newRow("owner unknown") << int(DesktopTunPortOwner::unknown) << int(failure::Dropped::helperUnverified);
    }
    void aListenerThatIsNotTheHelperEndsTheConnection()
    {
        QFETCH(int, owner);
        QFETCH(int, reason);
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        *h.helperOwner = DesktopTunPortOwner(owner);
        h.clock.advance(VpnConnectionNotifier::kHelperWatchInterval);
        h.settle();
        QCOMPARE(h.state(), State(State::Error{failure::Dropped(reason)}));
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stopWithoutHelper"));
        QVERIFY(!h.runtime->calls.contains("stop"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QCOMPARE(h.transports, (QList<bool>{true, false}));
    }

    // Where the helper's end can be watched, its port is looked at only as often as the helper
    // is asked whether it still answers (a stopped process ends nothing); when the watch fires
    // it is looked at and verified as above.
    void theHelpersEndIsWatchedAsAnEvent()
    {
        Harness h([](Harness& h) { h.helperWatch->offered = true; });
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        QCOMPARE(h.helperWatch->watches, 1);
        const int probes = h.helperWatch->probes;
        for (int i = 0; i < 30; ++i) {
            h.clock.advance(VpnConnectionNotifier::kHelperWatchInterval);
            h.settle();
        }
        QCOMPARE(
            h.helperWatch->probes,
            probes
                + int(VpnConnectionNotifier::kHelperWatchInterval * 30 / VpnConnectionNotifier::kHelperAnswerInterval));
        QVERIFY(h.state().is<State::Connected>());
        // The watch fires while the (verified) helper still listens: watched again.
        h.helperWatch->end();
        h.settle();
        QVERIFY(h.state().is<State::Connected>());
        QCOMPARE(h.helperWatch->watches, 2);
        // The helper ended and nothing listens after the second look: the connection is over.
        *h.helperListening = false;
        h.helperWatch->end();
        h.settle();
        QVERIFY(h.state().is<State::Connected>());
        h.clock.advance(VpnConnectionNotifier::kHelperRecheckDelay);
        h.settle();
        QCOMPARE(h.state(), State(State::Error{failure::Dropped::helperStopped}));
        QCOMPARE(h.helperWatch->watches, 2);
        QVERIFY(!h.helperWatch->ended);
    }

    // A helper whose process stopped keeps its port and its owner, and ends nothing: it is asked
    // now and then whether it answers, and twice silent it ends the connection, said as such.
    // The engine stops without it (nothing more goes to a helper that does not answer). The
    // tunnel it may still hold is asked after until the helper answers again and confirms it
    // stopped, and the failure then no longer warns of it.
    void aHelperThatStopsAnsweringEndsTheConnection()
    {
        Harness h([](Harness& h) {
            h.helperWatch->offered = true;
            h.tunClock = &h.clock;
        });
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        h.helperWatch->answering = false;
        h.clock.advance(VpnConnectionNotifier::kHelperAnswerInterval);
        h.settle();
        QVERIFY(h.state().is<State::Connected>());
        h.clock.advance(VpnConnectionNotifier::kHelperRecheckDelay);
        h.settle();
        QCOMPARE(h.state(), State(State::Error{failure::Dropped::helperNotAnswering}));
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stopWithoutHelper"));
        QVERIFY(!h.runtime->calls.contains("stop"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QCOMPARE(h.helperWatch->stopsAsked, 0);

        // Still silent at the first look: the warning stays.
        QVERIFY(test::advanceUntil(h.clock, [&] { return h.helperWatch->stopsAsked == 1; }));
        h.settle();
        QCOMPARE(h.state(), State(State::Error{failure::Dropped::helperNotAnswering}));
        h.helperWatch->answering = true;
        QVERIFY(test::advanceUntil(h.clock, [&] { return h.helperWatch->stopsAsked == 2; }));
        h.settle();
        QCOMPARE(h.state(), State(State::Error{failure::Dropped::helperNotAnsweringTunnelStopped}));
        // Settled: no more looks.
        h.clock.advance(kLeftTunnelLookCeiling * 4);
        h.settle();
        QCOMPARE(h.helperWatch->stopsAsked, 2);
    }

    // The user's disconnect while the helper is silent: the engine stops, and the screen says
    // the helper did not confirm the tunnel's stop instead of showing a plain disconnect, until
    // the helper, answering again, confirms it: then it is a plain disconnect.
    void aDisconnectTheHelperDoesNotConfirmIsSaid()
    {
        Harness h([](Harness& h) { h.tunClock = &h.clock; });
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        h.helperWatch->answering = false;
        test::await(h.vpn()->disconnect());
        h.settle();
        const State state = h.state();
        const auto* error = state.as<State::Error>();
        QVERIFY2(error, qPrintable(state.toString()));
        const auto* stop = std::get_if<failure::StopFailed>(&error->failure.kind());
        QVERIFY(stop && stop->unconfirmed);
        QCOMPARE(desktopConnectionErrorTextKey(error->failure),
                 QStringLiteral("desktopConnectionError.stopUnconfirmed"));
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stop"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));

        const int asked = h.helperWatch->stopsAsked;
        h.helperWatch->answering = true;
        QVERIFY(test::advanceUntil(h.clock, [&] { return h.helperWatch->stopsAsked > asked; }));
        h.settle();
        QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
    }

    // The signed-in session's end stops the connection as a disconnect does and says whether
    // the helper confirmed the tunnel's stop: the sign-out's last word depends on it.
    void theSessionsEndSaysWhetherTheTunnelStopped_data()
    {
        QTest::addColumn<bool>("helperAnswers");
        QTest::newRow("the helper confirms") << true;
        QTest::newRow("the helper is silent") << false;
    }
    void theSessionsEndSaysWhetherTheTunnelStopped()
    {
        QFETCH(bool, helperAnswers);
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        h.helperWatch->answering = helperAnswers;
        const auth::TunnelAtSessionEnd tunnel = test::runOnClock(h.vpn()->endWithSession(), h.clock);
        QCOMPARE(tunnel, helperAnswers ? auth::TunnelAtSessionEnd::stopped : auth::TunnelAtSessionEnd::stopUnconfirmed);
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stop"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QVERIFY(!h.store->get("vpn_connect_id"));
    }

    // The session's end does not wait for good: an engine stop that never returns is given up
    // on after the quit's limit, and the end says the tunnel may still run.
    void aSessionsEndGivesUpOnAStopThatNeverReturns()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        Latch never;
        h.runtime->holdStop = &never;
        const qint64 before = h.clock.epochMs();
        const auth::TunnelAtSessionEnd tunnel = test::runOnClock(h.vpn()->endWithSession(), h.clock);
        QCOMPARE(tunnel, auth::TunnelAtSessionEnd::stopUnconfirmed);
        QVERIFY(h.clock.epochMs() - before >= auth::kSessionConnectionEndLimit.count());
        QVERIFY(h.clock.epochMs() - before < auth::kSessionConnectionEndLimit.count() + 1000);
        never.fire();
        h.settle();
    }

    // An engine that reports the session stopped late (after the end's wait) or never: the
    // stop report goes out within the end, while the ending account's token signs it, and
    // only once when the engine's report comes after all.
    void aLateStopIsReportedWithinTheSessionsEnd()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        const auto engine = h.engine;
        h.runtime->onStop = {};
        test::runOnClock(h.vpn()->endWithSession(), h.clock);
        QCOMPARE(h.nodes->reports.count(QStringLiteral("stop:4242")), 1);
        QVERIFY(!h.store->get("vpn_connect_id"));
        engine->push(engine::SingboxStopping{});
        engine->push(engine::SingboxStopped{});
        h.settle();
        QCOMPARE(h.nodes->reports.count(QStringLiteral("stop:4242")), 1);
    }

    // A tunnel an earlier stop left unconfirmed (the helper silent at a disconnect) is not
    // forgotten by the session's end that finds nothing running: it says the tunnel may run.
    void aTunnelLeftEarlierIsSaidAtTheSessionsEnd()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        h.helperWatch->answering = false;
        test::await(h.vpn()->disconnect());
        h.settle();
        QVERIFY(h.vpn()->tunnelMayBeLeft());
        const auth::TunnelAtSessionEnd tunnel = test::runOnClock(h.vpn()->endWithSession(), h.clock);
        QCOMPARE(tunnel, auth::TunnelAtSessionEnd::stopUnconfirmed);
    }

    // From the first step of a session's end until it lets go, every command that would
    // connect (the home page's button and keys, the region list's pick and the AI
    // recommendation, which switch, the automatic connect) is dropped: nothing is asked of the
    // service, nothing starts, and what shows stays. Afterwards they work again.
    void nothingConnectsWhileTheSessionEnds_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("connectedBefore");
        for (const char* command : {"connect", "connectAuto", "switchConnection"}) {
            QTest::addRow("%s, disconnected", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s, connected", command) << QString::fromLatin1(command) << true;
        }
    }
    void nothingConnectsWhileTheSessionEnds()
    {
        QFETCH(QString, command);
        QFETCH(bool, connectedBefore);
        Harness h;
        h.selectLine();
        if (connectedBefore) h.connectAndSettle();
        const auto run = [&] {
            auto vpn = h.vpn();
            test::runOnClock(command == "connect"           ? vpn->connect()
                                 : command == "connectAuto" ? vpn->connectAuto()
                                                            : vpn->switchConnection(),
                             h.clock);
            h.settle();
        };
        const QString before = h.state().toString();
        const QStringList reportsBefore = h.nodes->reports;
        const QStringList runtimeBefore = h.runtime->calls;
        auto ending = h.c->read(api::sessionEndingProvider)->begin();
        run();
        QCOMPARE(h.state().toString(), before);
        QCOMPARE(h.nodes->reports, reportsBefore);
        QCOMPARE(h.runtime->calls, runtimeBefore);
        ending.release();
        run();
        QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
        QVERIFY(h.nodes->reports.size() > reportsBefore.size());
    }

    // An attempt under way when the session begins to end starts no engine once its nodes come:
    // nothing is stored for the account going away, no start is reported, and the button offers
    // "连接" again rather than a failure.
    void anAttemptUnderWayStartsNothingOnceTheSessionEnds()
    {
        Harness h;
        h.selectLine();
        h.nodes->gate = std::make_shared<Latch>();
        auto connecting = h.vpn()->connect();
        h.settle();
        QVERIFY(h.state().is<State::FetchingNodes>());
        auto ending = h.c->read(api::sessionEndingProvider)->begin();
        h.nodes->gate->fire();
        test::runOnClock(std::move(connecting), h.clock);
        h.settle();
        QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
        QVERIFY(h.runtime->calls.isEmpty());
        QCOMPARE(h.nodes->reports, QStringList{"nodes:hk-100"});
        QVERIFY(!h.store->get("vpn_connect_id"));
    }

    // A connection's failure belongs to the session it happened in: once the account signs out
    // (before another account signs in), the button offers "连接", not "重试"; the next
    // attempt's failure shows again.
    void aFailureEndsWithTheSession_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("connection dropped") << true;
        QTest::newRow("attempt failed") << false;
    }
    void aFailureEndsWithTheSession()
    {
        QFETCH(bool, dropped);
        Harness h;
        test::await(h.c->notifier(AuthService::userId)->update(QStringLiteral("7")));
        if (dropped) {
            h.selectLine();
            h.connectAndSettle();
            QVERIFY(h.state().is<State::Connected>());
            *h.helperOwner = DesktopTunPortOwner::other;
            h.clock.advance(VpnConnectionNotifier::kHelperWatchInterval);
        } else {
            h.selectLine();
            h.nodes->nodes = std::vector<node::NodeDetail>{};
            test::await(h.vpn()->connect());
        }
        h.settle();
        QCOMPARE(h.state().buttonLabel(), QStringLiteral("重试"));
        test::await(h.c->notifier(AuthService::userId)->reset());
        h.settle();
        QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
        QCOMPARE(h.state().buttonLabel(), QStringLiteral("连接"));
        test::await(h.vpn()->connect());
        h.settle();
        QVERIFY2(h.state().is<State::Error>(), qPrintable(h.state().toString()));
    }

    // The user's own disconnect after a stranger took the helper's port: the engine stops
    // without the helper, and the screen shows it disconnected, not a failure.
    void aDisconnectTheUserAskedForShowsNoFailure()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        *h.helperOwner = DesktopTunPortOwner::other;
        test::await(h.vpn()->disconnect());
        h.settle();
        QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
        QCOMPARE(h.runtime->calls.last(), QStringLiteral("stopWithoutHelper"));
        QCOMPARE(h.nodes->reports.last(), QStringLiteral("stop:4242"));
        QCOMPARE(h.transports, (QList<bool>{true, false}));
        // The stranger still refuses the next connect, with its own words.
        test::await(h.vpn()->connect());
        h.settle();
        QCOMPARE(errorOf(h.state()), QStringLiteral("tun:portOccupied"));
    }

    void storedFactsAreRestoredOnceAtCreation()
    {
        Harness h([](Harness& h) {
            h.store->set("vpn_country_name", QStringLiteral("日本"));
            h.store->set("vpn_node_id", QStringLiteral("55"));
        });
        QCOMPARE(h.vpn()->lastRegion()->countryName, QStringLiteral("日本"));
        QCOMPARE(h.vpn()->lastNodeId(), std::optional<QString>("55"));
        h.selectLine();
        h.connectAndSettle();
        // Status changes during the attempt do not put the stored node back.
        QVERIFY(h.nodes->reports.contains("start:101"));
        QVERIFY(!h.nodes->reports.contains("start:55"));
        QCOMPARE(h.state().as<State::Connected>()->nodeId, std::optional<QString>("101"));
    }

    void attemptsEndInTheirError_data()
    {
        QTest::addColumn<FailingAttempt>("attempt");
        const auto manualOn = [](std::function<void(Harness&)> then) {
            return [then](Harness& h) {
                h.selectLine();
                then(h);
            };
        };
        const auto nodesAre = [](api::Result<std::vector<node::NodeDetail>> nodes) {
            return [nodes](Harness& h) { h.nodes->nodes = nodes; };
        };
        const auto readOnlyFolder = [](Harness& h) {
            h.c->notifier(unwritableDataFolderProvider)->set(QStringLiteral("/ro/Tavrel"));
        };
        const auto nothingStarted = [](Harness& h) {
            QVERIFY(h.nodes->reports.isEmpty());
            QVERIFY(!h.states.contains("fetchingNodes"));
            QVERIFY(h.engine->calls.isEmpty());
            QVERIFY(!QFile::exists(h.runtimeFile()));
        };
        const std::vector<FailingAttempt> attempts = {
            {"no selection",
             [](Harness& h) {
                 test::await(h.c->read(vpnPersistenceServiceProvider)->saveSelectedServer("", "", ""));
                 h.store->remove("vpn_selected_country_name");
                 h.c->invalidate(vpnPersistenceServiceProvider);
             },
             false, "请先选择服务器", [](Harness& h) { QVERIFY(h.nodes->reports.isEmpty()); }},
            {"empty line", [](Harness& h) { h.selectLine(""); }, false, "无效的线路"},
            {"no nodes", manualOn(nodesAre(std::vector<node::NodeDetail>{})), false, "该地区暂无可用节点"},
            {"no auto nodes", nodesAre(std::vector<node::NodeDetail>{}), true, "暂无可用节点"},
            {"membership", manualOn(nodesAre(std::unexpected(api::ResponseFailure::api(40043, "需要会员")))), false,
             "permission 40043 需要会员"},
            {"other code", manualOn(nodesAre(std::unexpected(api::ResponseFailure::api(40046, "x")))), false,
             "获取节点失败"},
            {"transport", manualOn(nodesAre(std::unexpected(api::ResponseFailure::unexpected("offline")))), false,
             "获取节点失败"},
            // A line the service no longer lists is gone: the user is sent to the region list. Only
            // a list that was read and lacks the line says so.
            {"line gone, no nodes", manualOn([](Harness& h) {
                 h.nodes->nodes = std::vector<node::NodeDetail>{};
                 h.regions->regions->front().lines.front().lineId = QStringLiteral("hk-200");
             }),
             false, "所选线路已下线，请重新选择地区",
             [](Harness& h) {
                 const State state = h.state();
                 QCOMPARE(state, State(State::Error{failure::LineGone{QStringLiteral("hk-100")}}));
                 QVERIFY(desktopConnectionErrorOffersRegionList(state.as<State::Error>()->failure));
                 QVERIFY(
                     h.logCapture.messages().contains("[VpnConnect] line hk-100 is no longer listed by the service"));
             }},
            {"line gone, node list refused", manualOn([](Harness& h) {
                 h.nodes->nodes = std::unexpected(api::ResponseFailure::api(1002, "线路不存在"));
                 h.regions->regions = std::vector<node::Region>{h.regions->regions->front()};
                 h.regions->regions->front().lines.clear();
             }),
             false, "所选线路已下线，请重新选择地区"},
            {"region list unreadable", manualOn([](Harness& h) {
                 h.nodes->nodes = std::vector<node::NodeDetail>{};
                 h.regions->regions = std::unexpected(api::ResponseFailure::unexpected("offline"));
             }),
             false, "该地区暂无可用节点"},
            {"no auto nodes asks for no region list", nodesAre(std::vector<node::NodeDetail>{}), true, "暂无可用节点",
             [](Harness& h) { QCOMPARE(h.regions->asked, 0); }},
            {"no usable node",
             manualOn(nodesAre(std::vector<node::NodeDetail>{test::sampleNode(0), test::sampleNode(5, "vless", "")})),
             false, "无法获取节点配置"},
            {"bad kind", manualOn(nodesAre(std::vector<node::NodeDetail>{test::sampleNode(101, "Vless")})), false,
             "获取配置失败: 节点 101 node_type_client 不支持: Vless",
             [](Harness& h) { QVERIFY(!QFile::exists(h.runtimeFile())); }},
            {"setup fails", manualOn([](Harness& h) { h.engine->failures["setup"] = "instance not stopped"; }), false,
             "连接服务正在启动或未完全停止，请稍后重试", [](Harness& h) { QVERIFY(!h.vpn()->runtimeReady()); }},
            {"options refused",
             manualOn([](Harness& h) { h.engine->failures["changeOptions"] = "address already in use"; }), false,
             "本地代理端口被占用，请稍后重试或重启应用"},
            {"helper missing", manualOn([](Harness& h) { h.helperPresent = false; }), false, "tun:helperMissing"},
            // Nothing is asked of the service or the engine: the first file would fail.
            {"data folder read-only", manualOn(readOnlyFolder), false, "tun:dataFolderUnwritable", nothingStarted},
            {"data folder read-only, automatic", readOnlyFolder, true, "tun:dataFolderUnwritable", nothingStarted},
            {"engine start", manualOn([](Harness& h) {
                 h.runtime->startFailure =
                     QStringLiteral("start service: listen tcp 127.0.0.1:13334: address already in use");
                 h.runtime->onStart = {};
             }),
             false, "tun:coreStartFailed"},
        };
        for (const auto& attempt : attempts) QTest::newRow(attempt.name) << attempt;
    }
    void attemptsEndInTheirError()
    {
        QFETCH(FailingAttempt, attempt);
        const QString& expected = attempt.expected;
        Harness h;
        attempt.prepare(h);
        if (attempt.automatic) test::await(h.vpn()->connectAuto());
        else test::await(h.vpn()->connect());
        h.settle();
        QCOMPARE(errorOf(h.state()), expected);
        if (attempt.alsoHolds) attempt.alsoHolds(h);
        // Later engine changes that do not start anything leave the error shown.
        h.engine->push(engine::SingboxStopped{});
        h.settle();
        QCOMPARE(errorOf(h.state()), expected);
        h.vpn()->clearOverride();
        QVERIFY(h.state().is<State::Disconnected>());
    }

    // An engine that cannot start (its status fails) is an error shown without a click, unless
    // the cause is the data folder that start-up already named: then nothing runs, and only a
    // connect says why.
    void aFailedEngineStatus_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<QString>("state");
        QTest::newRow("folder writable") << false << "VpnConnectionState.error(message: 连接失败，请重试)";
        QTest::newRow("folder read-only") << true << "VpnConnectionState.disconnected()";
    }
    void aFailedEngineStatus()
    {
        QFETCH(bool, folderReadOnly);
        Harness h([folderReadOnly](Harness& h) {
            if (folderReadOnly) h.c->notifier(unwritableDataFolderProvider)->set(QStringLiteral("/ro/Tavrel"));
            h.engine->status->addError(engine::StreamError{"unable to open database file"});
        });
        QTEST(h.state().toString(), "state");
    }

    void autoModeStoresItselfAndUsesTheAutoPrefix()
    {
        Harness h;
        test::await(h.vpn()->connectAuto());
        h.settle();
        QVERIFY(h.state().is<State::Connected>());
        QCOMPARE(h.state().as<State::Connected>()->selectedRegion->countryName, QStringLiteral("自动选择"));
        QCOMPARE(h.store->get("vpn_is_auto_mode")->toBool(), true);
        QFile f(h.runtimeFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"auto-101\""));
    }

    void aSecondTapWhileBusyIsIgnored()
    {
        Harness h;
        h.selectLine();
        h.nodes->gate = std::make_shared<Latch>();
        auto first = h.vpn()->connect();
        QVERIFY(h.state().is<State::FetchingNodes>());
        test::await(h.vpn()->connect());
        test::await(h.vpn()->connectAuto());
        h.nodes->gate->fire();
        test::await(std::move(first));
        QVERIFY(h.state().is<State::Connected>());
        QCOMPARE(h.nodes->reports.count("nodes:hk-100"), 1);
    }

    void aFailedStopShowsTheServicesMessage()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        h.runtime->stopFailure = QStringLiteral("stop refused");
        h.runtime->onStop = {};
        test::await(h.vpn()->disconnect());
        QCOMPARE(errorOf(h.state()), QStringLiteral("stop refused"));
    }

    // The API client goes through the engine's local proxy only while the engine runs: however
    // the engine stops, the transport is direct again (rebuilt clients start where it is).
    void theTransportFollowsTheEngine_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QList<bool>>("transports");
        QTest::addColumn<QString>("shown");
        QTest::newRow("engine stops by itself")
            << "self-stop" << QList<bool>{true, false} << "系统网络权限不足，请按提示授权后重试";
        QTest::newRow("engine stops through stopping") << "self-stopping" << QList<bool>{true, false} << "disconnected";
        QTest::newRow("stop fails after the engine stopped")
            << "stop-fails-stopped" << QList<bool>{true, false} << "stop refused";
        QTest::newRow("stop fails, engine still runs") << "stop-fails-running" << QList<bool>{true} << "stop refused";
        QTest::newRow("engine reports after the start returned") << "late-status" << QList<bool>{true} << "connected";
    }
    void theTransportFollowsTheEngine()
    {
        QFETCH(QString, road);
        QFETCH(QList<bool>, transports);
        QFETCH(QString, shown);
        Harness h;
        h.selectLine();
        if (road == "late-status") {
            h.runtime->onStart = {};
            h.connectAndSettle();
            // Started, but the engine has not said so yet: no proxy to lean on.
            QVERIFY(h.transports.isEmpty());
            h.engine->push(engine::SingboxStarting{});
            h.engine->push(engine::SingboxStarted{});
        } else {
            h.connectAndSettle();
        }
        h.settle();
        QCOMPARE(h.transports, QList<bool>{true});
        if (road == "self-stop")
            h.engine->push(
                engine::SingboxStopped{engine::SingboxAlert::startService, QStringLiteral("tun: device gone")});
        if (road == "self-stopping") {
            h.engine->push(engine::SingboxStopping{});
            h.engine->push(engine::SingboxStopped{});
        }
        if (road.startsWith("stop-fails")) {
            h.runtime->stopFailure = QStringLiteral("stop refused");
            if (road == "stop-fails-running") h.runtime->onStop = {};
            test::await(h.vpn()->disconnect());
        }
        h.settle();
        QCOMPARE(h.transports, transports);
        const State state = h.state();
        QCOMPARE(state.is<State::Error>() ? errorOf(state) : Harness::name(state), shown);
    }

    // A raising TUN service never strands a busy state or a report: the phase settles, the
    // error shows, and the next command works.
    void aRaisingTunServiceLeavesNothingInFlight_data()
    {
        QTest::addColumn<QString>("raises");
        QTest::newRow("start, engine never came up") << "start";
        QTest::newRow("start, after the engine came up") << "start-after-up";
        QTest::newRow("stop") << "stop";
    }
    void aRaisingTunServiceLeavesNothingInFlight()
    {
        QFETCH(QString, raises);
        Harness h;
        h.selectLine();
        const auto boom = [] { throw std::runtime_error("helper channel broke"); };
        if (raises == "start") h.runtime->onStart = boom;
        if (raises == "start-after-up")
            h.runtime->onStart = [&h, boom] {
                h.engine->push(engine::SingboxStarting{});
                h.engine->push(engine::SingboxStarted{});
                boom();
            };
        h.connectAndSettle();
        if (raises == "stop") {
            QVERIFY(h.state().is<State::Connected>());
            h.runtime->onStop = boom;
            test::await(h.vpn()->disconnect());
            h.settle();
            QCOMPARE(errorOf(h.state()), QStringLiteral("helper channel broke"));
            // The engine still runs: its session and the proxy stay.
            QVERIFY(std::holds_alternative<phase::Session>(h.vpn()->phase()));
            QCOMPARE(h.transports, QList<bool>{true});
        } else {
            QCOMPARE(errorOf(h.state()), QStringLiteral("获取配置失败: helper channel broke"));
            if (raises == "start") {
                QVERIFY(std::holds_alternative<phase::Idle>(h.vpn()->phase()));
                QVERIFY(h.transports.isEmpty());
            } else {
                // The engine did come up: its session is reported and its proxy used.
                QVERIFY(std::holds_alternative<phase::Session>(h.vpn()->phase()));
                QVERIFY(h.nodes->reports.contains("start:101"));
                QCOMPARE(h.transports, QList<bool>{true});
            }
        }
        QVERIFY(!h.state().isBusy());
        h.runtime->drive(h.engine);
        h.vpn()->clearOverride();
        if (h.state().is<State::Connected>()) {
            test::await(h.vpn()->disconnect());
            h.settle();
            QVERIFY2(h.state().is<State::Disconnected>(), qPrintable(h.state().toString()));
            QCOMPARE(h.transports.last(), false);
        }
        h.connectAndSettle();
        QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
        QVERIFY(std::holds_alternative<phase::Session>(h.vpn()->phase()));
    }

    // A connect while the engine runs stops it first, as a switch does; when it will not stop
    // the attempt is refused, and what is recorded still describes what runs.
    void connectingWhileConnectedStopsFirst_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("stops");
        QTest::newRow("manual") << false << true;
        QTest::newRow("automatic") << true << true;
        QTest::newRow("manual, engine will not stop") << false << false;
        QTest::newRow("automatic, engine will not stop") << true << false;
    }
    void connectingWhileConnectedStopsFirst()
    {
        QFETCH(bool, automatic);
        QFETCH(bool, stops);
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        QVERIFY(h.state().is<State::Connected>());
        test::await(h.c->read(vpnPersistenceServiceProvider)->saveSelectedServer("日本", "JP", "jp-200"));
        h.c->invalidate(vpnPersistenceServiceProvider);
        h.nodes->nodes = std::vector<node::NodeDetail>{test::sampleNode(201)};
        h.nodes->reports.clear();
        h.runtime->calls.clear();
        h.engine->calls.clear();
        if (!stops) {
            h.runtime->stopFailure = QStringLiteral("stop refused");
            h.runtime->onStop = {};
        }
        test::runOnClock(automatic ? h.vpn()->connectAuto() : h.vpn()->connect(), h.clock);
        h.settle();
        if (stops) {
            QCOMPARE(h.runtime->calls, (QStringList{"stop", "start:" + h.runtimeFile()}));
            QCOMPARE(h.nodes->reports, (QStringList{"stop:4242", automatic ? "auto" : "nodes:jp-200", "start:201"}));
            QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
            QCOMPARE(h.state().as<State::Connected>()->selectedRegion->countryName,
                     automatic ? QStringLiteral("自动选择") : QStringLiteral("日本"));
            QCOMPARE(h.state().as<State::Connected>()->nodeId, std::optional<QString>("201"));
            return;
        }
        QCOMPARE(errorOf(h.state()), QStringLiteral("stop refused"));
        QCOMPARE(h.runtime->calls, QStringList{"stop"});
        QVERIFY(h.nodes->reports.isEmpty());
        QVERIFY(!h.engine->calls.contains("changeOptions:cn"));
        h.vpn()->clearOverride();
        const State running = h.state();
        QVERIFY(running.is<State::Connected>());
        QCOMPARE(running.as<State::Connected>()->selectedRegion->countryName, QStringLiteral("香港"));
        QCOMPARE(running.as<State::Connected>()->nodeId, std::optional<QString>("101"));
        QCOMPARE(running.as<State::Connected>()->configs.size(), size_t(2));
    }

    void switchingReconnects()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        h.nodes->reports.clear();
        test::runOnClock(h.vpn()->switchConnection(), h.clock);
        h.settle();
        QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
        QCOMPARE(h.nodes->reports, (QStringList{"stop:4242", "nodes:hk-100", "start:101"}));
    }

    void switchingGivesUpWaitingAfterFiveSeconds()
    {
        Harness h;
        h.selectLine();
        h.connectAndSettle();
        // The engine keeps stopping.
        h.runtime->onStop = [&h] { h.engine->push(engine::SingboxStopping{}); };
        const qint64 before = h.clock.monotonicMs();
        test::runOnClock(h.vpn()->switchConnection(), h.clock, {.step = Millis(100)});
        QVERIFY(h.clock.monotonicMs() - before <= 5100);
        QVERIFY(h.state().is<State::Disconnecting>());
        QCOMPARE(h.nodes->reports.count("nodes:hk-100"), 1);
    }
};

QTEST_GUILESS_MAIN(TestVpnConnection)
#include "tst_vpn_connection.moc"
