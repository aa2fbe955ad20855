// The statistics of the real connection on the injected clock: samples from the engine's
// byte counters, sessions, day records, the stored lists and what a restart reads back.
#include <QTest>

#include "app/core/statistics/connection_statistics_service.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "engine/status/singbox_status.h"

using namespace tavrel;
using namespace tavrel::statistics;

namespace {

constexpr qint64 kMb = 1024 * 1024;

WallTime localTime(int y, int mo, int d, int h, int mi, int s = 0)
{
    return WallTime(
        std::chrono::milliseconds(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch()));
}

engine::SingboxStats totals(qint64 up, qint64 down)
{
    engine::SingboxStats s;
    s.uplinkTotal = up;
    s.downlinkTotal = down;
    return s;
}

SessionTarget target(QString key, QString location = QStringLiteral("日本 - 东京"))
{
    return SessionTarget{QStringLiteral("JP"), std::move(key), std::move(location), QStringLiteral("日本")};
}

struct Rig {
    explicit Rig(WallTime start = localTime(2024, 3, 5, 10, 0))
        : clock(start), store(std::make_shared<MemoryPreferenceStore>()),
          service(std::make_unique<ConnectionStatisticsService>(clock, store))
    { }
    void reopen() { service = std::make_unique<ConnectionStatisticsService>(clock, store); }
    FakeClock clock;
    std::shared_ptr<MemoryPreferenceStore> store;
    std::unique_ptr<ConnectionStatisticsService> service;
};

} // namespace

class TestConnectionStatistics : public QObject {
    Q_OBJECT
private slots:
    void sessionArithmetic_data();
    void sessionArithmetic();
    void anEngineRestartCountsFromZero();
    void aNewSessionRecordsTheOpenOneFirst();
    void daysAddUpPerDayWithAppAndServerUsage();
    void recordsSurviveARestart();
    void twoQuickEndingsLoseNothing();
    void storedTextsKeepTheNewestHundredAndTheirFields();
    void unreadableStoreIsKeptAside();
    void samplesAreCapped();
    void rangesAreStrictlyAfter();
    void endWithoutSessionChangesNothing();
    void targetsFollowTheConnectionState();
    void storedTimes_data();
    void storedTimes();
};

void TestConnectionStatistics::sessionArithmetic_data()
{
    QTest::addColumn<QList<qint64>>("upTotals"); // engine totals seen before each 2 s tick
    QTest::addColumn<QList<qint64>>("downTotals");
    QTest::addColumn<qint64>("tailUp"); // totals seen after the last tick, before the end
    QTest::addColumn<qint64>("tailDown");
    QTest::addColumn<int>("samples");
    QTest::addColumn<double>("sessionMb");
    QTest::addColumn<double>("firstDownloadMbps");

    // 2 MB down in the first 2 s: 8.388608 Mbps.
    QTest::newRow("steady download") << QList<qint64>{0, kMb} << QList<qint64>{2 * kMb, 4 * kMb} << kMb << 4 * kMb << 2
                                     << 5.0 << 8.388608;
    QTest::newRow("idle") << QList<qint64>{0, 0, 0} << QList<qint64>{0, 0, 0} << qint64(0) << qint64(0) << 3 << 0.0
                          << 0.0;
    // Bytes after the last tick are counted by a closing sample.
    QTest::newRow("tail only") << QList<qint64>{0} << QList<qint64>{0} << 3 * kMb << 5 * kMb << 2 << 8.0 << 0.0;
}

void TestConnectionStatistics::sessionArithmetic()
{
    QFETCH(QList<qint64>, upTotals);
    QFETCH(QList<qint64>, downTotals);
    QFETCH(qint64, tailUp);
    QFETCH(qint64, tailDown);
    QFETCH(int, samples);
    QFETCH(double, sessionMb);
    QFETCH(double, firstDownloadMbps);

    Rig rig;
    QList<NetworkStats> live;
    connect(rig.service.get(), &ConnectionStatisticsService::sampleTaken, this,
            [&](const NetworkStats& s) { live.append(s); });
    rig.service->startSession(target(QStringLiteral("7:line-1")));
    rig.service->setPing(42);
    for (int i = 0; i < upTotals.size(); ++i) {
        rig.service->takeEngineStats(totals(upTotals[i], downTotals[i]));
        rig.clock.advance(ConnectionStatisticsService::kSampleInterval);
    }
    rig.service->takeEngineStats(totals(tailUp, tailDown));
    rig.clock.advance(Millis(500));
    rig.service->endSession();

    QCOMPARE(int(rig.service->samples().size()), samples);
    QCOMPARE(live.size(), samples);
    QCOMPARE(live.first().serverId, QStringLiteral("7:line-1"));
    QCOMPARE(live.first().ping, qint64(42));
    QCOMPARE(live.first().downloadSpeed, firstDownloadMbps);
    QCOMPARE(rig.service->sessions().size(), std::size_t(1));
    const ConnectionSession& s = rig.service->sessions().front();
    QCOMPARE(s.dataTransferred, sessionMb);
    double sum = 0;
    for (const auto& x : rig.service->samples()) sum += x.dataUsage;
    QCOMPARE(sum, sessionMb);
    QCOMPARE(s.averagePing, qint64(42));
    QCOMPARE(s.serverLocation, QStringLiteral("日本 - 东京"));
    QCOMPARE(s.duration, std::chrono::microseconds(std::chrono::milliseconds(2000 * upTotals.size() + 500)));
    QCOMPARE(rig.service->days().size(), std::size_t(1));
    const DataUsageStats& day = rig.service->days().front();
    QCOMPARE(day.totalUsage, sessionMb);
    QCOMPARE(day.uploadUsage, double(tailUp) / kMb);
    QCOMPARE(day.downloadUsage, double(tailDown) / kMb);
}

void TestConnectionStatistics::anEngineRestartCountsFromZero()
{
    Rig rig;
    rig.service->startSession(target(QStringLiteral("1:a")));
    rig.service->takeEngineStats(totals(0, 3 * kMb));
    rig.clock.advance(Millis(2000));
    rig.service->takeEngineStats(totals(0, kMb)); // counters went back: a new engine run
    rig.clock.advance(Millis(2000));
    rig.service->endSession();
    QCOMPARE(rig.service->sessions().front().dataTransferred, 4.0);
}

void TestConnectionStatistics::aNewSessionRecordsTheOpenOneFirst()
{
    Rig rig;
    rig.service->startSession(target(QStringLiteral("1:a")));
    rig.service->takeEngineStats(totals(0, kMb));
    rig.clock.advance(Millis(2000));
    rig.service->startSession(target(QStringLiteral("2:b")));
    QCOMPARE(rig.service->sessions().size(), std::size_t(1));
    QCOMPARE(rig.service->sessions().front().serverId, QStringLiteral("1:a"));
    QCOMPARE(rig.service->sessions().front().dataTransferred, 1.0);
    QVERIFY(rig.service->sessionOpen());
}

void TestConnectionStatistics::daysAddUpPerDayWithAppAndServerUsage()
{
    Rig rig(localTime(2024, 3, 5, 23, 59, 0));
    const auto session = [&](QString location, qint64 bytes, Millis length) {
        rig.service->startSession(target(QStringLiteral("k"), location));
        rig.service->takeEngineStats(totals(0, bytes));
        rig.clock.advance(length);
        rig.service->endSession();
    };
    session(QStringLiteral("东京"), kMb, Millis(120000)); // crosses midnight: booked on its start day
    session(QStringLiteral("东京"), 2 * kMb, Millis(2000));
    session(QStringLiteral("大阪"), 4 * kMb, Millis(2000));
    rig.clock.advance(Millis(24 * 3600 * 1000));
    session(QStringLiteral("东京"), 8 * kMb, Millis(2000));

    const auto& days = rig.service->days();
    QCOMPARE(days.size(), std::size_t(3));
    QCOMPARE(days[0].date, localTime(2024, 3, 5, 0, 0));
    QCOMPARE(days[0].totalUsage, 1.0);
    QCOMPARE(days[1].date, localTime(2024, 3, 6, 0, 0));
    QCOMPARE(days[1].totalUsage, 6.0);
    QCOMPARE(days[1].appUsage, (UsageMap{{QStringLiteral("VPN"), 6.0}}));
    QCOMPARE(days[1].serverUsage, (UsageMap{{QStringLiteral("东京"), 2.0}, {QStringLiteral("大阪"), 4.0}}));
    QCOMPARE(days[2].totalUsage, 8.0);
}

void TestConnectionStatistics::recordsSurviveARestart()
{
    Rig rig;
    rig.service->startSession(target(QStringLiteral("1:a")));
    rig.service->takeEngineStats(totals(kMb, 3 * kMb));
    rig.clock.advance(Millis(4100));
    rig.service->endSession();
    const auto sessions = rig.service->sessions();
    const auto samples = rig.service->samples();
    const auto days = rig.service->days();
    rig.reopen();
    QCOMPARE(rig.service->sessions().size(), sessions.size());
    QCOMPARE(rig.service->sessions().front().dataTransferred, sessions.front().dataTransferred);
    QCOMPARE(rig.service->sessions().front().startTime, sessions.front().startTime);
    // The line's name, which tells the lines of one region apart on the dashboard.
    QCOMPARE(rig.service->sessions().front().serverName, QStringLiteral("日本"));
    QCOMPARE(rig.service->samples(), samples);
    QCOMPARE(rig.service->days(), days);
}

void TestConnectionStatistics::twoQuickEndingsLoseNothing()
{
    Rig rig;
    for (int i = 0; i < 2; ++i) {
        rig.service->startSession(target(QString::number(i)));
        rig.service->endSession();
    }
    rig.reopen();
    QCOMPARE(rig.service->sessions().size(), std::size_t(2));
    QCOMPARE(rig.store->get(QStringLiteral("connection_sessions"))->toStringList().size(), 2);
}

void TestConnectionStatistics::storedTextsKeepTheNewestHundredAndTheirFields()
{
    Rig rig;
    QStringList old;
    for (int i = 0; i < 100; ++i) old.append(QStringLiteral("old_%1|0|0|x|0").arg(i));
    rig.store->set(QStringLiteral("connection_sessions"), old);
    rig.service->startSession(target(QStringLiteral("k"), QStringLiteral("A|B")));
    rig.service->takeEngineStats(totals(0, kMb / 2));
    rig.clock.advance(Millis(2000));
    rig.service->endSession();
    const QStringList texts = rig.store->get(QStringLiteral("connection_sessions"))->toStringList();
    QCOMPARE(texts.size(), 100);
    QCOMPARE(texts.first(), QStringLiteral("old_1|0|0|x|0"));
    const QStringList fields = texts.last().split(u'|');
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[3], QStringLiteral("A｜B"));
    QCOMPARE(fields[4], QStringLiteral("0.5"));
}

void TestConnectionStatistics::unreadableStoreIsKeptAside()
{
    Rig rig;
    rig.store->set(QStringLiteral("analytics_sessions"), QStringLiteral("[{\"startTime\": 5}]"));
    rig.reopen();
    QVERIFY(rig.service->sessions().empty());
    QCOMPARE(rig.store->get(QStringLiteral("analytics_sessions.corrupt"))->toString(),
             QStringLiteral("[{\"startTime\": 5}]"));
}

void TestConnectionStatistics::samplesAreCapped()
{
    Rig rig;
    rig.service->startSession(target(QStringLiteral("k")));
    for (int i = 0; i < 1001; ++i) rig.clock.advance(Millis(2000));
    QCOMPARE(rig.service->samples().size(), ConnectionStatisticsService::kMaxSamples);
    QCOMPARE(rig.service->samples().front().timestamp, localTime(2024, 3, 5, 10, 0) + Millis(4000));
}

void TestConnectionStatistics::rangesAreStrictlyAfter()
{
    Rig rig;
    const WallTime start = rig.clock.now();
    rig.service->startSession(target(QStringLiteral("k")));
    rig.clock.advance(Millis(2000));
    rig.service->endSession();
    QCOMPARE(rig.service->getCompletedSessions(start).size(), std::size_t(0));
    QCOMPARE(rig.service->getCompletedSessions(start - Millis(1)).size(), std::size_t(1));
    QCOMPARE(rig.service->getNetworkStatsHistory(start + Millis(2000)).size(), std::size_t(0));
    QCOMPARE(rig.service->getNetworkStatsHistory(start).size(), std::size_t(1));
}

void TestConnectionStatistics::endWithoutSessionChangesNothing()
{
    Rig rig;
    rig.service->endSession();
    QVERIFY(rig.service->sessions().empty());
    QVERIFY(!rig.store->get(QStringLiteral("connection_sessions")));
}

void TestConnectionStatistics::targetsFollowTheConnectionState()
{
    node::Region region;
    region.id = 7;
    region.isoCode = QStringLiteral("JP");
    region.countryName = QStringLiteral("日本");
    region.lines.push_back(node::Line{QStringLiteral("l1"), QStringLiteral("JP"), 0, QStringLiteral("东京一线")});
    vpn::VpnConnectionState::Connected connected;
    connected.selectedRegion = region;

    const auto t = sessionTargetOf(vpn::VpnConnectionState(connected), QStringLiteral("l1"));
    QVERIFY(t);
    QCOMPARE(t->sessionKey, QStringLiteral("7:l1"));
    QCOMPARE(t->countryCode, QStringLiteral("JP"));
    QCOMPARE(t->location, QStringLiteral("日本"));
    QCOMPARE(t->serverName, QStringLiteral("日本 - 东京一线"));
    QCOMPARE(sessionTargetOf(vpn::VpnConnectionState(connected), std::nullopt)->sessionKey, QStringLiteral("7:auto"));
    QVERIFY(!sessionTargetOf(vpn::VpnConnectionState(vpn::VpnConnectionState::Disconnected{}), QStringLiteral("l1")));
    QVERIFY(!sessionTargetOf(vpn::VpnConnectionState(vpn::VpnConnectionState::Connecting{}), QStringLiteral("l1")));
}

void TestConnectionStatistics::storedTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::newRow("milliseconds") << "2024-03-05T08:07:06.123" << true;
    QTest::newRow("microseconds") << "2024-03-05T08:07:06.123456" << true;
    QTest::newRow("month 13") << "2024-13-05T08:07:06.123" << false;
    QTest::newRow("no fraction") << "2024-03-05T08:07:06" << false;
    QTest::newRow("zone") << "2024-03-05T08:07:06.123Z" << false;
    // Found by fuzzing: beyond what a point in time holds.
    QTest::newRow("year 4048") << "4048-03-05T10:00:04.500123" << false;
    QTest::newRow("year 1600") << "1600-03-05T10:00:04.500" << false;
}

void TestConnectionStatistics::storedTimes()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    const auto t = parseIsoLocalText(text);
    QCOMPARE(t.has_value(), readable);
    if (t) QCOMPARE(isoLocalText(*t), text);
}

QTEST_GUILESS_MAIN(TestConnectionStatistics)
#include "tst_connection_statistics.moc"
