// The speed test without a network: the stored records as JSON and the history's rules, the
// cutting of a byte stream into 200 ms windows, whole runs on the fake clock against a fake
// network (phases, progress calls, samples, figures, failures, stopping), and what the pages
// decide (progress texts, the chart over the whole run, the records page's load and averages).
#include <QSignalSpy>
#include <QTest>

#include "app/feature/speed_test/data/speed_test_service.h"
#include "app/feature/speed_test/data/throughput_sampler.h"
#include "app/feature/speed_test/notifier/speed_test_history_controller.h"
#include "app/feature/speed_test/notifier/speed_test_page_controller.h"
#include "app/core/widgets/action_gate.h"
#include "base/time/container_clock.h"
#include "tests/speed_test/fake_speed_network.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::speed_test;

namespace {

const QString kKey = QString::fromUtf8(kSpeedTestRecordsKey);

SpeedTestEndpoints endpoints()
{
    return {QStringLiteral("https://speed.test/dl"),         QStringLiteral("https://speed.test/"),
            QStringLiteral("https://speed.test/test.mp4"),   QStringLiteral("https://speed.test/testfile.zip"),
            QStringLiteral("http://game.speed.test:7777/g"), QStringLiteral("https://speed.test/up")};
}

SpeedTestResult sample(int n)
{
    SpeedTestResult r;
    r.id = QString::number(1700000000000 + n);
    r.timestamp = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3, 250));
    r.type = SpeedTestType::video;
    r.downloadSpeed = 93.5;
    r.uploadSpeed = 41.25;
    r.ping = 12 + n;
    r.jitter = 1.5;
    r.packetLoss = 0;
    r.serverName = QStringLiteral("视频测速服务器");
    r.serverLocation = QStringLiteral("speed.test");
    r.testUrl = QStringLiteral("https://speed.test/test.mp4");
    r.duration = 11;
    return r;
}

/// A store whose writes fail once told to.
class FlakyStore final : public PreferenceStore {
public:
    bool failWrites = false;
    MemoryPreferenceStore inner;
    std::optional<QVariant> get(const QString& key) const override { return inner.get(key); }
    bool set(const QString& key, const QVariant& value) override { return !failWrites && inner.set(key, value); }
    bool remove(const QString& key) override { return !failWrites && inner.remove(key); }
    bool clear() override { return inner.clear(); }
    QStringList keys() const override { return inner.keys(); }
};

struct World {
    FakeClock clock;
    std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>();
    std::shared_ptr<test::FakeSpeedNetwork> network = std::make_shared<test::FakeSpeedNetwork>(clock);
    std::shared_ptr<SpeedTestService> service = std::make_shared<SpeedTestService>(
        store, network, std::make_shared<LocalSystemFactsSource>(), endpoints(), clock);
    std::unique_ptr<di::Container> container = std::make_unique<di::Container>(std::vector<di::Override>{
        clockProvider.overrideWithValue(&clock),
        speedTestServiceProvider.overrideWithValue(service),
    });

    std::vector<SpeedTestResult> stored() const
    {
        const auto v = store->get(kKey);
        if (!v) return {};
        auto decoded = decodeSpeedTestRecords(v->toString().toStdString());
        return decoded ? *decoded : std::vector<SpeedTestResult>{};
    }
};

struct Call {
    double progress;
    QString phase;
};

} // namespace

class TestSpeedTest : public QObject {
    Q_OBJECT

private slots:
    // The system resolver's answer for a name ends the wait (a literal address needs none).
    void nameLookupEnds()
    {
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        tavrel::test::Started resolved(network.resolve(QStringLiteral("localhost")));
        QTRY_VERIFY_WITH_TIMEOUT(resolved.done(), 6000);
        const auto address = resolved.take();
        if (!address) QFAIL(qPrintable(address.error()));
        QVERIFY(address->isLoopback());
    }

    // Stored records read back field for field; anything else, the earlier plain notation
    // among it, is refused as a whole.
    void recordsDecode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count"); // -1: refused
        const QByteArray good = encodeSpeedTestRecords({sample(1)}).toUtf8();
        QTest::newRow("written list") << good << 1;
        QTest::newRow("empty list") << QByteArray("[]") << 0;
        QTest::newRow("earlier notation")
            << QByteArray("[{id: 1, timestamp: 2024-03-05T09:07:03.250, type: video}]") << -1;
        QTest::newRow("not a list") << QByteArray(R"({"id":"1"})") << -1;
        QTest::newRow("not JSON") << QByteArray("[{") << -1;
        QTest::newRow("unknown type") << QByteArray(good).replace("\"video\"", "\"radio\"") << -1;
        QTest::newRow("time with zone") << QByteArray(good).replace("09:07:03.250", "09:07:03.250Z") << -1;
        QTest::newRow("no time") << QByteArray(good).replace("2024-03-05T09:07:03.250", "yesterday") << -1;
        QTest::newRow("negative speed") << QByteArray(good).replace("93.5", "-93.5") << -1;
        QTest::newRow("speed as text") << QByteArray(good).replace("93.5", "\"93.5\"") << -1;
        QTest::newRow("element no object") << QByteArray("[1]") << -1;
    }
    void recordsDecode()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        const auto decoded = decodeSpeedTestRecords(text.toStdString());
        if (count < 0) {
            QVERIFY(!decoded);
            QVERIFY(!decoded.error().isEmpty());
        } else {
            QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error()));
            QCOMPARE(int(decoded->size()), count);
        }
    }

    // A record written and read back is the same record; its JSON keys follow the field order,
    // with absent values as null and the time as local ISO text with milliseconds.
    void recordRoundTrip()
    {
        SpeedTestResult r = sample(2);
        SpeedTestResult bare = sample(3);
        bare.type = SpeedTestType::comprehensive;
        bare.testUrl.reset();
        const auto back = decodeSpeedTestRecords(encodeSpeedTestRecords({r, bare}).toStdString());
        QVERIFY(back);
        QCOMPARE(back->size(), std::size_t(2));
        QVERIFY(back->at(0) == r);
        QVERIFY(back->at(1) == bare);
        const json::Json j = bare.toJson();
        QStringList keys;
        for (const auto& [k, v] : j.items()) keys << QString::fromStdString(k);
        QCOMPARE(keys,
                 (QStringList{"id", "timestamp", "type", "downloadSpeed", "uploadSpeed", "ping", "jitter", "packetLoss",
                              "serverName", "serverLocation", "testUrl", "duration", "additionalData"}));
        QVERIFY(j["testUrl"].is_null());
        QCOMPARE(QString::fromStdString(j["timestamp"].get<std::string>()), QStringLiteral("2024-03-05T09:07:03.250"));
    }

    // The list keeps the newest 300, newest first.
    void historyCap_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("some") << 5 << 6;
        QTest::newRow("one short of the cap") << 299 << 300;
        QTest::newRow("at the cap") << 300 << 300;
    }
    void historyCap()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        std::vector<SpeedTestResult> list;
        for (int i = 0; i < before; ++i) list.push_back(sample(i));
        const auto out = withNewRecord(list, sample(1000));
        QCOMPARE(int(out.size()), after);
        QCOMPARE(out.front().id, sample(1000).id);
        if (before > 0) QCOMPARE(out[1].id, sample(0).id);
    }

    // Bytes become one rate per window over the time that really passed.
    void samplingIntoWindows()
    {
        FakeClock clock;
        ThroughputSampler sampler(clock);
        clock.advance(Millis(50));
        sampler.add(100000);
        clock.advance(Millis(150));
        sampler.add(150000);
        QCOMPARE(sampler.take(), 10.0); // 250 000 bytes in 200 ms
        clock.advance(Millis(200));
        QCOMPARE(sampler.take(), 0.0); // nothing came
        sampler.add(50000);
        clock.advance(Millis(400)); // a late window: its rate is over 400 ms
        QCOMPARE(sampler.take(), 1.0);
        QCOMPARE(sampler.total(), qint64(300000));
        QCOMPARE(megabitsPerSecond(1, 0), 0.0);
    }

    // A whole run: 46 progress calls in the fixed sequence, 20 download then 20 upload samples
    // with the fake network's rates, the figures of the probes, the record stored.
    void wholeRun()
    {
        World w;
        w.network->roundTrip = [](int n) { return std::optional<double>(n % 2 ? 14.0 : 10.0); };
        std::vector<SpeedDataPoint> samples;
        auto sub = w.service->speedStream()->listen([&](const auto& e) {
            if (e) samples.push_back(*e);
        });
        std::vector<Call> calls;
        const SpeedTestProgress progress = [&](double p, const QString& phase) { calls.push_back({p, phase}); };
        const auto result = test::runOnClock(w.service->startSpeedTest(SpeedTestType::video, progress), w.clock);
        QVERIFY2(result, qPrintable(result ? QString() : result.error()));

        QCOMPARE(int(calls.size()), 46);
        std::vector<Call> expected{{0.0, "ping"}, {0.2, "ping"}, {0.2, "download"}};
        for (int i = 0; i < 20; ++i) expected.push_back({0.2 + 0.4 * (i / 20.0), "download"});
        expected.push_back({0.6, "download"});
        expected.push_back({0.6, "upload"});
        for (int i = 0; i < 20; ++i) expected.push_back({0.6 + 0.4 * (i / 20.0), "upload"});
        expected.push_back({1.0, "upload"});
        for (std::size_t i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].progress, expected[i].progress);
            QCOMPARE(calls[i].phase, expected[i].phase);
        }

        QCOMPARE(int(samples.size()), 40);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(samples[i].downloadSpeed, 20.0);
            QCOMPARE(samples[i].uploadSpeed, 0.0);
            QCOMPARE(samples[20 + i].downloadSpeed, 0.0);
            QCOMPARE(samples[20 + i].uploadSpeed, 10.0);
            QVERIFY(!samples[i].ping);
        }
        QCOMPARE(samples[1].timestamp.toMSecsSinceEpoch() - samples[0].timestamp.toMSecsSinceEpoch(), qint64(200));

        QCOMPARE(result->downloadSpeed, 20.0);
        QCOMPARE(result->uploadSpeed, 10.0);
        QCOMPARE(result->ping, 12);
        QCOMPARE(result->jitter, 4.0);
        QCOMPARE(result->packetLoss, 0.0);
        QCOMPARE(result->serverName, QStringLiteral("视频测速服务器"));
        QCOMPARE(result->serverLocation, QStringLiteral("speed.test"));
        QCOMPARE(result->testUrl, std::optional<QString>("https://speed.test/test.mp4"));
        QCOMPARE(result->duration, 11); // 2.5 s of probes and 40 windows of 200 ms
        QCOMPARE(w.network->urls.front(), QUrl("https://speed.test/test.mp4"));
        QCOMPARE(w.network->urls.back(), QUrl("https://speed.test/up"));
        QCOMPARE(w.network->transfersLive, 0);

        const auto stored = w.stored();
        QCOMPARE(stored.size(), std::size_t(1));
        QVERIFY(stored.front() == *result);
        // The next run goes first; the records page reads both.
        const auto second = test::runOnClock(w.service->startSpeedTest(SpeedTestType::gaming, progress), w.clock);
        QVERIFY(second);
        QCOMPARE(second->testUrl, std::optional<QString>("game.speed.test:7777"));
        QCOMPARE(second->serverLocation, QStringLiteral("game.speed.test"));
        const auto records = w.service->getTestRecords();
        QVERIFY(records);
        QCOMPARE(records->size(), std::size_t(2));
        QCOMPARE(records->front().type, SpeedTestType::gaming);
        QVERIFY(!test::runOnClock(w.service->startSpeedTest(SpeedTestType::comprehensive, progress), w.clock)
                     ->testUrl.has_value());
    }

    // A run that cannot measure ends with the reason and stores nothing.
    void failedRuns_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("connects");
        QTest::newRow("name unresolvable") << 0 << "无法解析测速服务器 speed.test: 找不到主机（域名无法解析）" << 0;
        QTest::newRow("every connect refused") << 1 << "无法连接测速服务器 speed.test:443" << 3;
        QTest::newRow("download fails") << 2 << "下载失败: 连接被拒绝" << 10;
        QTest::newRow("nothing moves") << 3 << "下载失败: 没有收到数据" << 10;
        QTest::newRow("record not kept") << 4 << "无法保存测速记录" << 10;
    }
    void failedRuns()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(int, connects);
        World w;
        if (fault == 0)
            w.network->unresolvable[QStringLiteral("speed.test")] = QStringLiteral("找不到主机（域名无法解析）");
        if (fault == 1) w.network->roundTrip = [](int) { return std::optional<double>(); };
        if (fault == 2) w.network->transferError = QStringLiteral("连接被拒绝");
        if (fault == 3) w.network->downloadPart = 0;
        if (fault == 4) w.store->failWrites = true;
        const SpeedTestProgress progress = [](double, const QString&) {};
        const auto result =
            test::runOnClock(w.service->startSpeedTest(SpeedTestType::comprehensive, progress), w.clock);
        QVERIFY(!result);
        QCOMPARE(result.error(), message);
        QCOMPARE(w.network->connects, connects);
        QCOMPARE(w.network->transfersLive, 0);
        QVERIFY(!w.store->inner.get(kKey));
    }

    // A stored text of the earlier notation, or of a wrong kind, is kept aside: the list starts
    // empty and the next run's list holds only that run.
    void unreadableRecordsKeptAside_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("earlier notation") << QVariant(QStringLiteral("[{id: 1, type: video}]"));
        QTest::newRow("not a text") << QVariant(42);
    }
    void unreadableRecordsKeptAside()
    {
        QFETCH(QVariant, stored);
        World w;
        w.store->inner.set(kKey, stored);
        const auto records = w.service->getTestRecords();
        QVERIFY(records);
        QVERIFY(records->empty());
        QCOMPARE(w.store->inner.get(QString::fromUtf8(kSpeedTestRecordsAsideKey)), std::optional(stored));
        const SpeedTestProgress progress = [](double, const QString&) {};
        QVERIFY(test::runOnClock(w.service->startSpeedTest(SpeedTestType::website, progress), w.clock));
        QCOMPARE(w.stored().size(), std::size_t(1));
        QCOMPARE(w.store->inner.get(QString::fromUtf8(kSpeedTestRecordsAsideKey)), std::optional(stored));
        // A store that cannot keep it aside leaves it where it is and says so.
        World v;
        v.store->inner.set(kKey, stored);
        v.store->failWrites = true;
        QVERIFY(!v.service->getTestRecords());
        QCOMPARE(v.store->inner.get(kKey), std::optional(stored));
    }

    // The progress text cuts toward zero after multiplying in double precision.
    void progressTexts_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0.0 << "ping"
                               << "0% - 测试延迟";
        QTest::newRow("last") << 1.0 << "upload"
                              << "100% - 测试上传速度";
        QTest::newRow("upload 0.15") << 0.6 + 0.4 * 0.15 << "upload"
                                     << "65% - 测试上传速度";
        QTest::newRow("upload 0.7") << 0.6 + 0.4 * 0.7 << "upload"
                                    << "87% - 测试上传速度";
        QTest::newRow("download") << 0.42 << "download"
                                  << "42% - 测试下载速度";
        QTest::newRow("other") << 0.5 << "warmup"
                               << "50% - 测试中";
    }
    void progressTexts()
    {
        QFETCH(double, progress);
        QFETCH(QString, phase);
        QFETCH(QString, text);
        QCOMPARE(progressText(progress, phase), text);
    }

    // The chart's top, and the gauge's fill on its 200 Mbps scale.
    void chartTopAndGauge_data()
    {
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("fill");
        QTest::newRow("low") << 40.0 << 100.0 << 0.2;
        QTest::newRow("at 100") << 100.0 << 100.0 << 0.5;
        QTest::newRow("over 100") << 100.1 << 150.0 << 0.5005;
        QTest::newRow("140") << 140.0 << 150.0 << 0.7;
        QTest::newRow("150") << 150.0 << 150.0 << 0.75;
        QTest::newRow("beyond the gauge") << 420.0 << 450.0 << 1.0;
    }
    void chartTopAndGauge()
    {
        QFETCH(double, peak);
        QFETCH(double, top);
        QFETCH(double, fill);
        QCOMPARE(chartMaximum({SpeedDataPoint{QDateTime(), 0, peak, {}}}), top);
        QCOMPARE(gaugeFill(peak), fill);
        QCOMPARE(gaugeFill(-1), 0.0);
    }

    // Four to six speed labels at round steps, whatever the peak: a fast link's 1,234 Mbps
    // is not labelled every 50 (twenty-six labels in the chart's height).
    void chartSpeedLabels_data()
    {
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("top");
        QTest::newRow("slow") << 3.0 << 20.0 << 100.0;
        QTest::newRow("140") << 140.0 << 50.0 << 150.0;
        QTest::newRow("420") << 420.0 << 100.0 << 500.0;
        QTest::newRow("fast link") << 1234.0 << 250.0 << 1250.0;
        QTest::newRow("10 Gbps") << 9400.0 << 2000.0 << 10000.0;
    }
    void chartSpeedLabels()
    {
        QFETCH(double, peak);
        QFETCH(double, step);
        QFETCH(double, top);
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        const QVariantMap chart = chartModel({{start, peak, 0, {}}, {start.addMSecs(200), 0, peak / 2, {}}});
        const QVariantList labels = chart["yLabels"].toList();
        QVERIFY2(labels.size() >= 4 && labels.size() <= 6, qPrintable(QString::number(labels.size())));
        QCOMPARE(chart["yMax"].toDouble(), top);
        QVERIFY(top >= peak);
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i].toMap()["value"].toDouble(), i * step);
            QCOMPARE(labels[i].toMap()["text"].toString(), QString::number(i * step));
        }
        QCOMPARE(labels.last().toMap()["value"].toDouble(), top);
    }

    // The chart shows the whole run: the upload samples (positions 20 to 39) lie inside the
    // axis, and the labels are the seconds the windows really ended at.
    void chartShowsTheWholeRun()
    {
        std::vector<SpeedDataPoint> points;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000);
        for (int i = 0; i < 40; ++i)
            points.push_back({start.addMSecs(200 * i), i < 20 ? 50.0 : 0.0, i < 20 ? 0.0 : 30.0, {}});
        const QVariantMap chart = chartModel(points);
        const double xMax = chart["xMax"].toDouble();
        const QVariantList upload = chart["upload"].toList();
        QCOMPARE(upload.size(), 40);
        for (const QVariant& p : upload) QVERIFY(p.toMap()["x"].toDouble() <= xMax);
        QCOMPARE(upload.last().toMap()["x"].toDouble(), 8.0);
        QCOMPARE(upload.first().toMap()["x"].toDouble(), 0.2);
        QStringList labels;
        for (const QVariant& l : chart["xLabels"].toList()) labels << l.toMap()["text"].toString();
        QCOMPARE(labels, (QStringList{"0s", "1s", "2s", "3s", "4s", "5s", "6s", "7s", "8s"}));
        QVERIFY(chartModel({})["empty"].toBool());
    }

    // The page: a run shows preparing, then testing with the samples, then the result; its
    // texts come from the run, and it is filed under the type it ran with.
    void pageRunsAndShowsTheResult()
    {
        World w;
        auto page = std::make_unique<SpeedTestPageController>();
        page->setContainer(w.container.get());
        page->selectType(int(SpeedTestType::download));
        QCOMPARE(page->view(), tavrel::speed_test::SpeedTestPageController::View::Idle);
        page->start();
        QCOMPARE(page->view(), tavrel::speed_test::SpeedTestPageController::View::Preparing);
        QVERIFY(test::advanceUntil(w.clock, [&] {
            return page->view() == tavrel::speed_test::SpeedTestPageController::View::Testing
                && page->sampleCount() == 5;
        }));
        QCOMPARE(page->downloadText(), QStringLiteral("20.0"));
        QCOMPARE(page->uploadText(), QStringLiteral("0.0"));
        // The chips are locked while the run goes on: the page and the record keep its type.
        QVERIFY(page->choicesLocked());
        page->selectType(int(SpeedTestType::gaming));
        QCOMPARE(page->selectedType(), int(SpeedTestType::download));
        QVERIFY(test::advanceUntil(
            w.clock, [&] { return page->view() == tavrel::speed_test::SpeedTestPageController::View::Completed; }));
        QCOMPARE(page->sampleCount(), 40);
        const QVariantMap r = page->result();
        QCOMPARE(r["download"].toString(), QStringLiteral("20.0 Mbps"));
        QCOMPARE(r["upload"].toString(), QStringLiteral("10.0 Mbps"));
        QCOMPARE(r["ping"].toString(), QStringLiteral("10 ms"));
        QCOMPARE(r["testUrl"].toString(), QStringLiteral("https://speed.test/testfile.zip"));
        QCOMPARE(w.stored().front().type, SpeedTestType::download);
        QVERIFY(!page->choicesLocked());
    }

    // Leaving during "preparing" starts nothing; leaving during a run stops it, ends its
    // transfer and stores nothing.
    void leavingThePage()
    {
        World w;
        auto page = std::make_unique<SpeedTestPageController>();
        page->setContainer(w.container.get());
        page->start();
        w.clock.advance(Millis(500));
        page.reset();
        w.clock.advance(Millis(20000));
        QCOMPARE(w.network->resolves, 0);
        QVERIFY(!w.store->inner.get(kKey));

        page = std::make_unique<SpeedTestPageController>();
        page->setContainer(w.container.get());
        page->start();
        QVERIFY(test::advanceUntil(w.clock, [&] { return page->sampleCount() == 3; }));
        QCOMPARE(w.network->transfersLive, 1);
        page.reset();
        QVERIFY(test::advanceUntil(w.clock, [&] { return w.network->transfersLive == 0; }));
        w.clock.advance(Millis(20000));
        QCOMPARE(w.network->transfersStarted, 1);
        QVERIFY(!w.store->inner.get(kKey));
    }

    // Each phase reports what it sustained after its first window, not its best 200 ms: a
    // burst of 1.5 MB in one window of a 20 Mbps download shows as a short peak of 80 Mbps in
    // a window but adds only its bytes to the phase's figure; the chart's last point is that
    // figure.
    void sustainedRate()
    {
        World w;
        w.network->downloadPartAt = [](int part) { return part == 9 ? qint64(1500000) : qint64(125000); };
        std::vector<SpeedDataPoint> samples;
        auto sub = w.service->speedStream()->listen([&](const auto& e) {
            if (e) samples.push_back(*e);
        });
        const auto result = test::runOnClock(
            w.service->startSpeedTest(SpeedTestType::download, [](double, const QString&) {}), w.clock);
        QVERIFY(result);
        // 19 windows after the first: 19 × 500 000 bytes plus the burst's extra 1 375 000, over 3.8 s.
        const double sustained = (19.0 * 500000 + 1375000) * 8 / 3800.0 / 1000.0;
        QVERIFY2(qAbs(result->downloadSpeed - sustained) < 0.01, qPrintable(QString::number(result->downloadSpeed)));
        QCOMPARE(result->uploadSpeed, 10.0);
        QCOMPARE(samples[19].downloadSpeed, result->downloadSpeed);
        for (const SpeedDataPoint& p : samples) QVERIFY(p.downloadSpeed < 80);
    }

    // After a finished run, another type brings back the start for that type (its result is
    // not shown under the new chip); a run under way is not touched by a change of type.
    // "重新测试" on a finished run tests the same type again, once per gesture.
    void anotherTypeAfterARun()
    {
        World w;
        SpeedTestPageController page;
        page.setContainer(w.container.get());
        page.start();
        QVERIFY(test::advanceUntil(
            w.clock, [&] { return page.view() == tavrel::speed_test::SpeedTestPageController::View::Completed; }));
        page.selectType(int(SpeedTestType::comprehensive)); // the selected chip: nothing changes
        QCOMPARE(page.view(), tavrel::speed_test::SpeedTestPageController::View::Completed);
        page.selectType(int(SpeedTestType::video));
        QCOMPARE(page.view(), tavrel::speed_test::SpeedTestPageController::View::Idle);
        QVERIFY(page.result().isEmpty());
        QCOMPARE(page.sampleCount(), 0);
        page.start();
        QVERIFY(test::advanceUntil(
            w.clock, [&] { return page.view() == tavrel::speed_test::SpeedTestPageController::View::Completed; }));
        QCOMPARE(w.stored().front().type, SpeedTestType::video);
        w.clock.advance(Millis(widgets::gestureIntervalMs())); // the next click, a gesture of its own
        page.retry();
        QCOMPARE(page.view(), tavrel::speed_test::SpeedTestPageController::View::Preparing);
        QVERIFY(page.result().isEmpty());
        QCOMPARE(page.sampleCount(), 0);
        page.retry(); // the same gesture's second click: the run under way is not started again
        page.start();
        QVERIFY(test::advanceUntil(
            w.clock, [&] { return page.view() == tavrel::speed_test::SpeedTestPageController::View::Completed; }));
        QCOMPARE(int(w.stored().size()), 3);
        QCOMPARE(w.stored().front().type, SpeedTestType::video); // newest first
    }

    // A failed run shows "测速失败" with its reason; "重新测试" tests again (through the start,
    // so the page passes idle on its way), once per gesture: the second click of a double click
    // starts nothing, even once the run the first one started has failed already.
    void pageShowsAFailure()
    {
        using View = tavrel::speed_test::SpeedTestPageController::View;
        World w;
        w.network->roundTrip = [](int) { return std::optional<double>(); };
        SpeedTestPageController page;
        page.setContainer(w.container.get());
        std::vector<View> views;
        connect(&page, &SpeedTestPageController::changed, &page, [&] {
            if (views.empty() || views.back() != page.view()) views.push_back(page.view());
        });
        const auto runs = [&] { return std::count(views.begin(), views.end(), View::Preparing); };
        const auto failed = [&] { return test::advanceUntil(w.clock, [&] { return page.view() == View::Error; }); };
        {
            const widgets::DeliveringGesture click(9101);
            page.start();
        }
        QVERIFY(failed());
        QCOMPARE(page.errorMessage(), QStringLiteral("无法连接测速服务器 speed.test:443"));
        QCOMPARE(runs(), 1);
        {
            const widgets::DeliveringGesture doubleClick(9102);
            page.retry();
            QCOMPARE(page.view(), View::Preparing);
            QVERIFY(failed());
            page.retry();
            QCOMPARE(page.view(), View::Error);
        }
        QCOMPARE(runs(), 2);
        QCOMPARE(views,
                 (std::vector<View>{View::Preparing, View::Testing, View::Error, View::Idle, View::Preparing,
                                    View::Testing, View::Error}));
        {
            const widgets::DeliveringGesture next(9103);
            page.retry();
        }
        QVERIFY(failed());
        QCOMPARE(runs(), 3);
        QCOMPARE(int(w.stored().size()), 0);
    }

    // The records page shows the stored runs with their averages; a filter narrows the averages
    // with the cards, and a filter that shows nothing says so instead of inviting a first test;
    // a failed load shows the empty state and says why instead of spinning.
    void recordsPage()
    {
        World w;
        std::vector<SpeedTestResult> list{sample(0), sample(1)}; // pings 12 and 13
        list[1].type = SpeedTestType::website;
        list[1].downloadSpeed = 10.5;
        w.store->inner.set(kKey, encodeSpeedTestRecords(list));
        SpeedTestHistoryController page;
        page.setContainer(w.container.get());
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Loading);
        page.load();
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::List);
        QCOMPARE(page.cards().size(), 2);
        QCOMPARE(page.statsTitle(), QStringLiteral("平均数据 (2/300 条记录)"));
        QCOMPARE(page.averagePing(), QStringLiteral("12 ms"));
        QCOMPARE(page.averageDownload(), QStringLiteral("52.0 Mbps"));
        page.tapFilter(int(SpeedTestType::website));
        QCOMPARE(page.averageDownload(), QStringLiteral("10.5 Mbps"));
        QCOMPARE(page.averagePing(), QStringLiteral("13 ms"));
        QVERIFY(page.statsTitle().endsWith(QStringLiteral("(1/300 条记录)")));
        page.tapFilter(int(SpeedTestType::gaming));
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Empty);
        QVERIFY(!page.hasShownRecords());
        QVERIFY(page.emptyHint() != QStringLiteral("开始您的第一次测速吧"));
        QVERIFY(page.emptyTitle().contains(label(SpeedTestType::gaming)));
        page.tapFilter(int(SpeedTestType::gaming)); // the selected chip again: all
        QCOMPARE(page.filter(), -1);
        QCOMPARE(page.emptyHint(), QStringLiteral("开始您的第一次测速吧")); // the text of no record at all
        page.tapFilter(int(SpeedTestType::website));
        QCOMPARE(page.cards().size(), 1);
        QStringList labels;
        for (const QVariant& row : page.details(0)) labels << row.toMap()["label"].toString();
        QVERIFY(labels.contains("测试地址"));
        QCOMPARE(labels.last(), QStringLiteral("持续时间"));

        test::ToastRecorder toasts;
        di::Container broken({speedTestServiceProvider.overrideWith(
            [](di::Ref&) -> std::shared_ptr<SpeedTestService> { throw std::runtime_error("store closed"); })});
        SpeedTestHistoryController failing;
        failing.setContainer(&broken);
        failing.load();
        QCOMPARE(failing.view(), tavrel::widgets::ListPageView::Value::Empty);
        QVERIFY(!failing.hasRecords());
        QCOMPARE(toasts.errors().size(), 1);
        QVERIFY(toasts.errors().first().startsWith(QStringLiteral("加载测速记录失败: ")));
    }

    // The details sheet leaves out the address of a record that has none.
    void detailRows()
    {
        SpeedTestResult r = sample(0);
        r.testUrl.reset();
        QStringList labels;
        for (const QVariant& row : recordDetailRows(r)) labels << row.toMap()["label"].toString();
        QCOMPARE(labels,
                 (QStringList{"测速类型", "测试时间", "下载速度", "上传速度", "Ping", "Jitter", "丢包率", "服务器",
                              "位置", "持续时间"}));
        QCOMPARE(recordAverages({}).ping, 0);
        SpeedTestResult a = sample(0), b = sample(0);
        a.ping = 10;
        b.ping = 11;
        QCOMPARE(recordAverages({a, b}).ping, 10);
    }
};

QTEST_MAIN(TestSpeedTest)
#include "tst_speed_test.moc"
