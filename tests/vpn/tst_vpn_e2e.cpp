// End to end without a window: the real service stand-in, the engine library stand-in with its
// proxy on 127.0.0.1:13334, and the real TavrelCli helper started through the host's POSIX
// layer on a test port. A region is chosen, the connection comes up, API requests pass the
// engine's proxy, statistics and delays arrive, and disconnect reports and goes direct again.
// Also: a membership refusal, a missing helper and an engine that fails to start.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/session/auth_service.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/singbox_desktop_tun_runtime.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/desktop/notifier/desktop_connection_error_notice.h"
#include "app/core/i18n/translations.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "engine/options/config_option_repository.h"
#include "engine/proxy/active_proxy_notifier.h"
#include "host/desktop_tun_channel.h"
#include "host/posix/posix_tunnel_helper_platform.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/vpn/vpn_test_support.h"
#include "vespral.h"

using namespace tavrel;
using namespace tavrel::vpn;
using State = VpnConnectionState;
using tavrel::test::kSettleLimitMs;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(300);
}

QString nameOf(const State& s)
{
    return s.toString().section('(', 0, 0).section('.', 1);
}

} // namespace

class TestVpnEndToEnd : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    QTemporaryDir m_dir;
    quint16 m_helperPort = 0;
    host::PosixTunnelHelperPlatform m_platform{TAVREL_BIN_DIR};
    vespral::BinaryMessenger m_messenger;
    std::unique_ptr<host::DesktopTunChannel> m_channel;

    struct Session {
        std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
        std::unique_ptr<di::Container> c;
        QStringList states;
        di::Subscription keep;
        std::shared_ptr<VpnConnectionNotifier> vpn() { return c->notifier(vpnConnectionNotifierProvider); }
        ~Session()
        {
            // The library outlives the container: leave it stopped, with nothing posting.
            keep = {};
            if (c) test::await(c->read(engine::singboxServiceProvider)->stop().run(), kSettleLimitMs);
            QTest::qWait(200);
        }
        State state() { return c->read(vpnConnectionNotifierProvider); }
    };

    std::unique_ptr<Session> session(int userId, QString helperFolder = TAVREL_BIN_DIR)
    {
        auto s = std::make_unique<Session>();
        const QString working = m_dir.path();
        s->c = std::make_unique<di::Container>(std::vector<di::Override>{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            api::desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system())),
            preferenceStorageProvider.overrideWithValue(s->store),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
            test::engineFoldersAt(working),
            engine::singboxLibraryPathProvider.overrideWithValue(QStringLiteral(LIBCORE_PATH)),
            engine::profileRepositoryProvider.overrideWithValue(std::make_shared<test::NoProfiles>()),
            engine::connectionPlatformSourceProvider.overrideWithValue(std::make_shared<test::ElevatedPlatform>()),
            // The product's helper port is 18020; the test's own port keeps suites apart.
            vpnDesktopTunServiceProvider.overrideWith([this, helperFolder](di::Ref& ref) {
                auto environment = DesktopTunAdapterEnvironment::system();
                environment.executableDirectory = helperFolder;
                environment.invokeChannel = desktopTunChannelOn(&m_messenger);
                const auto adapter = std::make_shared<DesktopTunPlatformAdapter>(
                    engine::requireDirectories(ref).workingDir, DesktopTunPlatform::linuxDesktop, environment);
                return std::make_shared<DesktopTunService>(
                    DesktopTunPlatform::linuxDesktop,
                    std::make_shared<SingboxDesktopTunRuntime>(ref.read(engine::singboxServiceProvider),
                                                               ref.read(engine::configOptionRepositoryProvider)),
                    adapter->operations(), Clock::system(), m_helperPort);
            }),
        });
        di::Container& c = *s->c;
        test::await(c.future(sharedPreferencesProvider));
        test::await(c.future(engine::sharedPreferencesProvider));
        test::await(c.future(appInfoProvider));
        test::await(c.future(engine::appDirectoriesProvider));
        test::await(c.read(engine::singboxServiceProvider)->init());
        test::await(c.notifier(AuthService::accessToken)->update(m_backend.issueToken(userId)));
        test::await(c.notifier(AuthService::userId)->update(QString::number(userId)));
        test::await(c.future(api::domainCheckNotifierProvider), kSettleLimitMs);
        auto* raw = s.get();
        s->keep = c.listen(vpnConnectionNotifierProvider, [raw](const State& st) { raw->states << nameOf(st); });
        return s;
    }

    /// Picks the first region's member line, as the region list page does.
    void chooseRegion(Session& s)
    {
        const auto regions = s.c->notifier(node::nodeNotifierProvider);
        test::await(regions->loadNodeList(), kSettleLimitMs);
        const auto* loaded = std::get_if<node::NodeStateSuccess>(regions->state().get());
        QVERIFY(loaded && !loaded->regions.empty());
        const node::Region region = loaded->regions.front();
        QCOMPARE(region.lines.size(), size_t(3));
        test::await(s.c->read(vpnPersistenceServiceProvider)
                        ->saveSelectedServer(region.countryName, region.isoCode, region.lines.at(1).lineId));
        s.c->invalidate(vpnPersistenceServiceProvider);
    }

    QByteArray helperToken() const
    {
        QFile file(m_dir.filePath("tunnel-auth-token"));
        file.open(QIODevice::ReadOnly);
        return file.readAll().trimmed();
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0) QSKIP("the helper starts directly only as root");
        QVERIFY(m_backend.start());
        m_helperPort = freePort();
        qputenv("TAVREL_HELPER_PORT", QByteArray::number(m_helperPort));
        m_channel = std::make_unique<host::DesktopTunChannel>(&m_messenger, m_platform, m_helperPort);
    }

private:
    /// Ends the helper with its own shutdown command, so its port is free again.
    void stopHelper()
    {
        if (!m_helperPort || !portOpen(m_helperPort)) return;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_helperPort);
        if (socket.waitForConnected(1000)) {
            socket.write("{\"token\":\"" + helperToken() + "\",\"command\":\"shutdown\"}\n");
            socket.waitForBytesWritten(1000);
            socket.waitForReadyRead(1000);
        }
        if (!QTest::qWaitFor([&] { return !portOpen(m_helperPort); }, 3000)) {
            const auto pid = m_platform.findTcpListenerProcess(m_helperPort);
            if (pid != 0 && pid != host::kUnknownListenerProcess) ::kill(pid_t(pid), SIGTERM);
        }
    }

    /// A request through the session's current API client; true when the service answered.
    static bool serviceAnswers(Session& s)
    {
        const auto client = s.c->read(api::httpClientProvider);
        const auto echo = test::await(client->request<api::RawData>(QStringLiteral("/api/echo"), api::Method::get, {},
                                                                    [](const api::Json& j) { return api::RawData{j}; }),
                                      kSettleLimitMs);
        return echo && *echo;
    }

private slots:

    void cleanupTestCase()
    {
        stopHelper();
        m_channel.reset();
    }

    void connectsThroughTheEngineAndBack()
    {
        test::LogCapture logs;
        auto s = session(7);
        chooseRegion(*s);
        m_backend.reset();
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
        for (const char* step : {"fetchingNodes", "fetchingConfigs", "connecting", "connected"})
            QVERIFY2(s->states.contains(step), qPrintable(s->states.join(',')));
        QVERIFY(s->c->read(isVpnConnectedProvider));
        QVERIFY(QTest::qWaitFor([&] { return m_backend.count("/api/start_connect") == 1; }, kSettleLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return s->store->get("vpn_connect_id").has_value(); }, kSettleLimitMs));

        // The API client now goes through the engine's proxy: the proxy counts the traffic.
        const auto service = s->c->read(engine::singboxServiceProvider);
        std::optional<engine::SingboxStats> stats;
        auto statsSubscription = service->watchStats()->listen([&](const auto& e) {
            if (e) stats = *e;
        });
        const auto client = s->c->read(api::httpClientProvider);
        QVERIFY(client->usesLocalProxy());
        const auto echo = test::await(client->request<api::RawData>(QStringLiteral("/api/echo"), api::Method::get, {},
                                                                    [](const api::Json& j) { return api::RawData{j}; }),
                                      kSettleLimitMs);
        QVERIFY(echo && *echo);
        QVERIFY(QTest::qWaitFor([&] { return stats && stats->uplinkTotal > 0 && stats->downlinkTotal > 0; },
                                kSettleLimitMs));

        // The delay test ran, once the engine listed its groups, on the active item "auto" (the
        // group the engine makes over the nodes), and its measurement reached that item.
        QVERIFY(QTest::qWaitFor([&] { return logs.messages("ActiveProxyNotifier").contains("testing group: [auto]"); },
                                kSettleLimitMs));
        di::Subscription delays = s->c->listen(
            engine::activeProxyNotifierProvider, [](const AsyncValue<engine::ProxyItemEntity>&) {}, true);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto item = s->c->read(engine::activeProxyNotifierProvider).valueOrNull();
                         return item && item->tag == QStringLiteral("auto") && item->urlTestDelay != 0;
                     },
                     kSettleLimitMs),
                 "no delay reached the active item");

        // Disconnect: the stop report, the facts cleared, the client direct again.
        test::await(s->vpn()->disconnect(), kSettleLimitMs);
        QVERIFY(QTest::qWaitFor([&] { return s->state().is<State::Disconnected>(); }, kSettleLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return m_backend.count("/api/stop_connect") == 1; }, kSettleLimitMs));
        QVERIFY(!s->store->get("vpn_connected_at"));
        QVERIFY(!s->c->read(api::httpClientProvider)->usesLocalProxy());
        QVERIFY(!portOpen(13334));
    }

    void anEngineThatStopsByItselfLeavesTheClientDirect()
    {
        auto s = session(7);
        chooseRegion(*s);
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
        QVERIFY(s->c->read(api::httpClientProvider)->usesLocalProxy());

        // The engine stops without the notifier asking: its proxy is gone.
        test::await(s->c->read(engine::singboxServiceProvider)->stop().run(), kSettleLimitMs);
        QVERIFY(QTest::qWaitFor([&] { return !s->state().is<State::Connected>(); }, kSettleLimitMs));
        QVERIFY(!portOpen(13334));
        QVERIFY(!s->c->read(api::httpClientProvider)->usesLocalProxy());
        QVERIFY(serviceAnswers(*s));
        // A client rebuilt for a new token starts direct too, and the next attempt fetches its nodes.
        test::await(s->c->notifier(AuthService::accessToken)->update(m_backend.issueToken(7)));
        QVERIFY(!s->c->read(api::httpClientProvider)->usesLocalProxy());
        QVERIFY(serviceAnswers(*s));
        m_backend.reset();
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
        QVERIFY(s->c->read(api::httpClientProvider)->usesLocalProxy());
    }

    // The helper is killed while connected: within a few seconds the client stops the engine,
    // reports the session ended, goes direct and shows the error, which the notice explains.
    void aKilledHelperIsNoticed()
    {
        auto s = session(7);
        chooseRegion(*s);
        m_backend.reset();
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
        QVERIFY(QTest::qWaitFor([&] { return s->store->get("vpn_connect_id").has_value(); }, kSettleLimitMs));
        const auto pid = m_platform.findTcpListenerProcess(m_helperPort);
        QVERIFY(pid != 0 && pid != host::kUnknownListenerProcess);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Error>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
        QCOMPARE(s->state(), State(State::Error{failure::Dropped::helperStopped}));
        QVERIFY(!portOpen(13334));
        QVERIFY(!s->c->read(api::httpClientProvider)->usesLocalProxy());
        QVERIFY(QTest::qWaitFor([&] { return m_backend.count("/api/stop_connect") == 1; }, kSettleLimitMs));
        // The notice says the connection dropped and why, not that a connection failed.
        const auto failure = desktop::desktopConnectionFailure(s->state());
        QVERIFY(failure);
        QCOMPARE(desktopConnectionErrorTitleKey(*failure), QStringLiteral("desktopConnectionError.droppedTitle"));
        QCOMPARE(Translations().text(desktopConnectionErrorTextKey(*failure)),
                 QStringLiteral("连接服务已停止运行，连接已断开。请重新连接；若仍失败，请将 app.log 发给客服。"));
        // The next connect starts the helper again.
        s->vpn()->clearOverride();
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                 qPrintable(s->state().toString()));
    }

    // Whoever listens on the helper's port without being the helper hears nothing from the
    // client or its engine (least of all the helper's token): not at disconnect, connect or quit.
    void aForeignListenerOnTheHelperPortHearsNothing()
    {
        QTcpServer stranger;
        QByteArray heard;
        QList<QTcpSocket*> callers;
        QObject::connect(&stranger, &QTcpServer::newConnection, &stranger, [&] {
            while (QTcpSocket* caller = stranger.nextPendingConnection()) {
                callers << caller;
                QObject::connect(caller, &QTcpSocket::readyRead, caller,
                                 [&heard, caller] { heard += caller->readAll(); });
            }
        });
        {
            auto s = session(7);
            chooseRegion(*s);
            test::await(s->vpn()->connect(), kSettleLimitMs);
            QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Connected>(); }, kSettleLimitMs),
                     qPrintable(s->state().toString()));

            // The helper is killed and a stranger takes its port at once, before the client had a
            // turn of its event loop: the port answers, but its listener is not the helper. The
            // connection ends as with a dead helper, and the screen says why.
            const auto pid = m_platform.findTcpListenerProcess(m_helperPort);
            QVERIFY(pid != 0 && pid != host::kUnknownListenerProcess);
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
            for (int tries = 0; tries < 400 && !stranger.isListening(); ++tries) {
                if (!stranger.listen(QHostAddress::LocalHost, m_helperPort)) ::usleep(5000);
            }
            QVERIFY(stranger.isListening());
            QVERIFY2(QTest::qWaitFor([&] { return !s->state().is<State::Connected>(); }, kSettleLimitMs),
                     "the connection still shows as connected with a stranger on the helper's port");
            QVERIFY2(QTest::qWaitFor([&] { return s->state().is<State::Error>(); }, kSettleLimitMs),
                     qPrintable(s->state().toString()));
            QCOMPARE(s->state(), State(State::Error{failure::Dropped::helperPortTaken}));
            QTest::qWait(200);
            QVERIFY2(heard.isEmpty(), qPrintable(QStringLiteral("%1 bytes reached the stranger").arg(heard.size())));
            // The engine stopped, and the API client is direct again.
            QVERIFY(!portOpen(13334));
            QVERIFY(!s->c->read(api::httpClientProvider)->usesLocalProxy());
            const auto notice = desktop::desktopConnectionFailure(s->state());
            QVERIFY(notice);
            QCOMPARE(Translations().text(desktopConnectionErrorTitleKey(*notice)), QStringLiteral("连接已断开"));

            s->vpn()->clearOverride();
            test::await(s->vpn()->connect(), kSettleLimitMs);
            QCOMPARE(s->state(), State(State::Error{DesktopTunFailureCode::portOccupied}));
            QVERIFY(!portOpen(13334));

            test::await(s->vpn()->shutdownDesktopTun(), kSettleLimitMs);
        }
        QTest::qWait(300);
        QVERIFY2(heard.isEmpty(), qPrintable(QStringLiteral("%1 bytes reached the stranger").arg(heard.size())));
        stranger.close();
    }

    void aMembershipRefusalAsksForMembership()
    {
        auto s = session(40043);
        chooseRegion(*s);
        test::await(s->vpn()->connect(), kSettleLimitMs);
        const State outcome = s->state();
        const auto* refused = outcome.as<State::PermissionError>();
        QVERIFY2(refused, qPrintable(outcome.toString()));
        QCOMPARE(refused->code, 40043);
        QVERIFY(!refused->message.isEmpty());
    }

    void aMissingHelperGivesItsKey()
    {
        QTemporaryDir empty;
        auto s = session(7, empty.path());
        chooseRegion(*s);
        test::await(s->vpn()->connect(), kSettleLimitMs);
        QCOMPARE(s->state(), State(State::Error{DesktopTunFailureCode::helperMissing}));
    }

    void anEngineThatFailsToStartIsExplained()
    {
        qputenv("LIBCORE_STANDIN_FAIL_START", "start service: listen tcp 127.0.0.1:13334: address already in use");
        auto s = session(7);
        chooseRegion(*s);
        test::await(s->vpn()->connect(), kSettleLimitMs);
        qunsetenv("LIBCORE_STANDIN_FAIL_START");
        // The engine starts inside the TUN service, so the attempt ends in that service's key,
        // which the connection-error notice turns into the user's words.
        const State outcome = s->state();
        QCOMPARE(outcome, State(State::Error{DesktopTunFailureCode::coreStartFailed}));
        const auto failure = desktop::desktopConnectionFailure(outcome);
        QVERIFY(failure);
        const QString key = desktopConnectionErrorTextKey(*failure);
        QCOMPARE(key, QStringLiteral("desktopConnectionError.coreStartFailed"));
        QCOMPARE(Translations().text(key),
                 QStringLiteral("网络核心启动失败，请重试；若仍失败，请将 app.log 发给客服。"));
        QVERIFY(!portOpen(13334));
    }
};

// The engine library's threads stay with the process (it is never unloaded): end the process
// at once after the run, as the program itself does, rather than in static destruction.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rc = 0;
    {
        TestVpnEndToEnd test;
        rc = QTest::qExec(&test, argc, argv);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(rc);
}
#include "tst_vpn_e2e.moc"
