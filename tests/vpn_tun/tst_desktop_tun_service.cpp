#include <QFile>
#include <QTest>

#include <stdexcept>

#include "app/core/vpn/desktop_tun_service.h"
#include "tests/support/fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::vpn;
using Code = DesktopTunFailureCode;

namespace {

// Platform operations whose answers a test sets; every call is counted. They return copies:
// QCoro's co_return moves from a named value.
struct FakeOperations {
    DesktopTunHelperInspection inspection{DesktopTunHelperInspectionStatus::ready, std::nullopt};
    int openFromProbe = 1; // the first probe that finds the port open; 0: never
    std::optional<QString> routeTable;
    DesktopTunPortOwner owner = DesktopTunPortOwner::helper;
    bool ownerThrows = false;
    DesktopTunHelperLaunchResult launch{DesktopTunHelperLaunchStatus::started, std::nullopt, std::nullopt};
    std::optional<QString> logTail;
    /// What the helper answers of its tunnel; nothing when it does not answer in time.
    std::optional<HelperTunnelState> tunnel = HelperTunnelState::down;
    /// What the helper's release of the tunnel gives.
    HelperTunnelStop release = HelperTunnelStop::stopped;

    /// When set, a stop at the helper waits for it (a look still in flight).
    std::shared_ptr<Latch> stopGate;

    int probes = 0, routeReads = 0, ownerChecks = 0, launches = 0, tunnelAsks = 0, releases = 0, stops = 0;
    /// What reached the helper and the engine, in order: "stop at the helper", "release".
    QStringList* order = nullptr;

    DesktopTunOperations operations()
    {
        DesktopTunOperations ops;
        ops.inspectHelper = [this]() -> QCoro::Task<DesktopTunHelperInspection> {
            co_return DesktopTunHelperInspection(inspection);
        };
        ops.isPortOpen = [this](int port) -> QCoro::Task<bool> {
            if (port != 18020) throw std::logic_error("wrong port");
            ++probes;
            co_return openFromProbe != 0 && probes >= openFromProbe;
        };
        ops.readRouteTable = [this]() -> QCoro::Task<std::optional<QString>> {
            ++routeReads;
            co_return std::optional<QString>(routeTable);
        };
        ops.inspectPortOwner = [this](int) -> QCoro::Task<DesktopTunPortOwner> {
            ++ownerChecks;
            if (ownerThrows) throw std::runtime_error("netstat exploded");
            co_return owner;
        };
        ops.launchHelper = [this]() -> QCoro::Task<DesktopTunHelperLaunchResult> {
            ++launches;
            co_return DesktopTunHelperLaunchResult(launch);
        };
        ops.readHelperLogTail = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(logTail);
        };
        ops.askHelperTunnel = [this](int) -> QCoro::Task<std::optional<HelperTunnelState>> {
            ++tunnelAsks;
            co_return std::optional<HelperTunnelState>(tunnel);
        };
        ops.releaseHelperTunnel = [this](int port) -> QCoro::Task<HelperTunnelStop> {
            if (port != 18020) throw std::logic_error("wrong port");
            ++releases;
            co_return HelperTunnelStop(release);
        };
        // As the adapter does: the helper is asked, and a tunnel it still holds is released.
        ops.stopHelperTunnel = [this](int port) -> QCoro::Task<HelperTunnelStop> {
            if (port != 18020) throw std::logic_error("wrong port");
            ++stops;
            if (order) *order << "stop at the helper";
            if (const auto gate = stopGate) co_await gate->wait();
            ++tunnelAsks;
            if (!tunnel || *tunnel == HelperTunnelState::unreadable) co_return HelperTunnelStop::failed;
            if (*tunnel != HelperTunnelState::up) co_return HelperTunnelStop::none;
            ++releases;
            if (release == HelperTunnelStop::stopped) tunnel = HelperTunnelState::down;
            co_return HelperTunnelStop(release);
        };
        return ops;
    }
};

struct FakeEngine final : DesktopTunRuntime {
    std::optional<QString> startError;
    std::optional<QString> stopError;
    /// Also what reached the helper, when the fakes are told to write here.
    QStringList calls;
    /// Runs while the engine starts (the world changing under it).
    std::function<void()> whileStarting;
    QCoro::Task<std::optional<QString>> start(QString path) override
    {
        calls << "start " + path;
        if (whileStarting) whileStarting();
        co_return std::optional<QString>(startError);
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        calls << "stop";
        co_return std::optional<QString>(stopError);
    }
    QCoro::Task<std::optional<QString>> stopWithoutHelper() override
    {
        calls << "stopWithoutHelper";
        co_return std::optional<QString>(stopError);
    }
};

struct Rig {
    FakeClock clock;
    FakeOperations fakes;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<DesktopTunService> service;
    Rig() { rebuild(); }
    void rebuild()
    {
        service = std::make_shared<DesktopTunService>(DesktopTunPlatform::windows, engine, fakes.operations(), clock);
    }
    template <class T>
    T run(QCoro::Task<T> task)
    {
        return test::runOnClock(std::move(task), clock);
    }
};

DesktopTunHelperLaunchStatus launchStatus(const QString& name)
{
    for (auto s : {DesktopTunHelperLaunchStatus::started, DesktopTunHelperLaunchStatus::alreadyRunning,
                   DesktopTunHelperLaunchStatus::missing, DesktopTunHelperLaunchStatus::cancelled,
                   DesktopTunHelperLaunchStatus::failed})
        if (desktopTunHelperLaunchStatusName(s) == name) return s;
    throw std::logic_error("launch status");
}

} // namespace

class TestDesktopTunService : public QObject {
    Q_OBJECT
private slots:
    void ensureReady_data()
    {
        QTest::addColumn<QString>("inspection");
        QTest::addColumn<QString>("inspectionMessage");
        QTest::addColumn<int>("openFromProbe");
        QTest::addColumn<QString>("routeTable");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("launch");
        QTest::addColumn<QString>("launchMessage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("counts"); // probes, route reads, launches, owner checks

        const QString split = test::fixtureText("route-print-split-default.txt");
        const QString plain = test::fixtureText("route-print-plain.txt");
        QTest::newRow("helper already running") << "ready"
                                                << "" << 1 << split << "helper"
                                                << "started"
                                                << ""
                                                << ""
                                                << "" << QList<int>{1, 0, 0, 1};
        QTest::newRow("port held by another program")
            << "ready"
            << "" << 1 << plain << "other"
            << "started"
            << ""
            << "portOccupied"
            << "端口 18020 已被其他程序占用，请关闭占用程序后重试" << QList<int>{1, 0, 0, 1};
        QTest::newRow("owner inconclusive") << "ready"
                                            << "" << 1 << plain << "unknown"
                                            << "started"
                                            << ""
                                            << "helperVerificationFailed"
                                            << "无法验证本地连接服务，请重试或提供日志" << QList<int>{1, 0, 0, 1};
        QTest::newRow("owner probe throws") << "ready"
                                            << "" << 1 << plain << "throws"
                                            << "started"
                                            << ""
                                            << "helperVerificationFailed"
                                            << "无法验证本地连接服务，请重试或提供日志" << QList<int>{1, 0, 0, 1};
        QTest::newRow("another VPN's split routes")
            << "ready"
            << "" << 0 << split << "helper"
            << "started"
            << ""
            << "routeConflict"
            << "检测到其他 VPN/代理正在占用 TUN 路由，请先关闭后重试" << QList<int>{1, 1, 0, 0};
        QTest::newRow("unreadable route table") << "ready"
                                                << "" << 2 << "<none>"
                                                << "helper"
                                                << "started"
                                                << ""
                                                << ""
                                                << "" << QList<int>{2, 1, 1, 1};
        QTest::newRow("started, port opens at once") << "ready"
                                                     << "" << 2 << plain << "helper"
                                                     << "started"
                                                     << ""
                                                     << ""
                                                     << "" << QList<int>{2, 1, 1, 1};
        QTest::newRow("alreadyRunning, port opens at the third probe") << "ready"
                                                                       << "" << 4 << plain << "helper"
                                                                       << "alreadyRunning"
                                                                       << ""
                                                                       << ""
                                                                       << "" << QList<int>{4, 1, 1, 1};
        QTest::newRow("started but another program got the port")
            << "ready"
            << "" << 2 << plain << "other"
            << "started"
            << ""
            << "portOccupied"
            << "端口 18020 已被其他程序占用，请关闭占用程序后重试" << QList<int>{2, 1, 1, 1};
        QTest::newRow("port never opens") << "ready"
                                          << "" << 0 << plain << "helper"
                                          << "started"
                                          << ""
                                          << "helperTimeout"
                                          << "TUN 提权服务未能启动，请重试" << QList<int>{61, 1, 1, 0};
        QTest::newRow("elevation declined") << "ready"
                                            << "" << 0 << plain << "helper"
                                            << "cancelled"
                                            << "Administrator authorization was cancelled"
                                            << "authorizationCancelled"
                                            << "Administrator authorization was cancelled" << QList<int>{1, 1, 1, 0};
        QTest::newRow("elevation declined, no message")
            << "ready"
            << "" << 0 << plain << "helper"
            << "cancelled"
            << ""
            << "authorizationCancelled"
            << "未完成管理员授权，无法开启 TUN 模式" << QList<int>{1, 1, 1, 0};
        QTest::newRow("launch failed") << "ready"
                                       << "" << 0 << plain << "helper"
                                       << "failed"
                                       << "Unable to start Windows TUN helper"
                                       << "helperLaunchFailed"
                                       << "Unable to start Windows TUN helper" << QList<int>{1, 1, 1, 0};
        QTest::newRow("launch finds no helper") << "ready"
                                                << "" << 0 << plain << "helper"
                                                << "missing"
                                                << ""
                                                << "helperMissing"
                                                << "TUN 提权组件缺失，请重新安装应用后重试" << QList<int>{1, 1, 1, 0};
        QTest::newRow("helper missing") << "missing"
                                        << "TUN 提权组件缺失" << 1 << plain << "helper"
                                        << "started"
                                        << ""
                                        << "helperMissing"
                                        << "TUN 提权组件缺失" << QList<int>{0, 0, 0, 0};
        QTest::newRow("helper incompatible") << "incompatible"
                                             << "" << 1 << plain << "helper"
                                             << "started"
                                             << ""
                                             << "helperIncompatible"
                                             << "TUN 提权组件与当前系统架构不兼容" << QList<int>{0, 0, 0, 0};
    }
    void ensureReady()
    {
        QFETCH(QString, inspection);
        QFETCH(QString, inspectionMessage);
        QFETCH(int, openFromProbe);
        QFETCH(QString, routeTable);
        QFETCH(QString, owner);
        QFETCH(QString, launch);
        QFETCH(QString, launchMessage);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QList<int>, counts);

        Rig rig;
        auto& f = rig.fakes;
        f.inspection.status = inspection == "ready" ? DesktopTunHelperInspectionStatus::ready
            : inspection == "missing"               ? DesktopTunHelperInspectionStatus::missing
                                                    : DesktopTunHelperInspectionStatus::incompatible;
        if (!inspectionMessage.isEmpty()) f.inspection.message = inspectionMessage;
        f.openFromProbe = openFromProbe;
        if (routeTable != "<none>") f.routeTable = routeTable;
        f.ownerThrows = owner == "throws";
        f.owner = owner == "helper" ? DesktopTunPortOwner::helper
            : owner == "other"      ? DesktopTunPortOwner::other
                                    : DesktopTunPortOwner::unknown;
        f.launch.status = launchStatus(launch);
        if (!launchMessage.isEmpty()) f.launch.message = launchMessage;

        const DesktopTunOperationResult result = rig.run(rig.service->ensureReady());
        QCOMPARE(result.failureCode ? desktopTunFailureCodeName(*result.failureCode) : QString(), code);
        QCOMPARE(result.message.value_or(QString()), message);
        QCOMPARE((QList<int>{f.probes, f.routeReads, f.launches, f.ownerChecks}), counts);
        QVERIFY(rig.engine->calls.isEmpty());
    }

    void probesWaitBetweenAttemptsAndLog()
    {
        test::LogCapture logs;
        Rig rig;
        rig.fakes.launch.status = DesktopTunHelperLaunchStatus::alreadyRunning;
        rig.fakes.openFromProbe = 4; // the initial probe, then the third after the launch
        QVERIFY(rig.run(rig.service->ensureReady()).ok());
        QCOMPARE(rig.clock.monotonicMs(), 500); // two waits of 250 ms
        QCOMPARE(logs.messages("app"),
                 (QStringList{
                     "[DesktopTun] helper inspection: ready", "[DesktopTun] helper launch result: alreadyRunning",
                     "[DesktopTun] helper port ready after 3 probe(s)", "[DesktopTun] helper port owner verified"}));
    }

    void timeoutWaitsFiftyNineTimesAndLogsTheTail()
    {
        test::LogCapture logs;
        Rig rig;
        rig.fakes.openFromProbe = 0;
        QCOMPARE(rig.run(rig.service->ensureReady()).failureCode, std::optional(Code::helperTimeout));
        QCOMPARE(rig.clock.monotonicMs(), 59 * 250);
        QCOMPARE(logs.messages("app").last(), QStringLiteral("[DesktopTun] helper port readiness timed out"));
        QCOMPARE(logs.records().back().level, logging::LogLevel::Error);

        logs.clear();
        rig.fakes.probes = 0;
        rig.fakes.logTail = QStringLiteral("bind: permission denied");
        rig.run(rig.service->ensureReady());
        QCOMPARE(
            logs.messages("app").last(),
            QStringLiteral("[DesktopTun] helper port readiness timed out\nhelper log tail:\nbind: permission denied"));
    }

    void failuresAreLoggedByKind()
    {
        test::LogCapture logs;
        Rig rig;
        rig.fakes.ownerThrows = true;
        rig.run(rig.service->ensureReady());
        QVERIFY(logs.messages("app").contains("[DesktopTun] owner probe threw: std::runtime_error"));
        QVERIFY(logs.messages("app").contains("[DesktopTun] helper port owner could not be verified"));
        QVERIFY(!logs.messages("app").join('\n').contains("exploded")); // the type, not the text

        logs.clear();
        rig.fakes.ownerThrows = false;
        rig.fakes.openFromProbe = 0;
        rig.fakes.routeTable = test::fixtureText("route-print-split-default.txt");
        rig.run(rig.service->ensureReady());
        QVERIFY(logs.messages("app").contains("[DesktopTun] route conflict detected: 2"));
    }

    void connectStartsTheEngineOnceReady()
    {
        test::LogCapture logs;
        Rig rig;
        QVERIFY(rig.run(rig.service->connect("/w/configs/tavrel_runtime.json")).ok());
        QCOMPARE(rig.engine->calls, QStringList{"start /w/configs/tavrel_runtime.json"});
        QCOMPARE(logs.messages("app").first(), QStringLiteral("[DesktopTun] runtime connect requested"));
        QCOMPARE(logs.messages("app").last(), QStringLiteral("[DesktopTun] runtime started"));

        rig.engine->calls.clear();
        rig.engine->startError = QStringLiteral("start service: listen tcp 127.0.0.1:13334: address already in use");
        const auto failed = rig.run(rig.service->connect("/w/c.json"));
        QCOMPARE(failed, DesktopTunOperationResult::failure(Code::coreStartFailed, *rig.engine->startError));
        QVERIFY(logs.messages("app").contains("[DesktopTun] runtime start failed"));

        // A readiness failure comes back unchanged and the engine is not started.
        logs.clear();
        rig.engine->calls.clear();
        rig.fakes.owner = DesktopTunPortOwner::other;
        const auto notReady = rig.run(rig.service->connect("/w/c.json"));
        QCOMPARE(notReady.failureCode, std::optional(Code::portOccupied));
        QVERIFY(rig.engine->calls.isEmpty());
        QVERIFY(logs.messages("app").contains(
            "[DesktopTun] runtime readiness failed: portOccupied 端口 18020 已被其他程序占用，请关闭占用程序后重试"));
    }

    // The engine gives up on a start whose request the helper may still carry out (it did not
    // answer in time) or has carried out (an answer the engine did not take): the tunnel is
    // released at the helper, verified as for a start. Where that is not confirmed, the
    // failure says the tunnel may still be up.
    void aFailedStartIsFollowedByAStop_data()
    {
        QTest::addColumn<bool>("startFails");
        QTest::addColumn<QString>("afterTheStart"); // who is on the port when the start ends
        QTest::addColumn<int>("release"); // HelperTunnelStop the helper gives
        QTest::addColumn<int>("releases");
        QTest::addColumn<bool>("unconfirmed");
        using S = HelperTunnelStop;
        QTest::newRow("a start that connects") << false << "helper" << int(S::stopped) << 0 << false;
        QTest::newRow("the helper confirms") << true << "helper" << int(S::stopped) << 1 << false;
        QTest::newRow("the helper does not confirm") << true << "helper" << int(S::failed) << 1 << true;
        QTest::newRow("the helper is gone") << true << "nobody" << int(S::stopped) << 0 << false;
        QTest::newRow("a stranger took the port") << true << "other" << int(S::stopped) << 0 << true;
    }
    void aFailedStartIsFollowedByAStop()
    {
        QFETCH(bool, startFails);
        QFETCH(QString, afterTheStart);
        QFETCH(int, release);
        QFETCH(int, releases);
        QFETCH(bool, unconfirmed);
        Rig rig;
        rig.fakes.release = HelperTunnelStop(release);
        if (startFails) rig.engine->startError = QStringLiteral("start tun service: helper on 127.0.0.1:18020 failed");
        rig.engine->whileStarting = [&] {
            if (afterTheStart == "nobody") rig.fakes.openFromProbe = 0;
            if (afterTheStart == "other") rig.fakes.owner = DesktopTunPortOwner::other;
        };
        const DesktopTunOperationResult result = rig.run(rig.service->connect("/w/c.json"));
        QCOMPARE(result.ok(), !startFails);
        QCOMPARE(rig.fakes.releases, releases);
        if (startFails) QCOMPARE(result.failureCode, std::optional(Code::coreStartFailed));
        QCOMPARE(result.finding == DesktopTunFinding::startStopUnconfirmed, unconfirmed);
        QVERIFY(rig.engine->calls.size() == 1);
    }

    void disconnect_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("stopError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("engineCall");
        QTest::newRow("stopped") << true << "helper"
                                 << ""
                                 << ""
                                 << "stop";
        QTest::newRow("engine was not started") << true << "helper"
                                                << "Engine NOT STARTED"
                                                << ""
                                                << "stop";
        QTest::newRow("engine instance not found") << true << "helper"
                                                   << "instance not found"
                                                   << ""
                                                   << "stop";
        QTest::newRow("stop failed") << true << "helper"
                                     << "stop: device busy"
                                     << "coreStopFailed"
                                     << "stop";
        // Only a verified helper may hear from the engine; otherwise it stops locally.
        QTest::newRow("helper not listening") << false << "helper"
                                              << ""
                                              << ""
                                              << "stopWithoutHelper";
        QTest::newRow("local stop failed") << false << "helper"
                                           << "kept running"
                                           << "coreStopFailed"
                                           << "stopWithoutHelper";
        // The stranger is reported once the engine stopped; an engine that still runs comes first.
        QTest::newRow("port held by another program") << true << "other"
                                                      << ""
                                                      << "portOccupied"
                                                      << "stopWithoutHelper";
        QTest::newRow("owner unknown") << true << "unknown"
                                       << ""
                                       << "helperVerificationFailed"
                                       << "stopWithoutHelper";
        QTest::newRow("owner probe throws") << true << "throws"
                                            << ""
                                            << "helperVerificationFailed"
                                            << "stopWithoutHelper";
        QTest::newRow("stranger and failed stop") << true << "other"
                                                  << "kept running"
                                                  << "coreStopFailed"
                                                  << "stopWithoutHelper";
    }
    void disconnect()
    {
        QFETCH(bool, portOpen);
        QFETCH(QString, owner);
        QFETCH(QString, stopError);
        QFETCH(QString, code);
        QFETCH(QString, engineCall);
        Rig rig;
        rig.fakes.openFromProbe = portOpen ? 1 : 0;
        rig.fakes.owner = owner == "helper" ? DesktopTunPortOwner::helper
            : owner == "other"              ? DesktopTunPortOwner::other
                                            : DesktopTunPortOwner::unknown;
        rig.fakes.ownerThrows = owner == "throws";
        if (!stopError.isEmpty()) rig.engine->stopError = stopError;
        const auto result = rig.run(rig.service->disconnect());
        QCOMPARE(result.failureCode ? desktopTunFailureCodeName(*result.failureCode) : QString(), code);
        if (code == "coreStopFailed") QCOMPARE(result.message, std::optional(stopError));
        QCOMPARE(rig.engine->calls, QStringList{engineCall});
        QCOMPARE(rig.fakes.launches, 0);
    }

    // The engine's stop succeeds whatever the helper answered it, so the helper is asked after
    // it: one that does not answer, or still holds the tunnel, fails the stop. An engine that
    // had stopped already asked the helper nothing, and a stop made without the helper (which
    // did not answer before) asks it nothing either.
    void aStopTheHelperDoesNotConfirmFails_data()
    {
        QTest::addColumn<QString>("tunnel");
        QTest::addColumn<bool>("contactHelper");
        QTest::addColumn<QString>("stopError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("engineCall");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("release"); // HelperTunnelStop of a tunnel still up
        const int stopped = int(HelperTunnelStop::stopped), failed = int(HelperTunnelStop::failed);
        QTest::newRow("confirmed") << "down" << true << ""
                                   << ""
                                   << "stop" << 1 << stopped;
        QTest::newRow("silent") << "silent" << true << ""
                                << "helperUnresponsive"
                                << "stop" << 1 << stopped;
        QTest::newRow("still up, the helper stops it") << "up" << true << ""
                                                       << ""
                                                       << "stop" << 1 << stopped;
        QTest::newRow("still up, its stop unconfirmed") << "up" << true << ""
                                                        << "helperUnresponsive"
                                                        << "stop" << 1 << failed;
        QTest::newRow("engine had stopped") << "silent" << true << "not started"
                                            << ""
                                            << "stop" << 0 << stopped;
        QTest::newRow("without the helper") << "silent" << false << ""
                                            << ""
                                            << "stopWithoutHelper" << 0 << stopped;
    }
    void aStopTheHelperDoesNotConfirmFails()
    {
        QFETCH(QString, tunnel);
        QFETCH(bool, contactHelper);
        QFETCH(QString, stopError);
        QFETCH(QString, code);
        QFETCH(QString, engineCall);
        QFETCH(int, asked);
        QFETCH(int, release);
        Rig rig;
        rig.fakes.release = HelperTunnelStop(release);
        rig.fakes.tunnel = tunnel == "silent" ? std::nullopt
            : tunnel == "up"                  ? std::optional(HelperTunnelState::up)
                                              : std::optional(HelperTunnelState::down);
        if (!stopError.isEmpty()) rig.engine->stopError = stopError;
        const auto result = rig.run(rig.service->disconnect(contactHelper));
        QCOMPARE(result.failureCode ? desktopTunFailureCodeName(*result.failureCode) : QString(), code);
        QCOMPARE(rig.engine->calls, QStringList{engineCall});
        QCOMPARE(rig.fakes.tunnelAsks, asked);
        if (!contactHelper) QCOMPARE(rig.fakes.probes, 0);
        // Only a stop the helper did not confirm leaves a tunnel that may be up; with no
        // connect made, a stop without the helper leaves none.
        QCOMPARE(rig.service->tunnelMayBeLeft(), code == "helperUnresponsive");
    }

    // The pace of the looks at a tunnel that may be left at the helper, and what settles it.
    void leftTunnelDecisions_data()
    {
        QTest::addColumn<int>("look"); // LeftTunnelLook
        QTest::addColumn<int>("looksMade");
        QTest::addColumn<bool>("mayBeLeft");
        QTest::addColumn<int>("nextLookMs"); // -1: no more looks
        using L = LeftTunnelLook;
        const int ceiling = int(kLeftTunnelLookCeiling.count());
        QTest::newRow("confirmed at the first look") << int(L::stopped) << 1 << false << -1;
        QTest::newRow("confirmed after the limit") << int(L::stopped) << kLeftTunnelLookLimit << false << -1;
        QTest::newRow("silent once: the wait doubles") << int(L::unconfirmed) << 1 << true << 4000;
        QTest::newRow("silent twice") << int(L::unconfirmed) << 2 << true << 8000;
        QTest::newRow("silent three times: at the ceiling") << int(L::unconfirmed) << 3 << true << ceiling;
        QTest::newRow("a stranger on the port: looked at again") << int(L::noVerifiedHelper) << 1 << true << 4000;
        QTest::newRow("the last look before the limit")
            << int(L::unconfirmed) << kLeftTunnelLookLimit - 1 << true << ceiling;
        QTest::newRow("the limit reached: it stays, unlooked")
            << int(L::noVerifiedHelper) << kLeftTunnelLookLimit << true << -1;
    }
    void leftTunnelDecisions()
    {
        QFETCH(int, look);
        QFETCH(int, looksMade);
        QFETCH(bool, mayBeLeft);
        QFETCH(int, nextLookMs);
        const LeftTunnelDecision decision = decideLeftTunnel(LeftTunnelLook(look), looksMade);
        QCOMPARE(decision.mayBeLeft, mayBeLeft);
        QCOMPARE(decision.nextLook ? int(decision.nextLook->count()) : -1, nextLookMs);
        // The first look comes soon after the tunnel was left.
        QCOMPARE(leftTunnelLookDelay(0), std::optional(kLeftTunnelFirstLook));
        QVERIFY(kLeftTunnelFirstLook < kLeftTunnelLookCeiling);
    }

    // Connected, the engine stopped without the helper (it did not answer): the tunnel it may
    // still hold is asked after, in the background and only through a listener verified as
    // the helper, until the helper confirms it stopped; then the looks end.
    void aTunnelLeftAtTheHelperIsStoppedOnceItAnswers()
    {
        Rig rig;
        QList<bool> heard;
        rig.service->setTunnelLeftListener([&](bool left) { heard << left; });
        QVERIFY(rig.run(rig.service->connect("/w/c.json")).ok());
        rig.fakes.tunnel = std::nullopt; // frozen
        QVERIFY(rig.run(rig.service->disconnect(false)).ok());
        QVERIFY(rig.service->tunnelMayBeLeft());
        QCOMPARE(heard, QList<bool>{true});
        QCOMPARE(rig.fakes.stops, 0);

        rig.clock.advance(kLeftTunnelFirstLook);
        QCOMPARE(rig.fakes.stops, 1);
        QVERIFY(rig.service->tunnelMayBeLeft());
        // A stranger took the port: it is handed nothing, and looked at again.
        rig.fakes.owner = DesktopTunPortOwner::other;
        rig.clock.advance(*leftTunnelLookDelay(1));
        QCOMPARE(rig.fakes.stops, 1);
        QVERIFY(rig.service->tunnelMayBeLeft());
        // The helper again, answering: it stops the tunnel it still held.
        rig.fakes.owner = DesktopTunPortOwner::helper;
        rig.fakes.tunnel = HelperTunnelState::up;
        rig.clock.advance(*leftTunnelLookDelay(2));
        QCOMPARE(rig.fakes.stops, 2);
        QCOMPARE(rig.fakes.releases, 1);
        QVERIFY(!rig.service->tunnelMayBeLeft());
        QCOMPARE(heard, (QList<bool>{true, false}));
        rig.clock.advance(kLeftTunnelLookCeiling * 10);
        QCOMPARE(rig.fakes.stops, 2);
        QCOMPARE(rig.clock.pending(), 0);
    }

    // A tunnel left at the helper is settled first by whatever comes next: a connect stops it
    // before the engine starts, a disconnect or the quit's stop stops it although the engine
    // had stopped already. A helper still silent then fails the disconnect as unconfirmed and
    // keeps it left; after the quit no look is made.
    void theNextCallStopsALeftTunnelFirst_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("answering");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("connect") << "connect" << true << true << QStringList{"stop at the helper", "start /w/c.json"};
        QTest::newRow("disconnect") << "disconnect" << true << true << QStringList{"stop", "stop at the helper"};
        QTest::newRow("quit") << "shutdown" << true << true << QStringList{"stop", "stop at the helper"};
        QTest::newRow("disconnect, still silent")
            << "disconnect" << false << false << QStringList{"stop", "stop at the helper"};
        QTest::newRow("quit, still silent")
            << "shutdown" << false << false << QStringList{"stop", "stop at the helper"};
    }
    void theNextCallStopsALeftTunnelFirst()
    {
        QFETCH(QString, call);
        QFETCH(bool, answering);
        QFETCH(bool, ok);
        QFETCH(QStringList, order);
        Rig rig;
        QVERIFY(rig.run(rig.service->connect("/w/c.json")).ok());
        rig.fakes.tunnel = std::nullopt;
        QVERIFY(rig.run(rig.service->disconnect(false)).ok());
        QVERIFY(rig.service->tunnelMayBeLeft());
        rig.engine->calls.clear();
        rig.engine->stopError = QStringLiteral("service not started");
        rig.fakes.order = &rig.engine->calls;
        if (answering) rig.fakes.tunnel = HelperTunnelState::up;
        const DesktopTunOperationResult result = call == "connect" ? rig.run(rig.service->connect("/w/c.json"))
            : call == "disconnect"                                 ? rig.run(rig.service->disconnect())
                                                                   : rig.run(rig.service->shutdown());
        QCOMPARE(result.ok(), ok);
        if (!ok) QCOMPARE(result.failureCode, std::optional(Code::helperUnresponsive));
        QCOMPARE(rig.engine->calls, order);
        QCOMPARE(rig.fakes.releases, answering ? 1 : 0);
        QCOMPARE(rig.service->tunnelMayBeLeft(), !ok);
        // Left still: looked at again, but not once the program quits.
        const int stops = rig.fakes.stops;
        rig.clock.advance(kLeftTunnelLookCeiling);
        if (!ok && call == "disconnect") QVERIFY(rig.fakes.stops > stops);
        else QCOMPARE(rig.fakes.stops, stops);
    }

    // Only the verified helper's answer settles a tunnel of ours at the helper. A port that reads
    // closed (a frozen helper whose queue is full refuses connections as a gone one does), a
    // stranger on it, or a start that failed after a stop the helper did not confirm settle
    // nothing: the tunnel stays "may be left", never flickers to settled, and is looked at until
    // the helper, verified again, confirms.
    void aLeftTunnelIsSettledOnlyByTheHelper_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("port"); // who is on the port when the call looks
        QTest::newRow("failed start after an unconfirmed stop, port then closed") << "failed start"
                                                                                  << "closed";
        QTest::newRow("failed start after an unconfirmed stop, a stranger then") << "failed start"
                                                                                 << "other";
        QTest::newRow("disconnect with the port closed") << "disconnect"
                                                         << "closed";
        QTest::newRow("disconnect with a stranger on the port") << "disconnect"
                                                                << "other";
    }
    void aLeftTunnelIsSettledOnlyByTheHelper()
    {
        QFETCH(QString, call);
        QFETCH(QString, port);
        Rig rig;
        QList<bool> heard;
        rig.service->setTunnelLeftListener([&](bool left) { heard << left; });
        QVERIFY(rig.run(rig.service->connect("/w/c.json")).ok());
        const auto changePort = [&] {
            if (port == "closed") rig.fakes.openFromProbe = 0;
            else rig.fakes.owner = DesktopTunPortOwner::other;
        };
        if (call == "failed start") {
            rig.fakes.tunnel = std::nullopt; // frozen
            QVERIFY(rig.run(rig.service->disconnect(false)).ok());
            QCOMPARE(heard, QList<bool>{true});
            // The helper, verified, does not confirm the stop before the start; then it is gone.
            rig.engine->startError = QStringLiteral("start tun service: helper did not answer");
            rig.engine->whileStarting = changePort;
            const DesktopTunOperationResult result = rig.run(rig.service->connect("/w/c.json"));
            QCOMPARE(result.failureCode, std::optional(Code::coreStartFailed));
            QCOMPARE(result.finding, std::optional(DesktopTunFinding::startStopUnconfirmed));
        } else {
            changePort();
            rig.run(rig.service->disconnect());
            QCOMPARE(rig.engine->calls.last(), QStringLiteral("stopWithoutHelper"));
        }
        QVERIFY(rig.service->tunnelMayBeLeft());
        QCOMPARE(heard, QList<bool>{true});
        // The helper back, verified and answering: it confirms, and the looks end.
        rig.fakes.openFromProbe = 1;
        rig.fakes.owner = DesktopTunPortOwner::helper;
        rig.fakes.tunnel = HelperTunnelState::down;
        QVERIFY(test::advanceUntil(rig.clock, [&] { return !rig.service->tunnelMayBeLeft(); }));
        QCOMPARE(heard, (QList<bool>{true, false}));
        QCOMPARE(rig.clock.pending(), 0);
    }

    // A tunnel nobody ever confirms gone (the helper gone for good) is looked at in the
    // background only up to the limit; it stays "may be left", for the next call to settle.
    void theLooksAtATunnelNobodyConfirmsEnd()
    {
        Rig rig;
        QVERIFY(rig.run(rig.service->connect("/w/c.json")).ok());
        rig.fakes.openFromProbe = 0;
        rig.fakes.owner = DesktopTunPortOwner::unknown;
        QVERIFY(rig.run(rig.service->disconnect()).ok());
        QVERIFY(rig.service->tunnelMayBeLeft());
        const int checks = rig.fakes.ownerChecks;
        for (int turn = 0; turn < 2 * kLeftTunnelLookLimit && rig.clock.pending() > 0; ++turn) {
            rig.clock.advance(kLeftTunnelLookCeiling);
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.clock.pending(), 0);
        QCOMPARE(rig.fakes.ownerChecks - checks, kLeftTunnelLookLimit);
        QCOMPARE(rig.fakes.stops, 0);
        QVERIFY(rig.service->tunnelMayBeLeft());
    }

    // A disconnect that comes while a look waits for the helper goes on only after it: the
    // helper hears one stop at a time, and the look's outcome is not overwritten afterwards.
    void aDisconnectWaitsForTheLookInFlight()
    {
        Rig rig;
        QVERIFY(rig.run(rig.service->connect("/w/c.json")).ok());
        rig.fakes.tunnel = std::nullopt;
        QVERIFY(rig.run(rig.service->disconnect(false)).ok());
        rig.fakes.stopGate = std::make_shared<Latch>();
        rig.fakes.tunnel = HelperTunnelState::up;
        rig.clock.advance(kLeftTunnelFirstLook);
        QCOMPARE(rig.fakes.stops, 1);
        test::Started<DesktopTunOperationResult> stop(rig.service->disconnect());
        QCoreApplication::processEvents();
        QVERIFY(!stop.done());
        QVERIFY(rig.engine->calls.endsWith("stopWithoutHelper"));
        const auto gate = std::exchange(rig.fakes.stopGate, nullptr);
        gate->fire();
        QVERIFY(test::advanceUntil(rig.clock, [&] { return stop.done(); }));
        QVERIFY(stop.take().ok());
        // The look stopped the tunnel; the disconnect found none left.
        QCOMPARE(rig.fakes.releases, 1);
        QVERIFY(!rig.service->tunnelMayBeLeft());
        QCOMPARE(rig.clock.pending(), 0);
    }

    // A helper whose process stopped keeps its port and owner: the look at it fails only by
    // its silence.
    void aHelperThatDoesNotAnswerFailsTheLook()
    {
        Rig rig;
        rig.fakes.tunnel = std::nullopt;
        DesktopTunHelperCheck check = rig.run(rig.service->checkHelper());
        QVERIFY(check.listening && check.owner.ok());
        QVERIFY(!check.answering && !check.ok());
        rig.fakes.tunnel = HelperTunnelState::up;
        check = rig.run(rig.service->checkHelper());
        QVERIFY(check.ok());
        QCOMPARE(rig.fakes.tunnelAsks, 2);
    }

    // At start, a tunnel left up is stopped only through a listener verified as the helper:
    // nothing is asked of a closed port, a stranger or an owner that cannot be established.
    void aLeftoverTunnelIsStoppedOnlyThroughTheVerifiedHelper_data()
    {
        QTest::addColumn<int>("openFromProbe");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("helperSays"); // what the helper's stop gives
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("asked");
        QTest::newRow("no helper listens") << 0 << "helper"
                                           << "stopped"
                                           << "none" << 0;
        QTest::newRow("a stranger listens") << 1 << "other"
                                            << "stopped"
                                            << "none" << 0;
        QTest::newRow("the owner cannot be told") << 1 << "unknown"
                                                  << "stopped"
                                                  << "none" << 0;
        QTest::newRow("the helper held a tunnel") << 1 << "helper"
                                                  << "stopped"
                                                  << "stopped" << 1;
        QTest::newRow("the helper held none") << 1 << "helper"
                                              << "none"
                                              << "none" << 1;
        QTest::newRow("the helper did not confirm") << 1 << "helper"
                                                    << "failed"
                                                    << "failed" << 1;
    }
    void aLeftoverTunnelIsStoppedOnlyThroughTheVerifiedHelper()
    {
        QFETCH(int, openFromProbe);
        QFETCH(QString, owner);
        QFETCH(QString, helperSays);
        QFETCH(QString, outcome);
        QFETCH(int, asked);
        const auto stopOf = [](const QString& name) {
            return name == "stopped" ? HelperTunnelStop::stopped
                : name == "failed"   ? HelperTunnelStop::failed
                                     : HelperTunnelStop::none;
        };
        Rig rig;
        rig.fakes.openFromProbe = openFromProbe;
        rig.fakes.owner = owner == "helper" ? DesktopTunPortOwner::helper
            : owner == "other"              ? DesktopTunPortOwner::other
                                            : DesktopTunPortOwner::unknown;
        int stopsAsked = 0;
        const HelperTunnelStop answer = stopOf(helperSays);
        DesktopTunOperations ops = rig.fakes.operations();
        ops.stopHelperTunnel = [&](int port) -> QCoro::Task<HelperTunnelStop> {
            if (port != 18020) throw std::logic_error("wrong port");
            ++stopsAsked;
            co_return HelperTunnelStop(answer);
        };
        rig.service = std::make_shared<DesktopTunService>(DesktopTunPlatform::windows, rig.engine, ops, rig.clock);
        QCOMPARE(rig.run(rig.service->stopLeftoverTunnel()), stopOf(outcome));
        QCOMPARE(stopsAsked, asked);
        QVERIFY(rig.engine->calls.isEmpty());
        // One the helper did not confirm is asked after, as a stop of this run's is.
        QCOMPARE(rig.service->tunnelMayBeLeft(), outcome == "failed");
    }

    // The helper's answer to "status", as the start reads it before stopping a tunnel.
    void helperStatusAnswers_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("state"); // HelperTunnelState
        using S = HelperTunnelState;
        QTest::newRow("tunnel up") << QByteArray(R"({"ok":true,"helper":"TavrelCli","version":1,"tun":{"name":"t"}})")
                                   << int(S::up);
        QTest::newRow("no tunnel") << QByteArray(R"({"ok":true,"tun":null})") << int(S::down);
        QTest::newRow("no tunnel field") << QByteArray(R"({"ok":true})") << int(S::down);
        QTest::newRow("another token") << QByteArray(R"({"ok":false,"error":"unauthorized"})") << int(S::refused);
        QTest::newRow("tun of a wrong type") << QByteArray(R"({"ok":true,"tun":"up"})") << int(S::unreadable);
        QTest::newRow("ok as text") << QByteArray(R"({"ok":"true","tun":{}})") << int(S::unreadable);
        QTest::newRow("not JSON") << QByteArray("HTTP/1.1 400 Bad Request") << int(S::unreadable);
        QTest::newRow("empty") << QByteArray() << int(S::unreadable);
    }
    void helperStatusAnswers()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, state);
        QCOMPARE(int(helperTunnelStateFromAnswer(line.toStdString())), state);
        const std::string request = helperRequestLine("tok\"en", "tunStop");
        QCOMPARE(QByteArray::fromStdString(request), QByteArray("{\"token\":\"tok\\\"en\",\"command\":\"tunStop\"}\n"));
        QVERIFY(helperAnswerOk(R"({"ok":true,"wasStarted":true})"));
        QVERIFY(!helperAnswerOk(R"({"ok":false})"));
    }

    void shutdownKeepsTheHelper()
    {
        test::LogCapture logs;
        Rig rig;
        QVERIFY(rig.run(rig.service->shutdown()).ok());
        QCOMPARE(logs.messages("app"),
                 (QStringList{"[DesktopTun] shutdown requested", "[DesktopTun] runtime disconnect requested",
                              "[DesktopTun] helper port owner verified", "[DesktopTun] runtime stopped",
                              "[DesktopTun] persistent helper retained after shutdown"}));
        rig.engine->stopError = QStringLiteral("busy");
        logs.clear();
        QCOMPARE(rig.run(rig.service->shutdown()).failureCode, std::optional(Code::coreStopFailed));
        QVERIFY(!logs.messages("app").contains("[DesktopTun] persistent helper retained after shutdown"));
    }

    void userErrorKeys_data()
    {
        QTest::addColumn<int>("code"); // -1: none
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("detail"); // -1: none
        QTest::addColumn<QString>("key");
        using E = DesktopTunFinding;
        QTest::newRow("timeout") << int(Code::helperTimeout) << "TUN 提权服务未能启动，请重试" << -1
                                 << "desktopTun.helperTimeout";
        QTest::newRow("stop failed") << int(Code::coreStopFailed) << "busy" << -1 << "desktopTun.coreStopFailed";
        QTest::newRow("no code") << -1 << "" << -1 << "desktopTun.unknown";
        QTest::newRow("macOS unreadable") << int(Code::helperIncompatible) << "desktopTun.helperUnreadable"
                                          << int(E::helperUnreadable) << "desktopTun.helperUnreadable";
        QTest::newRow("macOS architecture")
            << int(Code::helperIncompatible) << "desktopTun.helperArchitectureMismatch"
            << int(E::helperArchitectureMismatch) << "desktopTun.helperArchitectureMismatch";
        QTest::newRow("macOS format") << int(Code::helperIncompatible) << "desktopTun.helperInvalidFormat"
                                      << int(E::helperInvalidFormat) << "desktopTun.helperInvalidFormat";
        // A message that reads like a key is only a message: the finding travels as a value.
        QTest::newRow("key-like message without a finding")
            << int(Code::helperIncompatible) << "desktopTun.helperUnreadable" << -1 << "desktopTun.helperIncompatible";
    }
    void userErrorKeys()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(int, detail);
        QFETCH(QString, key);
        DesktopTunOperationResult result;
        if (code >= 0) result.failureCode = Code(code);
        if (!message.isEmpty()) result.message = message;
        if (detail >= 0) result.finding = DesktopTunFinding(detail);
        QCOMPARE(desktopTunUserErrorKey(desktopTunUserError(result)), key);
    }
};

QTEST_GUILESS_MAIN(TestDesktopTunService)
#include "tst_desktop_tun_service.moc"
