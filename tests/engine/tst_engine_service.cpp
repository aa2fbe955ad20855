// The bindings and the engine service against the real stand-in library, loaded by path:
// the library's place, a failed open that succeeds once the file is there, the status
// sequence, statistics with traffic that really crossed the proxy, active groups and URL tests.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "engine/bindings/receive_port.h"
#include "engine/bindings/singbox_native_library.h"
#include "engine/service/singbox_service.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::engine;

namespace {

/// Every event of a stream, kept while it lives.
template <class T>
struct Collector {
    std::vector<typename Stream<T>::Event> events;
    StreamSubscription subscription;
    explicit Collector(const std::shared_ptr<Stream<T>>& stream)
    {
        subscription = stream->listen([this](const typename Stream<T>::Event& e) { events.push_back(e); });
    }
    /// Waits for an event that satisfies `pred` among those after `from`; its index or -1.
    template <class Pred>
    int waitFor(Pred pred, size_t from = 0, int timeoutMs = 8000)
    {
        int found = -1;
        // The index says whether it came; the wait's own answer adds nothing.
        (void)QTest::qWaitFor(
            [&] {
                for (size_t i = from; i < events.size(); ++i)
                    if (pred(events[i])) return (found = int(i)) >= 0;
                return false;
            },
            timeoutMs);
        return found;
    }
};

QStringList statusTexts(const std::vector<Stream<SingboxStatus>::Event>& events, size_t from = 0)
{
    QStringList out;
    for (size_t i = from; i < events.size(); ++i)
        out << (events[i] ? describe(*events[i]) : "error: " + QString::fromStdString(events[i].error().message));
    return out;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

/// Echoes every byte back, on the test's event loop.
class EchoServer : public QTcpServer {
public:
    EchoServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
        });
    }
};

/// The folders and the configuration file of one engine run.
struct Run {
    QTemporaryDir dir;
    QString base, working, temp;
    quint16 mixedPort = freePort();
    EchoServer echo;
    quint16 closedPort = freePort();
    QString config;

    Run()
    {
        for (const char* sub : {"base", "work", "temp"}) QDir().mkpath(dir.filePath(sub));
        base = dir.filePath("base");
        working = dir.filePath("work");
        temp = dir.filePath("temp");
        config = dir.filePath("work/configs/tavrel_runtime.json");
        QDir().mkpath(QFileInfo(config).absolutePath());
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral(
                    R"({"inbounds":[{"type":"mixed","tag":"mixed-in","listen":"127.0.0.1","listen_port":%1}],)"
                    R"("outbounds":[{"type":"selector","tag":"select","outbounds":["auto","node-1"],"default":"auto"},)"
                    R"({"type":"urltest","tag":"auto","outbounds":["node-1","node-2"]},)"
                    R"({"type":"vless","tag":"node-1","server":"127.0.0.1","server_port":%2},)"
                    R"({"type":"trojan","tag":"node-2","server":"127.0.0.1","server_port":%3}]})")
                    .arg(mixedPort)
                    .arg(echo.serverPort())
                    .arg(closedPort)
                    .toUtf8());
    }
    Directories directories() const { return Directories{base, temp, working}; }
};

std::shared_ptr<SingboxService> serviceAt(const QString& path)
{
    return makeFFISingboxService(std::make_shared<SingboxBindings>(path));
}

EngineResult run(const EngineTask& task)
{
    return test::await(task.run(), 10000);
}

/// A service over the stand-in library, initialised and set up for `r`; null when set-up failed.
std::shared_ptr<SingboxService> setUpFor(const Run& r)
{
    auto service = serviceAt(LIBCORE_PATH);
    test::await(service->init());
    return run(service->setup(r.directories(), false)) ? service : nullptr;
}

bool isStatus(const Stream<SingboxStatus>::Event& e, const QString& text)
{
    return e && describe(*e) == text;
}

const QString kStopped = "SingboxStatus.stopped(alert: null, message: null)";

} // namespace

class TestEngineService : public QObject {
    Q_OBJECT
private slots:
    void libraryPlace_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no test variable") << false << QByteArray() << "/app/data/libcore.so";
        QTest::newRow("test variable") << true << QByteArray("1") << "/app/data/libcore/libcore.so";
        QTest::newRow("test variable empty") << true << QByteArray("") << "/app/data/libcore/libcore.so";
    }
    void libraryPlace()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        if (set) qputenv("VESPRAL_TEST", value);
        else qunsetenv("VESPRAL_TEST");
        QCOMPARE(nativeLibraryPath("/app/data"), expected);
        qunsetenv("VESPRAL_TEST");
    }

    void aLibraryThatAppearsLaterIsOpenedOnTheNextUse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("libcore.so");
        auto bindings = std::make_shared<SingboxBindings>(path);
        auto service = makeFFISingboxService(bindings);
        test::LogCapture logs;
        QVERIFY_THROWS_EXCEPTION(NativeLibraryError, run(service->stop()));
        QVERIFY(logs.messages("FFISingboxService").contains("singbox native libs path: \"" + path + "\""));

        QVERIFY(QFile::copy(LIBCORE_PATH, path));
        // Once the file is there it opens; stopping a stopped engine is the library's failure text.
        const auto stopped = run(service->stop());
        QCOMPARE(stopped.error(), "instance not started");
        // Before set-up the library answers with a failure text, passed on unchanged.
        const auto started = run(service->start(dir.filePath("none.json"), false));
        QCOMPARE(started.error(), "engine is not set up");
    }

    void statusSequenceOfAStartRestartAndStop()
    {
        Run r;
        auto service = serviceAt(LIBCORE_PATH);
        QVERIFY_THROWS_EXCEPTION(SingboxServiceError, service->setup(r.directories(), false));
        test::await(service->init());
        QVERIFY_THROWS_EXCEPTION(SingboxServiceError, test::await(service->init()));
        Collector<SingboxStatus> status(service->watchStatus());
        QCOMPARE(statusTexts(status.events), QStringList{kStopped});

        QVERIFY(run(service->setup(r.directories(), false)).has_value());
        QVERIFY(run(service->changeOptions(SingboxConfigOption{})).has_value());
        test::LogCapture logs;
        const EngineTask start = service->start(r.config, false);
        QVERIFY(logs.messages("FFISingboxService").contains("starting, memory limit: [true]"));
        QVERIFY(run(start).has_value());
        QVERIFY(status.waitFor([](auto& e) { return isStatus(e, "SingboxStatus.started()"); }) > 0);
        QCOMPARE(statusTexts(status.events, 1), (QStringList{"SingboxStatus.starting()", "SingboxStatus.started()"}));

        // Starting twice is the library's failure, with no new status.
        const auto again = run(service->start(r.config, false));
        QCOMPARE(again.error(), "instance not stopped");

        const size_t beforeRestart = status.events.size();
        const EngineTask restart = service->restart(r.config, true);
        QVERIFY(logs.messages("FFISingboxService").contains("restarting, memory limit: [false]"));
        QVERIFY(run(restart).has_value());
        QVERIFY(status.waitFor([](auto& e) { return isStatus(e, "SingboxStatus.started()"); }, beforeRestart) > 0);
        QCOMPARE(
            statusTexts(status.events, beforeRestart),
            (QStringList{"SingboxStatus.stopping()", kStopped, "SingboxStatus.starting()", "SingboxStatus.started()"}));

        // One stop task run twice calls the library twice; the second finds nothing running.
        const size_t beforeStop = status.events.size();
        const EngineTask stop = service->stop();
        QVERIFY(run(stop).has_value());
        QCOMPARE(run(stop).error(), "instance not started");
        QVERIFY(QTest::qWaitFor([&] { return status.events.size() >= beforeStop + 3; }, 5000));
        QCOMPARE(statusTexts(status.events, beforeStop), (QStringList{"SingboxStatus.stopping()", kStopped, kStopped}));

        // A late listener gets the latest status first.
        Collector<SingboxStatus> late(service->watchStatus());
        QCOMPARE(statusTexts(late.events), QStringList{kStopped});
    }

    void aFailedStartReportsItsTextUnchanged()
    {
        Run r;
        auto service = serviceAt(LIBCORE_PATH);
        test::await(service->init());
        Collector<SingboxStatus> status(service->watchStatus());
        QVERIFY(run(service->setup(r.directories(), false)).has_value());
        const QString missing = r.dir.filePath("配置/节点.json");
        const auto started = run(service->start(missing, false));
        QVERIFY(!started);
        // The path went to the library and came back in the failure text, letter for letter.
        QVERIFY2(started.error().startsWith("read config: open " + missing + ": "), qPrintable(started.error()));
        QVERIFY(status.waitFor([](auto& e) {
            return e && std::holds_alternative<SingboxStopped>(*e) && std::get<SingboxStopped>(*e).alert;
        }) > 0);
        const auto stopped = std::get<SingboxStopped>(*status.events.back());
        QCOMPARE(stopped.alert, std::optional(SingboxAlert::emptyConfiguration));
        QCOMPARE(stopped.message, std::optional(started.error()));
    }

    void statisticsCountTheTrafficThroughTheProxy()
    {
        Run r;
        auto service = setUpFor(r);
        QVERIFY(service);
        QVERIFY(run(service->start(r.config, false)).has_value());

        auto stats = service->watchStats();
        QVERIFY(service->watchStats() == stats); // shared while it has listeners: one engine client
        Collector<SingboxStats> samples(stats);
        QVERIFY(samples.waitFor([](auto& e) { return e.has_value(); }) >= 0);

        // 6000 bytes up and back down through an HTTP CONNECT tunnel of the mixed proxy.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, r.mixedPort);
        QVERIFY(client.waitForConnected(3000));
        client.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                         .arg(r.echo.serverPort())
                         .toLatin1());
        QByteArray reply;
        QVERIFY(QTest::qWaitFor(
            [&] {
                reply += client.readAll();
                return reply.contains("\r\n\r\n");
            },
            5000));
        QVERIFY(reply.startsWith("HTTP/1.1 200"));
        const QByteArray payload(6000, 'x');
        client.write(payload);
        QByteArray echoed;
        QVERIFY(QTest::qWaitFor(
            [&] {
                echoed += client.readAll();
                return echoed.size() >= payload.size();
            },
            5000));
        const int counted =
            samples.waitFor([&](auto& e) { return e && e->uplinkTotal >= 6000 && e->downlinkTotal >= 6000; });
        QVERIFY2(counted >= 0, "the statistics never showed the traffic");
        QVERIFY(samples.events[counted]->connectionsIn >= 1);
        client.close();

        // The last listener leaving stops the client; the next call starts a new one.
        samples.subscription.cancel();
        stats.reset();
        auto fresh = service->watchStats();
        Collector<SingboxStats> more(fresh);
        QVERIFY(more.waitFor([](auto& e) { return e.has_value(); }) >= 0);
        more.subscription.cancel();
        QVERIFY(run(service->stop()).has_value());
    }

    void activeGroupsAndUrlTests()
    {
        Run r;
        auto service = setUpFor(r);
        QVERIFY(service);
        QVERIFY(run(service->start(r.config, false)).has_value());

        Collector<std::vector<SingboxOutboundGroup>> groups(service->watchActiveGroups());
        const auto hasGroups = [](auto& e) { return e && e->size() == 2; };
        QVERIFY(groups.waitFor(hasGroups) >= 0);
        const auto& first = *groups.events[groups.waitFor(hasGroups)];
        QCOMPARE(first[0].tag, "select");
        QCOMPARE(first[0].type, ProxyType::selector);
        QCOMPARE(first[0].selected, "auto");
        QCOMPARE(first[1].type, ProxyType::urltest);

        const size_t before = groups.events.size();
        QVERIFY(run(service->urlTest("auto")).has_value());
        const int measured =
            groups.waitFor([](auto& e) { return e && e->size() == 2 && (*e)[1].items[0].urlTestDelay > 0; }, before);
        QVERIFY(measured >= 0);
        const auto& auto_ = (*groups.events[measured])[1];
        QVERIFY(auto_.items[0].urlTestDelay >= 1 && auto_.items[0].urlTestDelay <= 65000); // the echo server answers
        QCOMPARE(auto_.items[1].urlTestDelay, 65535); // nothing listens there
        QCOMPARE(auto_.selected, "node-1");

        const auto unknown = run(service->urlTest("nowhere"));
        QCOMPARE(unknown.error(), "outbound group not found: nowhere");
        groups.subscription.cancel();
        QVERIFY(run(service->stop()).has_value());
    }

    void messagesThatAreNoTextAreStreamErrors()
    {
        Run r;
        auto service = serviceAt(LIBCORE_PATH);
        test::await(service->init());
        qputenv("LIBCORE_STANDIN_NON_TEXT", "1");
        const bool setUp = run(service->setup(r.directories(), false)).has_value();
        qunsetenv("LIBCORE_STANDIN_NON_TEXT");
        QVERIFY(setUp);
        test::LogCapture logs;
        Collector<SingboxStats> samples(service->watchStats());
        QVERIFY(samples.waitFor([](auto& e) { return e.has_value(); }) > 0);
        QCOMPARE(samples.events[0].error().message, "invalid type");
        QVERIFY(logs.messages("FFISingboxService")
                    .contains("[service status client] unexpected type, msg: <message that is not a text>"));
        samples.subscription.cancel();
        QVERIFY(run(service->setup(r.directories(), false)).has_value()); // hooks off again
    }

    void aCommandClientBeforeSetUpIsRefused()
    {
        // A copy of its own: in this process the shared library has long been set up.
        QTemporaryDir dir;
        const QString path = dir.filePath("libcore.so");
        QVERIFY(QFile::copy(LIBCORE_PATH, path));
        Run r;
        auto service = serviceAt(path);
        test::await(service->init());
        test::LogCapture logs;
        QVERIFY_THROWS_EXCEPTION(SingboxServiceError, service->watchStats());
        QVERIFY(logs.messages("FFISingboxService")
                    .contains("error starting status command: command client: setupOnce has not been called"));
        QVERIFY_THROWS_EXCEPTION(SingboxServiceError, service->watchActiveGroups());

        // Nothing was cached: once set up, the next call starts a client that reports.
        QVERIFY(run(service->setup(r.directories(), false)).has_value());
        Collector<SingboxStats> samples(service->watchStats());
        QVERIFY(samples.waitFor([](auto& e) { return e.has_value(); }) >= 0);
    }

    void theFirstStatusListenerGetsTheSeedThenEachQueuedEventOnce()
    {
        Run r;
        auto service = setUpFor(r);
        QVERIFY(service);
        // The engine reports while nobody listens: its messages wait in the port.
        QVERIFY(run(service->start(r.config, false)).has_value());
        QCoreApplication::processEvents();

        Collector<SingboxStatus> first(service->watchStatus());
        QCOMPARE(statusTexts(first.events),
                 (QStringList{kStopped, "SingboxStatus.starting()", "SingboxStatus.started()"}));
        Collector<SingboxStatus> second(service->watchStatus());
        QCOMPARE(statusTexts(second.events), QStringList{"SingboxStatus.started()"});
        QVERIFY(run(service->stop()).has_value());
        QVERIFY(second.waitFor([](auto& e) { return isStatus(e, kStopped); }) > 0);
        QCOMPARE(statusTexts(first.events, 3), (QStringList{"SingboxStatus.stopping()", kStopped}));
    }

    void aStaleStatisticsStreamLeavesTheLiveClientAlone()
    {
        Run r;
        auto service = setUpFor(r);
        QVERIFY(service);

        auto stale = service->watchStats();
        Collector<SingboxStats> once(stale);
        QVERIFY(once.waitFor([](auto& e) { return e.has_value(); }) >= 0);
        once.subscription.cancel(); // its client stops; `stale` is finished

        auto live = service->watchStats();
        QVERIFY(live != stale);
        Collector<SingboxStats> samples(live);
        QVERIFY(samples.waitFor([](auto& e) { return e.has_value(); }) >= 0);

        // Listening to the finished stream again and leaving touches neither the live client
        // nor the cache.
        test::LogCapture logs;
        Collector<SingboxStats> again(stale);
        again.subscription.cancel();
        QVERIFY(!logs.messages("FFISingboxService").contains("stopping stats command client"));
        QVERIFY(service->watchStats() == live);
        const size_t seen = samples.events.size();
        QVERIFY2(samples.waitFor([](auto& e) { return e.has_value(); }, seen, 4000) >= 0,
                 "the live client was stopped");
        QVERIFY(again.events.empty());
    }

    void aStreamNobodyListensToStopsItsClientWhenDropped()
    {
        Run r;
        auto service = setUpFor(r);
        QVERIFY(service);
        test::LogCapture logs;
        auto stats = service->watchStats();
        auto groups = service->watchActiveGroups();
        QVERIFY(!logs.messages("FFISingboxService").contains("stopping stats command client"));
        stats.reset();
        groups.reset();
        QVERIFY(logs.messages("FFISingboxService").contains("stopping stats command client"));
        QVERIFY(logs.messages("FFISingboxService.[ActiveGroupsClient]").contains("stopping"));
    }

    void aPortKeepsOnlyTheNewestMessagesUntilSomeoneListens()
    {
        ReceivePort port(QStringLiteral("stats"));
        const int posted = int(ReceivePort::kMaxWaiting) + 10;
        for (int i = 0; i < posted; ++i) {
            const std::string text = std::to_string(i);
            QCOMPARE(ReceivePort::postingApi()->post(nullptr, port.number(), text.data(), text.size()), 1);
        }
        QCoreApplication::processEvents();
        QCOMPARE(port.waiting(), ReceivePort::kMaxWaiting);
        std::vector<std::string> received;
        port.listen([&](const PortMessage& m) { received.push_back(m.text); });
        QCOMPARE(received.size(), ReceivePort::kMaxWaiting);
        QCOMPARE(received.front(), std::to_string(posted - int(ReceivePort::kMaxWaiting)));
        QCOMPARE(received.back(), std::to_string(posted - 1));
    }
};

QTEST_GUILESS_MAIN(TestEngineService)
#include "tst_engine_service.moc"
