#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "app/feature/network_tools/data/ping_test_service.h"
#include "app/feature/network_tools/data/port_scan_service.h"
#include "app/feature/network_tools/model/host_input.h"
#include "app/feature/network_tools/notifier/ping_test_controller.h"
#include "app/feature/network_tools/notifier/port_scan_controller.h"
#include "tests/network_tools/loopback_listeners.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"

using namespace tavrel;
using namespace tavrel::tools;

namespace {

/// Names and ports as a test scripts them, on the fake clock. Unscripted names are taken as
/// literal addresses; unscripted ports refuse after 1 ms (the host's own answer).
class FakeSockets final : public ToolSockets {
public:
    struct Answer {
        ConnectOutcome outcome = ConnectOutcome::refused;
        qint64 ms = 1;
        QString error = QStringLiteral("Connection refused");
    };
    explicit FakeSockets(FakeClock& clock) : m_clock(clock), m_start(clock.monotonicMs()) { }
    /// Fake milliseconds since this test's sockets were made.
    qint64 since() const { return m_clock.monotonicMs() - m_start; }

    std::map<QString, std::expected<std::vector<QHostAddress>, QString>> names;
    std::map<int, Answer> ports;
    std::vector<std::pair<qint64, int>> attempts; ///< (start ms, port)
    int lookups = 0;
    int open = 0;
    int mostOpen = 0;

    QCoro::Task<std::expected<std::vector<QHostAddress>, QString>> lookup(QString host, Millis) override
    {
        ++lookups;
        const auto it = names.find(host);
        if (it != names.end()) co_return it->second;
        co_return std::vector<QHostAddress>{QHostAddress(host)};
    }
    QCoro::Task<ConnectAttempt> connect(QHostAddress, quint16 port, Millis limit) override
    {
        attempts.push_back({since(), int(port)});
        const auto it = ports.find(port);
        const Answer answer = it != ports.end() ? it->second : Answer{};
        const qint64 ms = answer.outcome == ConnectOutcome::timedOut ? limit.count() : answer.ms;
        mostOpen = std::max(mostOpen, ++open);
        co_await m_clock.sleep(Millis(ms));
        --open;
        co_return ConnectAttempt{answer.outcome, ms * 1000 + 250,
                                 answer.outcome == ConnectOutcome::connected ? QString() : answer.error};
    }

private:
    FakeClock& m_clock;
    qint64 m_start;
};

PingResult ok(qint64 sequence, qint64 time)
{
    return PingResult{sequence, time, 64, true, std::nullopt, 80};
}
PingResult failed(qint64 sequence)
{
    return PingResult{sequence, 0, 0, false, QStringLiteral("Connection timeout"), 443};
}

/// Everything one ping run delivered, with the fake time of each event.
struct Recorded {
    std::vector<std::pair<qint64, PingProgressEvent>> events;
    bool done = false;
    std::vector<PingResult> results() const
    {
        std::vector<PingResult> out;
        for (const auto& [at, e] : events)
            if (e.result) out.push_back(*e.result);
        return out;
    }
};

} // namespace

class TestPingPortScan : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    std::shared_ptr<MemoryPreferenceStore> m_store;
    std::shared_ptr<FakeSockets> m_sockets;

    std::unique_ptr<PingSubscription> ping(PingTestService& service, const QString& host, int count, Recorded& out)
    {
        PingListener listener;
        listener.onEvent = [this, &out](const PingProgressEvent& e) { out.events.push_back({m_sockets->since(), e}); };
        listener.onDone = [&out] { out.done = true; };
        return service.pingStream(host, count, std::move(listener));
    }
    bool runUntil(const std::function<bool()>& done)
    {
        return test::advanceUntil(m_clock, done, {Millis(1), 0, 200000});
    }

private slots:
    void init()
    {
        m_store = std::make_shared<MemoryPreferenceStore>();
        m_sockets = std::make_shared<FakeSockets>(m_clock);
    }
    void cleanup()
    {
        // Let every scripted wait end, so no coroutine outlives the test.
        m_clock.advance(Millis(60000));
    }

    void statistics_data()
    {
        QTest::addColumn<QList<qint64>>("times"); // -1: a failed probe
        QTest::addColumn<int>("transmitted");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<double>("loss");
        QTest::addColumn<qint64>("avg");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        QTest::newRow("half rounds up") << QList<qint64>{10, 11} << 0 << 2LL << 2LL << 0.0 << 11LL << 10LL << 11LL;
        QTest::newRow("below half rounds down")
            << QList<qint64>{10, 10, 11} << 0 << 3LL << 3LL << 0.0 << 10LL << 10LL << 11LL;
        QTest::newRow("12 and 13") << QList<qint64>{12, 13} << 0 << 2LL << 2LL << 0.0 << 13LL << 12LL << 13LL;
        QTest::newRow("7 of 10") << QList<qint64>{5, 5, 5, 5, 5, 5, 5} << 10 << 10LL << 7LL << 30.0 << 5LL << 5LL
                                 << 5LL;
        QTest::newRow("count 0 takes the results")
            << QList<qint64>{4, -1, 8, 6} << 0 << 4LL << 3LL << 25.0 << 6LL << 4LL << 8LL;
        QTest::newRow("nothing at all") << QList<qint64>{} << 0 << 0LL << 0LL << 100.0 << 0LL << 0LL << 0LL;
        QTest::newRow("only failures") << QList<qint64>{-1, -1} << 0 << 2LL << 0LL << 100.0 << 0LL << 0LL << 0LL;
        QTest::newRow("unresolved run of 10") << QList<qint64>{} << 10 << 10LL << 0LL << 100.0 << 0LL << 0LL << 0LL;
    }
    void statistics()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(int, transmitted);
        std::vector<PingResult> results;
        for (qint64 t : times) results.push_back(t < 0 ? failed(results.size() + 1) : ok(results.size() + 1, t));
        const PingStatistics s = buildPingStatistics("h", "unknown", results, transmitted, m_clock.now());
        QTEST(s.transmitted, "sent");
        QTEST(s.received, "received");
        QTEST(s.packetLoss, "loss");
        QTEST(s.avgTime, "avg");
        QTEST(s.minTime, "min");
        QTEST(s.maxTime, "max");
        QCOMPARE(s.results, results);
    }

    void pingRecords()
    {
        const PingStatistics s =
            buildPingStatistics("example.com", "93.184.216.34", {ok(1, 12), failed(2)}, 2, m_clock.now());
        const std::string text = encodeToolHistory(std::vector<PingStatistics>{s});
        QVERIFY(QByteArray::fromStdString(text).contains("\"packetLoss\":50.0"));
        QVERIFY(QByteArray::fromStdString(text).contains("\"ttl\":64"));
        QCOMPARE(decodeToolHistory<PingStatistics>(text).value(), std::vector<PingStatistics>{s});

        const char* base =
            R"({"host":"h","ipAddress":"unknown","transmitted":1.9,"received":0,"packetLoss":100,)"
            R"("minTime":0,"maxTime":0,"avgTime":0,"timestamp":"2026-01-02T03:04:05.006","results":[%1]})";
        const auto read = [&](const char* result) {
            const QByteArray text = "[" + QString::fromLatin1(base).arg(QLatin1String(result)).toUtf8() + "]";
            return decodeToolHistory<PingStatistics>(std::string_view(text.constData(), std::size_t(text.size())));
        };
        const auto noError = read(R"({"sequence":1,"time":0,"ttl":0,"success":false})");
        QVERIFY(noError.has_value());
        QCOMPARE(noError->front().transmitted, 1LL); // numbers are cut to integers
        QVERIFY(!noError->front().results.front().error.has_value());
        QVERIFY(!read(R"({"sequence":1,"time":0,"success":false})").has_value()); // no "ttl"
        QVERIFY(!read(R"({"sequence":1,"time":0,"ttl":0,"success":"no"})").has_value());
    }

    void chartScale_data()
    {
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<int>("lines");
        QTest::newRow("loopback") << QList<qint64>{0, 0, 1} << 20LL << 2;
        QTest::newRow("every 20 ms") << QList<qint64>{12, 45, 30} << 60LL << 4;
        QTest::newRow("at most ten lines") << QList<qint64>{3000} << 3000LL << 11;
    }
    void chartScale()
    {
        QFETCH(QList<qint64>, times);
        std::vector<PingResult> results;
        for (qint64 t : times) results.push_back({qint64(results.size()) + 1, t, 64, true, {}, {}, false});
        const PingChartScale scale = pingChartScale(results);
        QTEST(scale.top, "top");
        QTEST(int(scale.grid.size()), "lines");
        QCOMPARE(scale.points.size(), std::size_t(times.size()));
        QCOMPARE(scale.grid.at(1).label, QString::number(scale.top / (scale.grid.size() - 1)) + "ms");
        for (const auto& p : scale.points) QVERIFY(p.y >= 0 && p.y <= 1 && p.x >= 0 && p.x <= 1);
    }

    // The chart's points are named as the probe cards name them, from 1; a failed probe has
    // no point, and the numbers of the others stay theirs.
    void chartCountsProbesAsTheCardsDo()
    {
        const std::vector<PingResult> results{{1, 12, 64, true, {}, 80, false},
                                              {2, 0, 0, false, QStringLiteral("Connection timeout"), 443, false},
                                              {3, 15, 64, true, {}, 80, false}};
        const PingChartScale scale = pingChartScale(results);
        QCOMPARE(scale.points.size(), std::size_t(2));
        QCOMPARE(scale.xLabels, (std::vector<QString>{"1", "3"}));
    }

    // Resolved once, then probes one after the other with 800 ms between the end of one and the
    // start of the next; the second port only when the first said no.
    void pingRun()
    {
        PingTestService service(m_store, m_sockets, m_clock, {8080, 8443});
        m_sockets->ports[8080] = {ConnectOutcome::connected, 12, {}};
        m_sockets->names["host.test"] = std::vector<QHostAddress>{QHostAddress("192.0.2.7"), QHostAddress("192.0.2.8")};
        Recorded run;
        auto sub = ping(service, "host.test", 3, run);
        QVERIFY(runUntil([&] { return run.done; }));
        QCOMPARE(int(run.events.size()), 4);
        QCOMPARE(run.events[0].second.type, PingProgressType::resolved);
        QCOMPARE(*run.events[0].second.address, QStringLiteral("192.0.2.7"));
        const auto results = run.results();
        QCOMPARE(int(results.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(results[i].sequence, qint64(i + 1));
            QCOMPARE(results[i].time, 12LL);
            QCOMPARE(results[i].port, std::optional<qint64>(8080));
            QVERIFY(results[i].success);
        }
        QCOMPARE(m_sockets->attempts, (std::vector<std::pair<qint64, int>>{{0, 8080}, {812, 8080}, {1624, 8080}}));
        QCOMPARE(run.events.back().first, 1636LL); // no wait after the last probe
    }

    void pingProbeOutcomes_data()
    {
        QTest::addColumn<int>("first"); // ConnectOutcome of the first port
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("success");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("refused");
        const int connected = int(ConnectOutcome::connected), refused = int(ConnectOutcome::refused),
                  unreachable = int(ConnectOutcome::socketError), timeout = int(ConnectOutcome::timedOut),
                  other = int(ConnectOutcome::otherError);
        QTest::newRow("second port covers its own time")
            << unreachable << connected << true << 30LL << 8443LL << QString() << 2 << false;
        QTest::newRow("silence, then an answer")
            << timeout << connected << true << 30LL << 8443LL << QString() << 2 << false;
        QTest::newRow("both unreachable: the real reason")
            << unreachable << unreachable << false << 0LL << 8443LL << "Network unreachable" << 2 << false;
        QTest::newRow("second silent") << unreachable << timeout << false << 0LL << 8443LL << "Connection timeout" << 2
                                       << false;
        QTest::newRow("other failure stops")
            << other << connected << false << 0LL << 8080LL << "bad address" << 1 << false;
        // The host's refusal is its answer: a reply in the refusal's time.
        QTest::newRow("refused, then silent: the refusal answered")
            << refused << timeout << true << 5LL << 8080LL << QString() << 2 << true;
        QTest::newRow("refused twice: the first refusal")
            << refused << refused << true << 5LL << 8080LL << QString() << 2 << true;
        QTest::newRow("refused, then connected")
            << refused << connected << true << 30LL << 8443LL << QString() << 2 << false;
        QTest::newRow("unreachable, then refused")
            << unreachable << refused << true << 30LL << 8443LL << QString() << 2 << true;
    }
    void pingProbeOutcomes()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        PingTestService service(m_store, m_sockets, m_clock, {8080, 8443});
        const auto reason = [](int outcome) {
            return outcome == int(ConnectOutcome::otherError) ? QStringLiteral("bad address")
                : outcome == int(ConnectOutcome::socketError) ? QStringLiteral("Network unreachable")
                                                              : QStringLiteral("Connection refused");
        };
        m_sockets->ports[8080] = {ConnectOutcome(first), 5, reason(first)};
        m_sockets->ports[8443] = {ConnectOutcome(second), 30, reason(second)};
        Recorded run;
        auto sub = ping(service, "10.0.0.1", 1, run);
        QVERIFY(runUntil([&] { return run.done; }));
        const PingResult r = run.results().at(0);
        QTEST(r.success, "success");
        QTEST(r.time, "time");
        QTEST(*r.port, "port");
        QTEST(r.error.value_or(QString()), "error");
        QTEST(r.refused, "refused");
        QCOMPARE(r.ttl, r.success ? 64LL : 0LL);
        QTEST(int(m_sockets->attempts.size()), "attempts");
        // A refused reply is stored as such and reads back the same.
        const std::string text =
            encodeToolHistory(std::vector<PingStatistics>{buildPingStatistics("h", "10.0.0.1", {r}, 1, m_clock.now())});
        QCOMPARE(decodeToolHistory<PingStatistics>(text).value().front().results.front(), r);
    }

    void pingLookupFailures_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address") << false << "无法解析主机名";
        QTest::newRow("lookup failed") << true << "解析超时 (5 秒)";
    }
    void pingLookupFailures()
    {
        QFETCH(bool, failed);
        QFETCH(QString, message);
        PingTestService service(m_store, m_sockets, m_clock);
        m_sockets->names["nowhere.test"] = failed
            ? std::expected<std::vector<QHostAddress>, QString>(std::unexpected(message))
            : std::vector<QHostAddress>{};
        Recorded run;
        auto sub = ping(service, "nowhere.test", 10, run);
        QVERIFY(runUntil([&] { return run.done; }));
        QCOMPARE(int(run.events.size()), 1);
        QCOMPARE(run.events[0].second.type, PingProgressType::error);
        QCOMPARE(*run.events[0].second.message, message);
        QVERIFY(!run.events[0].second.address);
        QVERIFY(m_sockets->attempts.empty());
    }

    // A count of 0 resolves and ends; a cancel ends the run at its next step, silently.
    void pingCountZeroAndCancel()
    {
        PingTestService service(m_store, m_sockets, m_clock);
        Recorded zero;
        auto sub = ping(service, "127.0.0.1", 0, zero);
        QVERIFY(runUntil([&] { return zero.done; }));
        QCOMPARE(int(zero.events.size()), 1);
        QVERIFY(m_sockets->attempts.empty());

        m_sockets->ports[80] = {ConnectOutcome::connected, 10, {}};
        Recorded cancelled;
        auto run = ping(service, "127.0.0.1", 10, cancelled);
        QVERIFY(runUntil([&] { return cancelled.results().size() == 1; }));
        run.reset();
        m_clock.advance(Millis(20000));
        QCOMPARE(int(cancelled.results().size()), 1);
        QVERIFY(!cancelled.done);
        QCOMPARE(int(m_sockets->attempts.size()), 1);
    }

    void hostInput_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("problem"); // a part of the message; empty: accepted
        QTest::newRow("name") << "example.com"
                              << "";
        QTest::newRow("single label") << "localhost"
                                      << "";
        QTest::newRow("IPv4") << "8.8.8.8"
                              << "";
        QTest::newRow("IPv6") << "2001:db8::1"
                              << "";
        QTest::newRow("IPv6 in brackets") << "[::1]"
                                          << "";
        QTest::newRow("internationalised name") << "例子.中国"
                                                << "";
        QTest::newRow("trailing dot") << "example.com."
                                      << "";
        QTest::newRow("address with a port") << "127.0.0.1:36381"
                                             << "端口";
        QTest::newRow("name with a port") << "example.com:443"
                                          << "端口";
        QTest::newRow("octet above 255") << "500.0.0.1"
                                         << "IP 地址无效";
        QTest::newRow("three octets") << "10.0.1"
                                      << "IP 地址无效";
        QTest::newRow("web address") << "http://exa mple!!"
                                     << "http://";
        QTest::newRow("blank inside") << "exa mple"
                                      << "空格";
        QTest::newRow("punctuation") << "exa_mple!!"
                                     << "主机名无效";
        QTest::newRow("empty label") << "a..b"
                                     << "主机名无效";
        QTest::newRow("label of 64") << QString(64, u'a') + ".com"
                                     << "主机名无效";
    }
    void hostInput()
    {
        QFETCH(QString, host);
        QFETCH(QString, problem);
        const auto found = hostInputProblem(host);
        if (problem.isEmpty()) QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else QVERIFY2(found && found->contains(problem), qPrintable(found.value_or(QStringLiteral("(accepted)"))));
    }

    // The ping page: a host that is no host is refused before anything is sent; a name without
    // an address is a failure to show, not a run of ten lost probes, and enters no history.
    void pingPageRefusesAndFails()
    {
        auto service = std::make_shared<PingTestService>(m_store, m_sockets, m_clock);
        service->init();
        di::Container c({pingTestServiceProvider.overrideWithValue(service)});
        PingTestController page;
        QSignalSpy messages(&page, &PingTestController::message);
        page.setContainer(&c);
        QVERIFY(runUntil([&] { return page.status() == tavrel::tools::ToolPageController::Status::Ready; }));

        page.setHost(QStringLiteral("127.0.0.1:36381"));
        page.startPing();
        QCOMPARE(page.view(), tavrel::tools::PingTestController::View::Form);
        QVERIFY(page.failure().contains(QStringLiteral("端口")));
        QCOMPARE(m_sockets->lookups, 0);
        // Editing the host takes back what was said of the old one; the same text keeps it.
        page.setHost(QStringLiteral("127.0.0.1:36381"));
        QVERIFY(!page.failure().isEmpty());
        page.setHost(QStringLiteral("127.0.0.1"));
        QCOMPARE(page.failure(), QString());

        m_sockets->names["no-such-host.invalid"] = std::vector<QHostAddress>{};
        page.setHost(QStringLiteral("no-such-host.invalid"));
        page.startPing();
        QVERIFY(runUntil([&] { return !page.running(); }));
        QCOMPARE(page.view(), tavrel::tools::PingTestController::View::Form);
        QCOMPARE(page.failure(), QStringLiteral("测试失败: 无法解析主机名"));
        QVERIFY(page.stats().isEmpty());
        QVERIFY(service->getHistory().empty());
        QVERIFY(m_sockets->attempts.empty());
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("测试失败: 无法解析主机名"));
    }

    // "取消" keeps what was measured on screen, said to be cut short: the probes made count as
    // sent, none of those never made; the history, which holds runs that ended, gets nothing.
    void pingCancelKeepsTheProbesMade()
    {
        auto service = std::make_shared<PingTestService>(m_store, m_sockets, m_clock);
        service->init();
        di::Container c({pingTestServiceProvider.overrideWithValue(service)});
        m_sockets->ports[80] = {ConnectOutcome::connected, 10, {}};
        PingTestController page;
        page.setContainer(&c);
        QVERIFY(runUntil([&] { return page.status() == tavrel::tools::ToolPageController::Status::Ready; }));
        page.setHost(QStringLiteral("127.0.0.1"));
        page.startPing();
        QVERIFY(runUntil([&] { return page.results().size() == 3; }));
        page.cancelRun();
        QCOMPARE(page.view(), tavrel::tools::PingTestController::View::Result);
        const QVariantMap stats = page.stats();
        QCOMPARE(stats["transmitted"].toLongLong(), 3LL);
        QCOMPARE(stats["received"].toLongLong(), 3LL);
        QCOMPARE(stats["loss"].toString(), QStringLiteral("0.0%"));
        QCOMPARE(stats["outcome"].toString(), QStringLiteral("cancelled"));
        QCOMPARE(stats["note"].toString(), QStringLiteral("已取消：完成 3 / 10 次，未发送的不计入"));
        m_clock.advance(Millis(20000));
        QCOMPARE(page.results().size(), 3);
        QVERIFY(service->getHistory().empty());

        // A run that ends by itself is no run cut short.
        page.resetToConfig();
        page.setCount(5);
        page.startPing();
        QVERIFY(runUntil([&] { return page.view() == tavrel::tools::PingTestController::View::Result; }));
        QCOMPARE(page.stats()["outcome"].toString(), QStringLiteral("clean"));
        QCOMPARE(page.stats()["note"].toString(), QString());
        QCOMPARE(int(service->getHistory().size()), 1);

        // Cancelled before any probe: back to the form, nothing stored.
        page.resetToConfig();
        m_sockets->ports[80] = {ConnectOutcome::timedOut, 0, {}};
        page.startPing();
        page.cancelRun();
        QCOMPARE(page.view(), tavrel::tools::PingTestController::View::Form);
        m_clock.advance(Millis(20000));
        QCOMPARE(int(service->getHistory().size()), 1);
    }

    // A host that never answers: the probes say "连接超时" in the page's words and no time is
    // shown as measured. A history entry opens its record again, its host in the field; the
    // history is cleared only once the question is answered yes.
    void pingHistoryOpensAndAsksBeforeClearing()
    {
        auto service = std::make_shared<PingTestService>(m_store, m_sockets, m_clock);
        service->init();
        di::Container c({pingTestServiceProvider.overrideWithValue(service)});
        for (quint16 port : kDefaultPingPorts) m_sockets->ports[port] = {ConnectOutcome::timedOut, 0, {}};
        PingTestController page;
        QSignalSpy closed(&page, &PingTestController::historyClosed);
        page.setContainer(&c);
        QVERIFY(runUntil([&] { return page.status() == tavrel::tools::ToolPageController::Status::Ready; }));
        page.setCount(5);
        page.setHost(QStringLiteral("10.9.8.7"));
        page.startPing();
        QVERIFY(runUntil([&] { return page.view() == tavrel::tools::PingTestController::View::Result; }));
        const QVariantMap stats = page.stats();
        QCOMPARE(QStringList({stats["minTime"].toString(), stats["avgTime"].toString(), stats["maxTime"].toString()}),
                 QStringList({"—", "—", "—"}));
        QCOMPARE(page.results().first().toMap()["detail"].toString(), QStringLiteral("端口 443: 连接超时"));
        QCOMPARE(PingTestController::pingFailureText(QStringLiteral("Network unreachable")),
                 QStringLiteral("连接失败：Network unreachable"));

        page.resetToConfig();
        page.setHost(QStringLiteral("other.test"));
        page.openHistory();
        QCOMPARE(page.history().first().toMap()["avg"].toString(), QStringLiteral("—"));
        page.showHistoryEntry(0);
        QCOMPARE(page.view(), tavrel::tools::PingTestController::View::Result);
        QCOMPARE(page.host(), QStringLiteral("10.9.8.7"));
        QCOMPARE(page.stats()["host"].toString(), QStringLiteral("10.9.8.7"));
        QCOMPARE(closed.size(), 1);

        page.clearHistory();
        QVERIFY(!page.question().isEmpty());
        page.answerQuestion(false);
        QCOMPARE(int(service->getHistory().size()), 1);
        page.clearHistory();
        page.answerQuestion(true);
        QVERIFY(service->getHistory().empty());
    }

    // A scan's record says how it was asked: a table's scan by its ports, a range by its ends
    // (also one as long as a table); a record kept before the ends were written down is told
    // by its count alone.
    void scanScopeOfRecords_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        const qint64 common = qint64(extendedCommonPorts().size());
        QTest::newRow("quick") << 20LL << 21LL << 27017LL << 0 << 0LL << 0LL;
        QTest::newRow("common ports") << common << qint64(extendedCommonPorts().front().port)
                                      << qint64(extendedCommonPorts().back().port) << 1 << 0LL << 0LL;
        QTest::newRow("range of twenty") << 20LL << 1000LL << 1019LL << 2 << 1000LL << 1019LL;
        QTest::newRow("old quick") << 20LL << 0LL << 0LL << 0 << 0LL << 0LL;
        QTest::newRow("old range") << 30LL << 0LL << 0LL << 2 << 0LL << 0LL;
    }
    void scanScopeOfRecords()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(int, mode);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        ScanSummary s;
        s.host = QStringLiteral("h.test");
        s.resolvedIp = QStringLiteral("10.0.0.1");
        s.totalPorts = total;
        s.firstPort = first;
        s.lastPort = last;
        const ScanSummary stored = ScanSummary::fromJson(json::Reader(s.toJson()));
        QCOMPARE(stored.firstPort, first);
        QCOMPARE(stored.lastPort, last);
        QCOMPARE(scanScopeOf(stored), (ScanScope{mode, start, end}));
    }

    void pingHistory()
    {
        PingTestService service(m_store, m_sockets, m_clock);
        service.init();
        for (int i = 0; i < 21; ++i)
            service.addToHistory(buildPingStatistics(QString::number(i), "unknown", {}, 1, m_clock.now()));
        QCOMPARE(int(service.getHistory().size()), 20);
        QCOMPARE(service.getHistory().front().host, QStringLiteral("20"));
        PingTestService reread(m_store, m_sockets, m_clock);
        reread.init();
        QCOMPARE(reread.getHistory(), service.getHistory());
        service.clearHistory();
        QVERIFY(service.getHistory().empty());
        QVERIFY(!m_store->get(QStringLiteral("ping_test_history")));
    }

    void portRanges_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("ports"); // -1: refused
        QTest::newRow("one port") << 100LL << 100LL << 1;
        QTest::newRow("whole range") << 1LL << 65535LL << 65535;
        QTest::newRow("end below start") << 100LL << 99LL << -1;
        QTest::newRow("far below") << 100LL << 50LL << -1;
        QTest::newRow("zero") << 0LL << 10LL << -1;
        QTest::newRow("negative") << -5LL << 10LL << -1;
        QTest::newRow("above 65535") << 1LL << 65536LL << -1;
        QTest::newRow("2^31 ports") << -2147483648LL << 2147483647LL << -1;
    }
    void portRanges()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, ports);
        const auto range = portRange(start, end);
        QCOMPARE(range ? int(range->size()) : -1, ports);
        if (range) QCOMPARE(qint64(range->front()), start);
    }

    void portTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "80" << 80LL;
        QTest::newRow("blanks and sign") << "  +443 " << 443LL;
        QTest::newRow("negative") << "-5" << -5LL;
        QTest::newRow("hexadecimal") << "0x1F90" << 8080LL;
        QTest::newRow("empty") << "" << 7LL;
        QTest::newRow("letters") << "abc" << 7LL;
        QTest::newRow("fraction") << "80.5" << 7LL;
        QTest::newRow("bare 0x") << "0x" << 7LL;
        QTest::newRow("two signs") << "+-3" << 7LL;
        QTest::newRow("wide digits") << "８０" << 7LL;
        QTest::newRow("too long") << "99999999999999999999999" << 7LL;
    }
    void portTexts()
    {
        QFETCH(QString, text);
        QTEST(readPortText(text, 7), "value");
    }

    void scanRecords()
    {
        ScanSummary s{"h",
                      "127.0.0.1",
                      {{8080, PortStatus::open, 3, QStringLiteral("HTTP-Alt"), {}},
                       {8888, PortStatus::filtered, 2000, {}, {}},
                       {22, PortStatus::closed, 1, QStringLiteral("SSH"), {}}},
                      3,
                      1,
                      1,
                      2004,
                      m_clock.now()};
        const std::string text = encodeToolHistory(std::vector<ScanSummary>{s});
        QVERIFY(QByteArray::fromStdString(text).contains(
            R"("port":8888,"status":"filtered","responseTime":2000,"serviceName":null,"banner":null)"));
        QCOMPARE(decodeToolHistory<ScanSummary>(text).value(), std::vector<ScanSummary>{s});
        std::string bad = text;
        bad.replace(bad.find("\"closed\""), 8, "\"shut\"");
        QVERIFY(!decodeToolHistory<ScanSummary>(bad).has_value());

        const ScanSummary kept = s.forHistory();
        QCOMPARE(int(kept.results.size()), 1);
        QCOMPARE(kept.results.front().port, 8080LL);
        QCOMPARE(kept.totalPorts, 3LL);
        QCOMPARE(kept.closedPorts, 1LL);
        QVERIFY(!serviceNameOf(8888));
        QCOMPARE(serviceNameOf(22), std::optional<QString>("SSH"));
    }

    // Ten at a time, progress in port order when each batch has ended; open, closed and
    // filtered counted; the history keeps the counts and the open ports only.
    void quickScan()
    {
        PortScanService service(m_store, m_sockets, m_clock);
        service.init();
        m_sockets->ports[22] = {ConnectOutcome::connected, 4, {}};
        m_sockets->ports[443] = {ConnectOutcome::connected, 6, {}};
        m_sockets->ports[23] = {ConnectOutcome::timedOut, 0, {}};
        std::vector<std::tuple<qint64, int, int, qint64>> progress; // (at, finished, total, port)
        test::Started<std::expected<ScanSummary, QString>> scan(
            service.quickScan("h", [&](int finished, int total, const PortScanResult& r) {
                progress.push_back({m_sockets->since(), finished, total, r.port});
            }));
        QVERIFY(runUntil([&] { return scan.done(); }));
        const auto summary = scan.take();
        QVERIFY(summary.has_value());
        QCOMPARE(int(progress.size()), 20);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(std::get<1>(progress[i]), i + 1);
            QCOMPARE(std::get<2>(progress[i]), 20);
            QCOMPARE(std::get<3>(progress[i]), qint64(commonPorts()[i].port));
            QCOMPARE(std::get<0>(progress[i]), i < 10 ? 2000LL : 2001LL);
        }
        QCOMPARE(m_sockets->mostOpen, 10);
        QCOMPARE(summary->openPorts, 2LL);
        QCOMPARE(summary->closedPorts, 17LL);
        QCOMPARE(summary->totalPorts, 20LL);
        QCOMPARE(summary->results[2].status, PortStatus::filtered);
        QCOMPARE(summary->results[2].responseTime, 2000LL);
        QCOMPARE(summary->results[1].serviceName, std::optional<QString>("SSH"));
        QCOMPARE(summary->totalTime, 2001LL);
        const auto history = service.getHistory();
        QCOMPARE(int(history.size()), 1);
        QCOMPARE(history[0].openPorts, 2LL);
        QCOMPARE(history[0].closedPorts, 17LL);
        QCOMPARE(int(history[0].results.size()), 2);
    }

    void scanFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("lookups");
        QTest::newRow("end below start") << "h" << 100LL << 99LL << "起始端口不能大于结束端口" << 0;
        QTest::newRow("out of range") << "h" << 1LL << 70000LL << "端口须在 1 到 65535 之间" << 0;
        QTest::newRow("no address") << "nowhere.test" << 1LL << 5LL << "无法解析主机名" << 1;
        QTest::newRow("lookup failed") << "slow.test" << 1LL << 5LL << "无法解析主机名: 解析超时 (5 秒)" << 1;
    }
    void scanFailures()
    {
        QFETCH(QString, host);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        PortScanService service(m_store, m_sockets, m_clock);
        service.init();
        m_sockets->names["nowhere.test"] = std::vector<QHostAddress>{};
        m_sockets->names["slow.test"] = std::unexpected(QStringLiteral("解析超时 (5 秒)"));
        test::Started<std::expected<ScanSummary, QString>> scan(
            service.scanRange(host, start, end, [](int, int, const PortScanResult&) {}));
        QVERIFY(runUntil([&] { return scan.done(); }));
        const auto outcome = scan.take();
        QVERIFY(!outcome.has_value());
        QTEST(outcome.error(), "error");
        QTEST(m_sockets->lookups, "lookups");
        QVERIFY(m_sockets->attempts.empty());
        QVERIFY(service.getHistory().empty());
    }

    // The port-scan page checks its input before anything is sent, scans each mode's own list,
    // and "停止" ends a scan: no batch after it, nothing stored.
    void portScanPage_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message"); // empty: the scan runs
        QTest::addColumn<int>("ports");
        QTest::newRow("quick") << "127.0.0.1" << 0 << ""
                               << ""
                               << "" << 20;
        QTest::newRow("common ports") << "127.0.0.1" << 1 << ""
                                      << ""
                                      << "" << 38;
        QTest::newRow("custom") << "127.0.0.1" << 2 << "80"
                                << "82"
                                << "" << 3;
        QTest::newRow("letters and no end") << "127.0.0.1" << 2 << "abc"
                                            << ""
                                            << "请输入结束端口" << 0;
        QTest::newRow("letters") << "127.0.0.1" << 2 << "abc"
                                 << "80"
                                 << "起始端口必须是整数" << 0;
        QTest::newRow("no start") << "127.0.0.1" << 2 << " "
                                  << "80"
                                  << "请输入起始端口" << 0;
        QTest::newRow("fraction") << "127.0.0.1" << 2 << "1"
                                  << "80.5"
                                  << "结束端口必须是整数" << 0;
        QTest::newRow("backwards") << "127.0.0.1" << 2 << "100"
                                   << "50"
                                   << "扫描失败: 起始端口不能大于结束端口" << 0;
        QTest::newRow("beyond 65535") << "127.0.0.1" << 2 << "1"
                                      << "70000"
                                      << "扫描失败: 端口须在 1 到 65535 之间" << 0;
        QTest::newRow("no address") << "500.0.0.1" << 0 << ""
                                    << ""
                                    << "IP 地址无效" << 0;
        QTest::newRow("blank") << "  " << 0 << ""
                               << ""
                               << "请输入主机地址" << 0;
    }
    void portScanPage()
    {
        QFETCH(QString, host);
        QFETCH(int, mode);
        QFETCH(QString, message);
        QFETCH(int, ports);
        auto service = std::make_shared<PortScanService>(m_store, m_sockets, m_clock);
        service->init();
        di::Container c({portScanServiceProvider.overrideWithValue(service)});
        PortScanController page;
        QSignalSpy messages(&page, &PortScanController::message);
        page.setContainer(&c);
        QVERIFY(runUntil([&] { return page.status() == tavrel::tools::ToolPageController::Status::Ready; }));
        page.setHost(host);
        page.setMode(mode);
        QFETCH(QString, start);
        QFETCH(QString, end);
        page.setStartPort(start);
        page.setEndPort(end);
        page.scan();
        if (!message.isEmpty()) {
            QVERIFY(!page.scanning());
            QVERIFY2(messages.size() == 1 && messages.first().at(0).toString().startsWith(message),
                     qPrintable(messages.isEmpty() ? QString() : messages.first().at(0).toString()));
            QCOMPARE(m_sockets->lookups, 0);
            return;
        }
        QVERIFY(runUntil([&] { return !page.scanning(); }));
        QCOMPARE(int(m_sockets->attempts.size()), ports);
        QCOMPARE(page.summary()["totalPorts"].toLongLong(), qint64(ports));
        if (mode == 1) {
            QCOMPARE(m_sockets->attempts.front().second, 21);
            QCOMPARE(m_sockets->attempts.back().second, int(extendedCommonPorts().back().port));
        }
    }

    // The summary tells of the scan on screen: during a new scan what it found so far, after
    // "停止" what it found until then, said to be cut short, never the last scan done beside
    // it. A stopped scan tries no further port and stores nothing.
    void portScanSummaryIsThisScans()
    {
        auto service = std::make_shared<PortScanService>(m_store, m_sockets, m_clock);
        service->init();
        di::Container c({portScanServiceProvider.overrideWithValue(service),
                         clockProvider.overrideWithValue(static_cast<Clock*>(&m_clock))});
        m_sockets->ports[22] = {ConnectOutcome::connected, 5, {}};
        m_sockets->ports[1004] = {ConnectOutcome::connected, 7, {}};
        for (int p = 1010; p < 1030; ++p) m_sockets->ports[p] = {ConnectOutcome::timedOut, 0, {}};
        PortScanController page;
        QSignalSpy messages(&page, &PortScanController::message);
        page.setContainer(&c);
        QVERIFY(runUntil([&] { return page.status() == tavrel::tools::ToolPageController::Status::Ready; }));
        page.setHost(QStringLiteral("127.0.0.1"));
        page.scan();
        QVERIFY(runUntil([&] { return !page.scanning(); }));
        QCOMPARE(page.summary()["totalPorts"].toLongLong(), 20LL);
        QCOMPARE(page.summary()["openPorts"].toLongLong(), 1LL);
        QCOMPARE(page.summary()["phase"].toString(), QStringLiteral("done"));
        QCOMPARE(page.summary()["note"].toString(), QString());

        page.setHost(QStringLiteral("127.0.0.2"));
        page.setMode(2);
        page.setStartPort(QStringLiteral("1000"));
        page.setEndPort(QStringLiteral("1029"));
        // A later gesture starts the next scan.
        m_clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.scan();
        QVERIFY(page.scanning());
        QVariantMap shown = page.summary();
        QCOMPARE(shown["host"].toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(shown["totalPorts"].toLongLong(), 0LL);
        QCOMPARE(shown["openPorts"].toLongLong(), 0LL);
        QCOMPARE(shown["phase"].toString(), QStringLiteral("scanning"));
        QCOMPARE(shown["note"].toString(), QStringLiteral("扫描中：已完成 0 / 30 个端口"));
        QCOMPARE(shown["noneOpen"].toString(), QStringLiteral("暂未发现开放端口"));

        // The first batch is in: its figures, and the second batch under way.
        QVERIFY(runUntil([&] { return page.summary()["totalPorts"].toLongLong() == 10; }));
        shown = page.summary();
        QCOMPARE(shown["openPorts"].toLongLong(), 1LL);
        QCOMPARE(shown["closedPorts"].toLongLong(), 9LL);
        QCOMPARE(shown["open"].toList().size(), 1);
        QCOMPARE(shown["open"].toList().first().toMap()["port"].toLongLong(), 1004LL);
        QCOMPARE(shown["note"].toString(), QStringLiteral("扫描中：已完成 10 / 30 个端口"));
        QVERIFY(runUntil([&] { return m_sockets->attempts.size() == 40; }));
        m_clock.advance(Millis(500));
        page.stop();
        QVERIFY(!page.scanning());
        QCOMPARE(page.buttonText(), QStringLiteral("开始扫描"));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("扫描已停止"));
        shown = page.summary();
        QCOMPARE(shown["phase"].toString(), QStringLiteral("stopped"));
        QCOMPARE(shown["totalPorts"].toLongLong(), 10LL);
        QCOMPARE(shown["openPorts"].toLongLong(), 1LL);
        QCOMPARE(shown["note"].toString(), QStringLiteral("已停止：只扫描了 10 / 30 个端口，结果不完整"));
        const double seconds = shown["time"].toString().chopped(1).toDouble();
        QVERIFY2(seconds >= 0.5, qPrintable(shown["time"].toString()));
        m_clock.advance(Millis(20000));
        QCOMPARE(int(m_sockets->attempts.size()), 40);
        QCOMPARE(page.summary(), shown);
        QCOMPARE(int(service->getHistory().size()), 1);

        // A history entry shows that scan's summary again, its host in the field; clearing the
        // history asks first.
        QSignalSpy closed(&page, &PortScanController::historyClosed);
        page.openHistory();
        QCOMPARE(page.mode(), 2);
        page.showHistoryEntry(0);
        // The quick scan's mode is lit with its summary, not the custom range typed since.
        QCOMPARE(page.mode(), 0);
        QCOMPARE(page.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page.summary()["host"].toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page.summary()["phase"].toString(), QStringLiteral("done"));
        QCOMPARE(page.summary()["totalPorts"].toLongLong(), 20LL);
        QCOMPARE(closed.size(), 1);
        page.clearHistory();
        QVERIFY(!page.question().isEmpty());
        page.answerQuestion(false);
        QCOMPARE(int(service->getHistory().size()), 1);
        page.clearHistory();
        page.answerQuestion(true);
        QVERIFY(service->getHistory().empty());
    }

    // 25 ports in batches of 10, 10 and 5; a cancel after the first batch starts no other.
    void batchesAndCancel()
    {
        PortScanService service(m_store, m_sockets, m_clock);
        service.init();
        test::Started<std::expected<ScanSummary, QString>> scan(
            service.scanRange("h", 1000, 1024, [](int, int, const PortScanResult&) {}));
        QVERIFY(runUntil([&] { return scan.done(); }));
        std::map<qint64, int> starts;
        for (const auto& [at, port] : m_sockets->attempts) ++starts[at];
        QCOMPARE(starts, (std::map<qint64, int>{{0, 10}, {1, 10}, {2, 5}}));

        m_sockets->attempts.clear();
        auto token = std::make_shared<ScanToken>();
        int reported = 0;
        test::Started<std::expected<ScanSummary, QString>> stopped(service.scanRange(
            "h", 1000, 1024, [&](int, int, const PortScanResult&) { ++reported, token->cancelled = true; }, token));
        QVERIFY(runUntil([&] { return stopped.done(); }));
        QVERIFY(!stopped.take().has_value());
        QCOMPARE(reported, 1);
        QCOMPARE(int(m_sockets->attempts.size()), 10);
        QCOMPARE(int(service.getHistory().size()), 1); // the first, finished scan only
    }

    // The system's sockets on loopback: an open port, a refused one, and one whose accept
    // queue is full runs into the limit.
    void loopbackSockets()
    {
        SystemToolSockets sockets;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const auto open =
            test::await(sockets.connect(QHostAddress::LocalHost, server.serverPort(), Millis(2000)), 5000);
        QCOMPARE(open.outcome, ConnectOutcome::connected);

        // A refusal ends the attempt at once: it is the host's answer, no time-out.
        const quint16 refusing = test::refusingPort();
        QElapsedTimer refusal;
        refusal.start();
        const auto refused = test::await(sockets.connect(QHostAddress::LocalHost, refusing, Millis(2000)), 5000);
        QCOMPARE(refused.outcome, ConnectOutcome::refused);
        QVERIFY2(refusal.elapsed() < 1000 && refused.elapsedMicros < 1000000,
                 qPrintable(QString::number(refusal.elapsed())));
        QVERIFY(!refused.error.isEmpty());
        QVERIFY(refused.error != QStringLiteral("Connection timeout"));

        test::FullBacklogListener full;
        QVERIFY(full.ok());
        QElapsedTimer timer;
        timer.start();
        const auto silent = test::await(sockets.connect(QHostAddress::LocalHost, full.port(), Millis(400)), 5000);
        QCOMPARE(silent.outcome, ConnectOutcome::timedOut);
        QVERIFY(timer.elapsed() >= 350);

        const auto literal = test::await(sockets.lookup(QStringLiteral("127.0.0.1"), Millis(5000)), 6000);
        QCOMPARE(literal.value(), std::vector<QHostAddress>{QHostAddress::LocalHost});

        // Names go through the resolver: its answer ends the wait, and so does the limit when
        // no answer comes.
        const auto named = test::await(sockets.lookup(QStringLiteral("localhost"), Millis(5000)), 6000);
        QVERIFY(named.has_value());
        QVERIFY(std::ranges::any_of(*named, [](const QHostAddress& a) { return a.isLoopback(); }));
        timer.restart();
        const auto missing = test::await(sockets.lookup(QStringLiteral("no-such-host.invalid"), Millis(1000)), 3000);
        QVERIFY(!missing.has_value() || missing->empty());
        QVERIFY(timer.elapsed() < 2500);
    }
};

QTEST_GUILESS_MAIN(TestPingPortScan)
#include "tst_ping_port_scan.moc"
