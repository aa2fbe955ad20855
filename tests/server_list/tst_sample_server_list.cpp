// The sample server list's shown list for each filter, sort and search, its summary and
// colour bands, and the connection dialog's three steps, outcome, cancel and retry on the
// injected clock (the demonstration's attempt never fails by the clock).
#include <QSignalSpy>
#include <QTest>

#include "app/feature/server_list/model/server_list_models.h"

using namespace tavrel;
using namespace tavrel::server_list;

class TestSampleServerList : public QObject {
    Q_OBJECT
private slots:
    void shownList_data();
    void shownList();
    void bands();
    void dialogRunsThreeStepsThenSucceeds();
    void cancelDuringTheFirstStepStopsEverything();
    void aFailedAttemptCanBeRetried();
};

void TestSampleServerList::shownList_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("summary");
    QTest::newRow("opening") << "全部" << "推荐" << "" << QStringList{"JP", "SG", "HK", "KR", "US", "DE", "UK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("europe") << "欧洲" << "推荐" << "" << QStringList{"DE", "UK"} << QList<int>{2, 0, 1};
    QTest::newRow("load") << "全部" << "负载" << "" << QStringList{"US", "JP", "KR", "SG", "DE", "UK", "HK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("speed") << "全部" << "速度" << "" << QStringList{"JP", "SG", "HK", "US", "KR", "DE", "UK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("latency") << "全部" << "延迟" << "" << QStringList{"HK", "JP", "KR", "SG", "US", "DE", "UK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("code lower") << "全部" << "推荐" << "jp" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("code upper") << "全部" << "推荐" << "JP" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("name") << "全部" << "推荐" << "东京" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("nothing") << "全部" << "推荐" << "x" << QStringList{} << QList<int>{0, 0, 0};
}

void TestSampleServerList::shownList()
{
    QFETCH(QString, region);
    QFETCH(QString, sort);
    QFETCH(QString, search);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, summary);
    const auto shown = shownServers(region, sort, search);
    QStringList got;
    for (const auto& s : shown) got.append(s.countryCode);
    QCOMPARE(got, codes);
    QCOMPARE(summaryOf(shown), (Summary{summary[0], summary[1], summary[2]}));
}

void TestSampleServerList::bands()
{
    QCOMPARE(latencyBand(45), QStringLiteral("green"));
    QCOMPARE(latencyBand(75), QStringLiteral("orange"));
    QCOMPARE(latencyBand(120), QStringLiteral("red"));
    QCOMPARE(loadBand(25), QStringLiteral("green"));
    QCOMPARE(loadBand(60), QStringLiteral("orange"));
    QCOMPARE(loadBand(70), QStringLiteral("red"));
}

void TestSampleServerList::dialogRunsThreeStepsThenSucceeds()
{
    FakeClock clock;
    ConnectionDialogModel dialog(clock, demonstrationAttempt(clock));
    QSignalSpy closed(&dialog, &ConnectionDialogModel::closed);
    dialog.start();
    QCOMPARE(dialog.status(), QStringLiteral("验证服务器..."));
    QCOMPARE(dialog.progress(), 0.2);
    clock.advance(Millis(500));
    QCOMPARE(dialog.status(), QStringLiteral("建立连接..."));
    clock.advance(Millis(500));
    QCOMPARE(dialog.status(), QStringLiteral("配置参数..."));
    QCOMPARE(dialog.progress(), 0.8);
    clock.advance(Millis(1499));
    QVERIFY(dialog.connecting());
    clock.advance(Millis(1));
    QCOMPARE(dialog.status(), QStringLiteral("连接成功！"));
    QVERIFY(dialog.success());
    QCOMPARE(closed.size(), 0);
    clock.advance(Millis(2000));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.front().front().toBool(), true);
}

void TestSampleServerList::cancelDuringTheFirstStepStopsEverything()
{
    FakeClock clock;
    int attempts = 0;
    ConnectionDialogModel dialog(clock, [&](auto) { ++attempts; });
    QSignalSpy closed(&dialog, &ConnectionDialogModel::closed);
    dialog.start();
    clock.advance(Millis(200));
    dialog.cancel();
    clock.advance(Millis(5000));
    QCOMPARE(attempts, 0);
    QCOMPARE(dialog.status(), QStringLiteral("验证服务器..."));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.front().front().toBool(), false);
}

void TestSampleServerList::aFailedAttemptCanBeRetried()
{
    FakeClock clock;
    bool succeed = false;
    ConnectionDialogModel dialog(clock, [&](std::function<void(bool, QString)> done) { done(succeed, {}); });
    dialog.start();
    clock.advance(Millis(1500));
    QCOMPARE(dialog.status(), QStringLiteral("连接失败"));
    QCOMPARE(dialog.errorMessage().value_or(QString()), QStringLiteral("无法连接到服务器，请稍后重试"));
    QVERIFY(!dialog.connecting());
    succeed = true;
    dialog.retry();
    QVERIFY(dialog.connecting());
    QVERIFY(!dialog.errorMessage());
    clock.advance(Millis(1500));
    QVERIFY(dialog.success());
}

QTEST_GUILESS_MAIN(TestSampleServerList)
#include "tst_sample_server_list.moc"
