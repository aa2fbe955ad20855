// Network diagnostics: ping, jitter and loss from given round trips, the rating words and
// colours at their band edges, the typed address, and runs of 100 probes on the fake clock:
// an open port, a closed one, a name that does not resolve, and the page's refusal of blanks.
#include <QTest>

#include "app/feature/speed_test/data/speed_test_service.h"
#include "app/feature/speed_test/notifier/network_diagnostics_controller.h"
#include "base/time/container_clock.h"
#include "tests/speed_test/fake_speed_network.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::speed_test;

using RoundTrips = std::vector<std::optional<double>>;
Q_DECLARE_METATYPE(RoundTrips)

namespace {

struct World {
    FakeClock clock;
    std::shared_ptr<test::FakeSpeedNetwork> network = std::make_shared<test::FakeSpeedNetwork>(clock);
    std::shared_ptr<SpeedTestService> service =
        std::make_shared<SpeedTestService>(std::make_shared<MemoryPreferenceStore>(), network,
                                           std::make_shared<LocalSystemFactsSource>(), SpeedTestEndpoints{}, clock);
    std::unique_ptr<di::Container> container = std::make_unique<di::Container>(std::vector<di::Override>{
        clockProvider.overrideWithValue(&clock),
        speedTestServiceProvider.overrideWithValue(service),
    });
};

} // namespace

class TestNetworkDiagnostics : public QObject {
    Q_OBJECT

private slots:
    void statistics_data()
    {
        QTest::addColumn<RoundTrips>("trips");
        QTest::addColumn<int>("ping");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<double>("loss");
        const std::optional<double> lost;
        QTest::newRow("steady") << RoundTrips{5.0, 5.0, 5.0} << 5 << 0.0 << 0.0;
        QTest::newRow("varying") << RoundTrips{10.0, 20.0, 10.0} << 13 << 10.0 << 0.0;
        QTest::newRow("a loss between") << RoundTrips{10.0, lost, 20.0, 18.0} << 16 << 6.0 << 25.0;
        QTest::newRow("one probe") << RoundTrips{0.4} << 0 << 0.0 << 0.0;
        QTest::newRow("all lost") << RoundTrips{lost, lost} << 0 << 0.0 << 100.0;
        QTest::newRow("no probe") << RoundTrips{} << 0 << 0.0 << 100.0;
    }
    void statistics()
    {
        QFETCH(RoundTrips, trips);
        QFETCH(int, ping);
        QFETCH(double, jitter);
        QFETCH(double, loss);
        const ProbeStats s = probeStats(trips);
        QCOMPARE(s.ping, ping);
        QCOMPARE(s.jitter, jitter);
        QCOMPARE(s.packetLoss, loss);
    }

    void ratings_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QColor>("color");
        const auto add = [](const char* m, double v, const char* w, QColor c) {
            QTest::addRow("%s %g", m, v) << QString(m) << v << QString(w) << c;
        };
        add("latency", 49, "优秀", kRatingGreen);
        add("latency", 50, "良好", kRatingOrange);
        add("latency", 99, "良好", kRatingOrange);
        add("latency", 100, "一般", kRatingRed);
        add("latency", 149, "一般", kRatingRed);
        add("latency", 150, "较差", kRatingRed);
        add("jitter", 4.99, "优秀", kRatingGreen);
        add("jitter", 5, "良好", kRatingOrange);
        add("jitter", 15, "较差", kRatingRed);
        add("jitter", std::nan(""), "较差", kRatingRed);
        add("loss", 0.99, "优秀", kRatingGreen);
        add("loss", 1, "良好", kRatingOrange);
        add("loss", 3, "较差", kRatingRed);
        add("loss", 100, "较差", kRatingRed);
    }
    void ratings()
    {
        QFETCH(QString, metric);
        QFETCH(double, value);
        QFETCH(QString, word);
        QFETCH(QColor, color);
        const Rating r = metric == u"latency" ? latencyRating(int(value))
            : metric == u"jitter"             ? jitterRating(value)
                                              : packetLossRating(value);
        QCOMPARE(r.word, word);
        QCOMPARE(r.color, color);
        QVERIFY(!r.explanation.isEmpty());
    }

    void targets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: refused
        QTest::newRow("address") << "8.8.8.8"
                                 << "8.8.8.8" << 53;
        QTest::newRow("name and port") << "example.com:443"
                                       << "example.com" << 443;
        QTest::newRow("blanks around") << "  1.1.1.1  "
                                       << "1.1.1.1" << 53;
        QTest::newRow("ipv6") << "2001:db8::1"
                              << "2001:db8::1" << 53;
        QTest::newRow("ipv6 with port") << "[2001:db8::1]:853"
                                        << "2001:db8::1" << 853;
        QTest::newRow("blanks only") << "   "
                                     << "" << 0;
        QTest::newRow("port zero") << "host:0"
                                   << "" << 0;
        QTest::newRow("port too large") << "host:70000"
                                        << "" << 0;
        QTest::newRow("port not a number") << "host:dns"
                                           << "" << 0;
        QTest::newRow("no host") << ":53"
                                 << "" << 0;
        QTest::newRow("inner blank") << "a b"
                                     << "" << 0;
    }
    void targets()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto t = parseProbeTarget(text);
        if (port == 0) {
            QVERIFY(!t);
            return;
        }
        QVERIFY(t);
        QCOMPARE(t->host, host);
        QCOMPARE(int(t->port), port);
    }

    // 100 probes spread over about 3 s: an open port rates "优秀" with 0 % loss, a closed one
    // loses all; the record names what the user typed and the address probed.
    void runs()
    {
        World w;
        w.network->roundTrip = [](int) { return std::optional<double>(0.3); };
        const qint64 started = w.clock.monotonicMs();
        const auto open =
            test::runOnClock(w.service->runDiagnostics("localhost:8080", "localhost:8080"), w.clock, {Millis(10)});
        QVERIFY(open);
        QCOMPARE(w.network->connects, 100);
        QVERIFY(w.clock.monotonicMs() - started >= 2900);
        QCOMPARE(open->testCount, 100);
        QCOMPARE(open->packetLoss, 0.0);
        QCOMPARE(open->ping, 0);
        QCOMPARE(latencyRating(open->ping).word, QStringLiteral("优秀"));
        QCOMPARE(open->serverName, QStringLiteral("localhost:8080"));
        QCOMPARE(open->serverIp, QStringLiteral("127.0.0.1:8080"));

        w.network->roundTrip = [](int) { return std::optional<double>(); };
        const auto closed = test::runOnClock(w.service->runDiagnostics("127.0.0.1", "127.0.0.1"), w.clock);
        QVERIFY(closed);
        QCOMPARE(closed->packetLoss, 100.0);
        QCOMPARE(closed->serverIp, QStringLiteral("127.0.0.1"));
        const QVariantList cards = diagnosticsCards(*closed);
        QCOMPARE(cards[0].toMap()["value"].toString(), QStringLiteral("-"));
        QCOMPARE(cards[0].toMap()["word"].toString(), QString());
        QCOMPARE(cards[2].toMap()["value"].toString(), QStringLiteral("100.00%"));
        QCOMPARE(cards[2].toMap()["word"].toString(), QStringLiteral("较差"));

        w.network->unresolvable["nowhere.invalid"] = QStringLiteral("Host not found");
        const auto lost = test::runOnClock(w.service->runDiagnostics("nowhere.invalid", "nowhere.invalid"), w.clock);
        QVERIFY(!lost);
        QCOMPARE(lost.error(), QStringLiteral("无法解析 nowhere.invalid: Host not found"));
    }

    // The page: blanks are refused before anything starts; a result shows its texts; a new run
    // clears the last one's cards at its start; a failure says "诊断失败: " in the page (no
    // toast over its title bar) and leaves no figures of the host before; the next result
    // takes the failure's place.
    void page()
    {
        World w;
        test::ToastRecorder toasts;
        NetworkDiagnosticsController page;
        page.setContainer(w.container.get());
        QCOMPARE(page.server(), QStringLiteral("8.8.8.8"));
        page.setServer("   ");
        page.start();
        QVERIFY(!page.busy());
        QCOMPARE(toasts.errors(), QStringList{"请输入服务器地址"});
        QCOMPARE(w.network->resolves, 0);

        w.network->roundTrip = [](int n) { return std::optional<double>(n % 2 ? 13.0 : 11.0); };
        page.setServer("dns.test");
        // A later gesture: the refused one's clicks are over.
        w.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.start();
        QVERIFY(page.busy());
        QVERIFY(test::advanceUntil(w.clock, [&] { return !page.busy(); }));
        QVERIFY(page.hasResult());
        QStringList values;
        for (const QVariant& c : page.cards()) values << c.toMap()["value"].toString();
        QCOMPARE(values, (QStringList{"12 ms", "2.00 ms", "0.00%"}));
        QCOMPARE(page.details()[0].toMap()["value"].toString(), QStringLiteral("dns.test"));
        QCOMPARE(page.details()[2].toMap()["value"].toString(), QStringLiteral("100"));

        w.network->unresolvable["gone.test"] = QStringLiteral("Host not found");
        // The cards of dns.test go as soon as the run for another host starts.
        page.setServer("other.test");
        w.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.start();
        QVERIFY(page.busy());
        QVERIFY(!page.hasResult() && page.cards().isEmpty() && page.details().isEmpty());
        QVERIFY(test::advanceUntil(w.clock, [&] { return !page.busy(); }));
        QCOMPARE(page.details()[0].toMap()["value"].toString(), QStringLiteral("other.test"));

        page.setServer("gone.test");
        w.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.start();
        QVERIFY(test::advanceUntil(w.clock, [&] { return !page.busy(); }));
        QCOMPARE(page.failure(), QStringLiteral("诊断失败: 无法解析 gone.test: Host not found"));
        QCOMPARE(toasts.errors(), QStringList{"请输入服务器地址"});
        QVERIFY(!page.hasResult());
        QVERIFY(page.cards().isEmpty() && page.details().isEmpty());

        page.setServer("dns.test");
        w.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.start();
        QCOMPARE(page.failure(), QString());
        QVERIFY(test::advanceUntil(w.clock, [&] { return !page.busy(); }));
        QVERIFY(page.hasResult());
        QCOMPARE(page.failure(), QString());
    }

    void timeText()
    {
        QCOMPARE(diagnosticsTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))),
                 QStringLiteral("2024-03-05 09:07:03"));
    }
};

QTEST_MAIN(TestNetworkDiagnostics)
#include "tst_network_diagnostics.moc"
