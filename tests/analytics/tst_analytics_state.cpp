// The analytics state over recorded usage on the injected clock: range starts, reuse and
// forced loads, refresh from every state, overlapping loads, the summary figures, the texts
// of the dashboard and the charts' scales (empty, flat and zero cases included).
#include <QTest>

#include "app/core/statistics/connection_statistics_service.h"
#include "app/feature/analytics/model/analytics_charts.h"
#include "app/feature/analytics/notifier/analytics_dashboard_controller.h"
#include "app/feature/analytics/notifier/analytics_notifier.h"
#include "engine/status/singbox_status.h"
#include "tests/support/fake_clock.h"

using namespace tavrel;
using namespace tavrel::analytics;
using statistics::ConnectionStatisticsService;

namespace {

constexpr qint64 kMb = 1024 * 1024;

WallTime localTime(int y, int mo, int d, int h = 0, int mi = 0)
{
    return WallTime(
        std::chrono::milliseconds(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch()));
}

NetworkStats sample(double down, double up, qint64 ping, WallTime at = {})
{
    NetworkStats s;
    s.downloadSpeed = down;
    s.uploadSpeed = up;
    s.ping = ping;
    s.timestamp = at;
    return s;
}

struct Rig {
    explicit Rig(WallTime start = localTime(2024, 3, 5, 10, 0))
        : clock(start), service(std::make_shared<ConnectionStatisticsService>(clock, nullptr)),
          container({clockProvider.overrideWithValue(&clock),
                     statistics::connectionStatisticsServiceProvider.overrideWithValue(service)})
    { }
    AnalyticsNotifier& notifier() { return *container.notifier(analyticsNotifierProvider); }
    void load(AnalyticsTimeRange range, bool force = false)
    {
        test::runOnClock(notifier().loadAnalyticsData(range, force), clock);
    }
    void session(qint64 bytes, Millis length = Millis(2000))
    {
        service->startSession(
            {QStringLiteral("JP"), QStringLiteral("1:a"), QStringLiteral("日本"), QStringLiteral("日本")});
        engine::SingboxStats s;
        s.downlinkTotal = bytes;
        service->takeEngineStats(s);
        clock.advance(length);
        service->endSession();
    }
    FakeClock clock;
    std::shared_ptr<ConnectionStatisticsService> service;
    di::Container container;
};

} // namespace

class TestAnalyticsState : public QObject {
    Q_OBJECT
private slots:
    void rangeStarts_data();
    void rangeStarts();
    void sameRangeIsReusedForFiveMinutes();
    void refreshUsesTheChosenRangeWhenNothingIsLoaded();
    void theLoadStartedLastWins();
    void todayHoldsTodaysUsage();
    void anEmptyRangeIsEmpty();
    void summaryAveragesMeasuredFigures();
    void dashboardTexts();
    void newestSessionsFirst();
    void bottomLabels();
    void bottomLabelsFitTheirRoom_data();
    void bottomLabelsFitTheirRoom();
    void valueLabels_data();
    void valueLabels();
    void axesNeverCollapse();
    void pieShares();
    void serverClasses_data();
    void serverClasses();
    void dashboardControllerStartsAndStops();
    void serverBarsNameEachLineAndShowOnlyMeasuredSpeeds();
};

void TestAnalyticsState::rangeStarts_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("start");
    const auto ms = [](WallTime t) {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    const auto r = [](AnalyticsTimeRange x) { return int(x); };
    QTest::newRow("today") << r(AnalyticsTimeRange::today) << ms(localTime(2024, 3, 5, 9, 30))
                           << ms(localTime(2024, 3, 5));
    QTest::newRow("week") << r(AnalyticsTimeRange::week) << ms(localTime(2024, 3, 8, 9, 30))
                          << ms(localTime(2024, 3, 1, 9, 30));
    QTest::newRow("month overflow") << r(AnalyticsTimeRange::month) << ms(localTime(2023, 3, 31, 12))
                                    << ms(localTime(2023, 3, 3));
    QTest::newRow("month into last year")
        << r(AnalyticsTimeRange::month) << ms(localTime(2024, 1, 15, 12)) << ms(localTime(2023, 12, 15));
    QTest::newRow("quarter") << r(AnalyticsTimeRange::quarter) << ms(localTime(2024, 2, 10, 12))
                             << ms(localTime(2023, 11, 10));
    QTest::newRow("year leap day") << r(AnalyticsTimeRange::year) << ms(localTime(2024, 2, 29, 12))
                                   << ms(localTime(2023, 3, 1));
    QTest::newRow("all") << r(AnalyticsTimeRange::all) << ms(localTime(2024, 2, 29, 12)) << ms(localTime(2020, 1, 1));
}

void TestAnalyticsState::rangeStarts()
{
    QFETCH(int, range);
    QFETCH(qint64, now);
    QFETCH(qint64, start);
    const WallTime got = rangeStart(AnalyticsTimeRange(range), WallTime(std::chrono::milliseconds(now)));
    QCOMPARE(qint64(std::chrono::duration_cast<std::chrono::milliseconds>(got.time_since_epoch()).count()), start);
}

void TestAnalyticsState::sameRangeIsReusedForFiveMinutes()
{
    Rig rig;
    rig.load(AnalyticsTimeRange::week);
    const auto first = std::get<state::Loaded>(rig.notifier().state());
    rig.session(kMb);
    rig.clock.advance(Millis(4 * 60 * 1000));
    rig.load(AnalyticsTimeRange::week);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).lastUpdated, first.lastUpdated);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).sessions.size(), std::size_t(0));

    rig.load(AnalyticsTimeRange::week, true);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).sessions.size(), std::size_t(1));
    const WallTime forced = std::get<state::Loaded>(rig.notifier().state()).lastUpdated;
    rig.clock.advance(Millis(5 * 60 * 1000));
    rig.load(AnalyticsTimeRange::week);
    QVERIFY(std::get<state::Loaded>(rig.notifier().state()).lastUpdated > forced);
    // Another range is never reused.
    rig.load(AnalyticsTimeRange::today);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).timeRange, AnalyticsTimeRange::today);
}

void TestAnalyticsState::refreshUsesTheChosenRangeWhenNothingIsLoaded()
{
    Rig rig;
    rig.container.notifier(currentTimeRangeProvider)->setTimeRange(AnalyticsTimeRange::year);
    // Still loading (nothing loaded yet).
    test::runOnClock(rig.notifier().refreshData(), rig.clock);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).timeRange, AnalyticsTimeRange::year);
    // From the error state too.
    rig.notifier().setState(state::Error{QStringLiteral("x")});
    rig.container.notifier(currentTimeRangeProvider)->setTimeRange(AnalyticsTimeRange::month);
    test::runOnClock(rig.notifier().refreshData(), rig.clock);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).timeRange, AnalyticsTimeRange::month);
    // A loaded state refreshes its own range, forced.
    const WallTime before = std::get<state::Loaded>(rig.notifier().state()).lastUpdated;
    rig.clock.advance(Millis(1000));
    test::runOnClock(rig.notifier().refreshData(), rig.clock);
    QVERIFY(std::get<state::Loaded>(rig.notifier().state()).lastUpdated > before);
}

void TestAnalyticsState::theLoadStartedLastWins()
{
    Rig rig;
    auto older = rig.notifier().loadAnalyticsData(AnalyticsTimeRange::all, true);
    rig.clock.advance(Millis(100));
    auto newer = rig.notifier().loadAnalyticsData(AnalyticsTimeRange::today, true);
    test::runOnClock(std::move(older), rig.clock);
    test::runOnClock(std::move(newer), rig.clock);
    QCOMPARE(std::get<state::Loaded>(rig.notifier().state()).timeRange, AnalyticsTimeRange::today);
}

void TestAnalyticsState::todayHoldsTodaysUsage()
{
    Rig rig;
    rig.session(3 * kMb);
    rig.load(AnalyticsTimeRange::today);
    const auto& loaded = std::get<state::Loaded>(rig.notifier().state());
    QCOMPARE(loaded.dataUsage.size(), std::size_t(1));
    QCOMPARE(loaded.sessions.size(), std::size_t(1));
    QCOMPARE(summaryOf(loaded)->totalDataUsage, 3.0);
    QCOMPARE(loaded.serverStats.size(), std::size_t(1));
    QCOMPARE(loaded.serverStats.front().connectionCount, qint64(1));
}

void TestAnalyticsState::anEmptyRangeIsEmpty()
{
    Rig rig;
    rig.load(AnalyticsTimeRange::today);
    const auto& loaded = std::get<state::Loaded>(rig.notifier().state());
    QVERIFY(loaded.networkStats.empty());
    QVERIFY(loaded.sessions.empty());
    QVERIFY(loaded.dataUsage.empty());
    QCOMPARE(*summaryOf(loaded), SummaryStats{});
    QVERIFY(!summaryOf(state::Loading{}));
    QVERIFY(!summaryOf(state::Error{}));
}

void TestAnalyticsState::summaryAveragesMeasuredFigures()
{
    state::Loaded loaded;
    loaded.networkStats = {sample(10, 1, 1), sample(20, 2, 2), sample(30, 3, 0)};
    const SummaryStats s = *summaryOf(loaded);
    QCOMPARE(s.averageSpeed, 20.0);
    QCOMPARE(s.averagePing, std::optional<qint64>(2)); // 1.5 rounds away from zero; unmeasured 0 is left out
    // Every latency test timed out: there is no average, not one of 0 ms.
    loaded.networkStats = {sample(10, 1, 0), sample(20, 2, 0)};
    QCOMPARE(summaryOf(loaded)->averagePing, std::nullopt);
}

void TestAnalyticsState::dashboardTexts()
{
    using namespace std::chrono;
    QCOMPARE(durationText(minutes(45) + seconds(59)), QStringLiteral("45m"));
    QCOMPARE(durationText(seconds(30)), QStringLiteral("0m"));
    QCOMPARE(durationText(hours(2) + minutes(5)), QStringLiteral("2h 5m"));
    QCOMPARE(durationText(hours(26)), QStringLiteral("26h 0m"));
    QCOMPARE(gigabytesText(1536), QStringLiteral("1.5 GB"));
    QCOMPARE(gigabytesText(0), QStringLiteral("0.0 GB"));
}

void TestAnalyticsState::newestSessionsFirst()
{
    std::vector<ConnectionSession> sessions(7);
    for (int i = 0; i < 7; ++i) {
        sessions[std::size_t(i)].startTime = localTime(2024, 3, 1 + i);
        sessions[std::size_t(i)].id = QString::number(i);
    }
    const auto newest = newestSessions(sessions, 5);
    QCOMPARE(newest.size(), std::size_t(5));
    QCOMPARE(newest.front().id, QStringLiteral("6"));
    QCOMPARE(newest.back().id, QStringLiteral("2"));
}

void TestAnalyticsState::bottomLabels()
{
    const auto series = [](int n) {
        std::vector<NetworkStats> out;
        for (int i = 0; i < n; ++i) out.push_back(sample(0, 0, 0, localTime(2024, 3, 5, 8, 7) + std::chrono::hours(i)));
        return out;
    };
    QCOMPARE(charts::bottomLabelStep(5), 1);
    QCOMPARE(charts::bottomLabelStep(10), 2);
    QCOMPARE(charts::bottomLabelStep(20), 3);
    QCOMPARE(charts::bottomLabelStep(25), 5);
    QCOMPARE(charts::bottomLabelStep(31), 6);
    const auto ten = series(10);
    QCOMPARE(charts::bottomLabel(ten, 0), QStringLiteral("8:07"));
    QCOMPARE(charts::bottomLabel(ten, 1), QString());
    QCOMPARE(charts::bottomLabel(ten, 2), QStringLiteral("10:07"));
    QCOMPARE(charts::bottomLabel(ten, 10), QString());
    QCOMPARE(charts::bottomLabel(series(7), 2), QStringLiteral("3/5"));
    QCOMPARE(charts::bottomLabel(series(25), 20), QStringLiteral("6日"));
}

void TestAnalyticsState::bottomLabelsFitTheirRoom_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width"); // of every label
    QTest::addColumn<int>("step");
    // Room to spare keeps the rule's step; the room unknown (not laid out) too.
    QTest::newRow("wide, ten") << 10 << 900.0 << 30.0 << 2;
    QTest::newRow("unknown room") << 31 << 0.0 << 30.0 << 6;
    // 23 places over 290 px stand 13.2 px apart: 49 px for 30 px labels takes every 4th, the rule 5.
    QTest::newRow("rule holds") << 23 << 290.0 << 30.0 << 5;
    // 40 over 290 px: 7.4 px apart; the rule's 7 (52 px) fits.
    QTest::newRow("rule just fits") << 40 << 290.0 << 30.0 << 7;
    // 120 over 290 px: 2.4 px apart; 49 px takes every 21st, the rule only 20.
    QTest::newRow("crowded") << 120 << 290.0 << 30.0 << 21;
    // Eight over a narrow 120 px: 17 px apart; 49 px takes every 3rd, the rule 2.
    QTest::newRow("narrow") << 8 << 120.0 << 30.0 << 3;
    // Two labels that cannot both fit leave the first alone.
    QTest::newRow("no room") << 2 << 20.0 << 30.0 << 3;
}

// However crowded, labels kept stand at least 1.5 × their width and a gap apart, so that even
// the end ones, held inside the chart, never touch.
void TestAnalyticsState::bottomLabelsFitTheirRoom()
{
    QFETCH(int, samples);
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(int, step);
    std::vector<NetworkStats> series;
    for (int i = 0; i < samples; ++i)
        series.push_back(sample(0, 0, 0, localTime(2024, 3, 5, 8, 7) + std::chrono::minutes(7 * i)));
    QCOMPARE(charts::bottomLabelStep(samples, {length, width}), step);
    const auto labels = charts::bottomLabels(series, length, [&](const QString&) { return width; });
    QCOMPARE(int(labels.size()), samples);
    for (int i = 0; i < samples; ++i) QCOMPARE(labels[std::size_t(i)].isEmpty(), i % step != 0);
    QCOMPARE(labels[0], charts::bottomLabel(series, 0));
}

void TestAnalyticsState::valueLabels_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("length");
    QTest::addColumn<QStringList>("texts");
    const double none = 0;
    // Whole-number steps keep whole numbers.
    QTest::newRow("idle") << 0.0 << 120.0 << "M" << none << QStringList{"0M", "50M", "100M"};
    QTest::newRow("fast") << 0.0 << 74.88 << "M" << none << QStringList{"0M", "20M", "40M", "60M"};
    // Small speeds: the decimals that tell the labels apart, never three "0M".
    QTest::newRow("slow") << 0.0 << 0.36 << "M" << none << QStringList{"0.0M", "0.1M", "0.2M", "0.3M"};
    QTest::newRow("half steps") << 0.0 << 2.4 << "M" << none << QStringList{"0.0M", "0.5M", "1.0M", "1.5M", "2.0M"};
    QTest::newRow("crawl") << 0.0 << 0.03 << "M" << none << QStringList{"0.00M", "0.01M", "0.02M", "0.03M"};
    // A latency axis away from 0.
    QTest::newRow("latency") << 36.0 << 96.0 << "ms" << none << QStringList{"40ms", "60ms", "80ms"};
    QTest::newRow("tight latency") << 30.0 << 31.0 << "ms" << none
                                   << QStringList{"30.0ms", "30.2ms", "30.4ms", "30.6ms", "30.8ms", "31.0ms"};
    // A short axis holds fewer: 60 px for labels 14 px high (25 px apart) takes a step of 50,
    // where the span alone would take 20.
    QTest::newRow("roomy") << 0.0 << 60.0 << "M" << 180.0 << QStringList{"0M", "20M", "40M", "60M"};
    QTest::newRow("short") << 0.0 << 60.0 << "M" << 60.0 << QStringList{"0M", "50M"};
    QTest::newRow("short and slow") << 0.0 << 0.36 << "M" << 60.0 << QStringList{"0.0M", "0.2M"};
    QTest::newRow("empty span") << 5.0 << 5.0 << "M" << none << QStringList{};
}

void TestAnalyticsState::valueLabels()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, unit);
    QFETCH(double, length);
    QFETCH(QStringList, texts);
    const charts::Axis axis{min, max};
    const auto labels = charts::valueLabels(axis, unit, {length, 14});
    QStringList shown;
    double last = -1;
    for (const auto& label : labels) {
        shown << label.text;
        // In order, on the axis, where the value stands.
        QVERIFY(label.at > last && label.at >= 0 && label.at <= 1);
        last = label.at;
        QCOMPARE(label.at, axis.fraction(QStringView(label.text).chopped(unit.size()).toDouble()));
    }
    QCOMPARE(shown, texts);
}

void TestAnalyticsState::axesNeverCollapse()
{
    const std::vector<NetworkStats> idle{sample(0, 0, 0), sample(0, 0, 0)};
    QCOMPARE(charts::speedAxis(idle), (charts::Axis{0, 120}));
    QCOMPARE(charts::speedAxis({sample(10, 50, 0)}), (charts::Axis{0, 60}));
    const charts::Axis flatZero = charts::pingAxis(idle);
    QVERIFY(flatZero.max > flatZero.min);
    QCOMPARE(flatZero.fraction(0), 0.0);
    const charts::Axis flat = charts::pingAxis({sample(0, 0, 40), sample(0, 0, 40)});
    QVERIFY(flat.max > flat.min);
    QVERIFY(std::isfinite(flat.fraction(40)));
    QCOMPARE(charts::pingAxis({sample(0, 0, 10), sample(0, 0, 50)}), (charts::Axis{8, 60}));
    // A timed-out test (0) is no low point of the scale.
    QCOMPARE(charts::pingAxis({sample(0, 0, 0), sample(0, 0, 10), sample(0, 0, 50)}), (charts::Axis{8, 60}));
    QCOMPARE((charts::Axis{5, 5}).fraction(5), 0.0);
}

void TestAnalyticsState::pieShares()
{
    DataUsageStats day;
    day.totalUsage = 1024;
    day.uploadUsage = 256;
    const charts::Pie pie = charts::usagePie({day});
    QCOMPARE(pie.downloadTitle, QStringLiteral("75%"));
    QCOMPARE(pie.uploadTitle, QStringLiteral("25%"));
    QCOMPARE(pie.centreText, QStringLiteral("1.0GB"));
    const charts::Pie zero = charts::usagePie({DataUsageStats{}});
    QCOMPARE(zero.downloadShare, 0.0);
    QCOMPARE(zero.uploadShare, 0.0);
    QCOMPARE(zero.downloadTitle, QStringLiteral("0%"));
    QCOMPARE(zero.centreText, QStringLiteral("0.0GB"));
}

void TestAnalyticsState::serverClasses_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<qint64>("ping");
    QTest::addColumn<double>("uptime"); // negative: unknown
    QTest::addColumn<int>("quality");
    QTest::newRow("green") << 120.0 << qint64(25) << 0.99 << int(ConnectionQuality::excellent);
    QTest::newRow("blue") << 120.0 << qint64(25) << 0.97 << int(ConnectionQuality::good);
    QTest::newRow("red") << 40.0 << qint64(150) << 0.85 << int(ConnectionQuality::poor);
    QTest::newRow("grey") << 4.0 << qint64(10) << 0.99 << int(ConnectionQuality::unknown);
    QTest::newRow("unknown uptime") << 120.0 << qint64(25) << -1.0 << int(ConnectionQuality::excellent);
}

void TestAnalyticsState::serverClasses()
{
    QFETCH(double, speed);
    QFETCH(qint64, ping);
    QFETCH(double, uptime);
    QFETCH(int, quality);
    ServerPerformanceStats s;
    s.averageSpeed = speed;
    s.averagePing = ping;
    if (uptime >= 0) s.uptime = uptime;
    QCOMPARE(int(charts::serverClass(s)), quality);
}

void TestAnalyticsState::dashboardControllerStartsAndStops()
{
    Rig rig;
    rig.session(kMb * 1536);
    {
        AnalyticsDashboardController controller;
        controller.attach(&rig.container);
        QVERIFY(rig.notifier().autoRefreshing());
        QCOMPARE(controller.view(), tavrel::analytics::AnalyticsDashboardController::View::Loading);
        QVERIFY(test::advanceUntil(rig.clock, [&] {
            return controller.view() == tavrel::analytics::AnalyticsDashboardController::View::Loaded;
        }));
        QCOMPARE(controller.sessions().size(), 1);
        QCOMPARE(controller.sessions().front().toMap().value("amount").toString(), QStringLiteral("1.5 GB"));
        QCOMPARE(controller.summary().front().toMap().value("value").toString(), QStringLiteral("1"));
        QCOMPARE(controller.speedChart().value("empty").toBool(), false);
        // The session's latency was never measured: no figure and no line.
        QCOMPARE(controller.summary().back().toMap().value("value").toString(), QStringLiteral("—"));
        QCOMPARE(controller.pingChart().value("empty").toBool(), true);
        QVERIFY(!controller.live().value("shown").toBool());
        rig.service->startSession(
            {QStringLiteral("JP"), QStringLiteral("1:a"), QStringLiteral("日本"), QStringLiteral("日本")});
        rig.clock.advance(Millis(2000));
        QVERIFY(controller.live().value("shown").toBool());
        QCOMPARE(controller.live().value("download").toString(), QStringLiteral("0.0 Mbps"));
        QCOMPARE(controller.live().value("ping").toString(), QStringLiteral("—"));

        // A double click on a range, then on refresh: one switch and one load for each gesture.
        int loads = 0;
        const auto counting = rig.container.listen(analyticsNotifierProvider, [&](const AnalyticsState& next) {
            if (std::holds_alternative<state::Loading>(next)) ++loads;
        });
        controller.chooseRange(QStringLiteral("year"));
        controller.chooseRange(QStringLiteral("month"));
        QCOMPARE(rig.container.read(currentTimeRangeProvider), AnalyticsTimeRange::year);
        QVERIFY(test::advanceUntil(rig.clock, [&] {
            return controller.view() == tavrel::analytics::AnalyticsDashboardController::View::Loaded;
        }));
        QCOMPARE(loads, 1);
        rig.clock.advance(Millis(2000));
        controller.refresh();
        controller.refresh();
        QVERIFY(test::advanceUntil(rig.clock, [&] {
            return controller.view() == tavrel::analytics::AnalyticsDashboardController::View::Loaded;
        }));
        QCOMPARE(loads, 2);
        rig.service->endSession();
    }
    QVERIFY(!rig.notifier().autoRefreshing());
    QVERIFY(!rig.container.read(realTimeDataNotifierProvider));
}

// Two lines of one region: the automatic choice, measured, then one of its lines, left before
// its first sample. Each bar is named after its line; the unmeasured one keeps its place with
// no bar (no 0 posing as a speed) and pulls no mean down. No line measured: nothing to chart.
void TestAnalyticsState::serverBarsNameEachLineAndShowOnlyMeasuredSpeeds()
{
    const auto bars = [](Rig& rig) {
        AnalyticsDashboardController controller;
        controller.attach(&rig.container);
        test::advanceUntil(rig.clock, [&] {
            return controller.view() == tavrel::analytics::AnalyticsDashboardController::View::Loaded;
        });
        return controller.serverChart();
    };
    const auto unmeasured = [](Rig& rig) {
        rig.service->startSession(
            {QStringLiteral("JP"), QStringLiteral("1:l1"), QStringLiteral("日本"), QStringLiteral("日本 - 东京一线")});
        rig.clock.advance(Millis(500));
        rig.service->endSession();
    };
    Rig rig;
    rig.session(kMb * 100, Millis(4000));
    unmeasured(rig);
    unmeasured(rig);
    const QVariantMap chart = bars(rig);
    QVERIFY(!chart.value("empty").toBool());
    const QVariantList list = chart.value("bars").toList();
    QCOMPARE(list.size(), 2);
    const QVariantMap automatic = list[0].toMap(), line = list[1].toMap();
    QCOMPARE(automatic.value("label").toString(), QStringLiteral("日本"));
    QCOMPARE(line.value("label").toString(), QStringLiteral("日本 - 东京一线"));
    QVERIFY(automatic.value("measured").toBool());
    QVERIFY(automatic.value("height").toDouble() > 0);
    QVERIFY(automatic.value("tip").toString().endsWith(QStringLiteral("Mbps")));
    QVERIFY(!line.value("measured").toBool());
    QCOMPARE(line.value("height").toDouble(), 0.0);
    QCOMPARE(line.value("tip").toString(), QStringLiteral("日本 - 东京一线\n—"));

    // The unmeasured sessions of a line are no zeros in its mean.
    unmeasured(rig);
    rig.service->startSession(
        {QStringLiteral("JP"), QStringLiteral("1:l1"), QStringLiteral("日本"), QStringLiteral("日本 - 东京一线")});
    engine::SingboxStats s;
    s.downlinkTotal = kMb * 100;
    rig.service->takeEngineStats(s);
    rig.clock.advance(Millis(4000));
    rig.service->endSession();
    const auto servers = serverPerformanceFrom(rig.service->sessions(), rig.service->samples());
    QCOMPARE(servers.size(), std::size_t(2));
    QCOMPARE(servers[1].averageSpeed, rig.service->sessions().back().averageSpeed);

    Rig none;
    unmeasured(none);
    QVERIFY(bars(none).value("empty").toBool());
}

QTEST_GUILESS_MAIN(TestAnalyticsState)
#include "tst_analytics_state.moc"
