// The sample server list's shown list for each filter, sort and search, its summary and
// colour bands, and the connection dialog's three steps, outcome, cancel and retry on the
// injected clock (the demonstration's attempt never fails by the clock). The demonstration
// connection's detail page: its timer counts from when the connection was made, it knows no
// protocol, cipher or address, its DNS row is the user's remote choice, and "分享" says
// copied only when the clipboard took the text.
#include <QSignalSpy>
#include <QTest>

#include "app/core/share/share_service.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/feature/server_list/model/server_list_models.h"
#include "app/feature/server_list/notifier/connection_detail_controller.h"
#include "app/feature/server_list/notifier/sample_server_list_controller.h"
#include "app/feature/server_list/notifier/simulated_connection.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"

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
    void elapsedText_data();
    void elapsedText();
    void theListsConnectIsTheDemonstrationConnection();
    void aCardsConnectRunsOneDialogAtATime();
    void detailTimerCountsFromTheConnection();
    void detailFactsAreWhatIsKnown();
    void shareSaysCopiedOnlyWhenTheClipboardTookIt();
};

namespace {

const ServerConnectionInfo kTokyo{QStringLiteral("日本 - 东京"), QStringLiteral("亚洲"), QStringLiteral("JP"), 25, 30};

// A container on a fake clock with the DNS choices in memory.
struct DetailRig {
    FakeClock clock;
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    di::Container container{
        {clockProvider.overrideWithValue(&clock), vpn::windowsDnsSettingsProvider.overrideWith([this](di::Ref&) {
             return std::make_shared<vpn::WindowsDnsSettingsNotifier>(store);
         })}};
    std::unique_ptr<ConnectionDetailController> open(const ServerConnectionInfo& info = kTokyo)
    {
        auto page = std::make_unique<ConnectionDetailController>();
        page->setServerName(info.serverName);
        page->setLocation(info.location);
        page->setCountryCode(info.countryCode);
        page->setPing(info.ping);
        page->setLoad(info.load);
        page->attach(&container);
        return page;
    }
};

} // namespace

void TestSampleServerList::shownList_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("summary");
    QTest::newRow("opening") << "全部"
                             << "推荐"
                             << "" << QStringList{"JP", "SG", "HK", "KR", "US", "DE", "UK", "AU"}
                             << QList<int>{8, 2, 3};
    QTest::newRow("europe") << "欧洲"
                            << "推荐"
                            << "" << QStringList{"DE", "UK"} << QList<int>{2, 0, 1};
    QTest::newRow("load") << "全部"
                          << "负载"
                          << "" << QStringList{"US", "JP", "KR", "SG", "DE", "UK", "HK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("speed") << "全部"
                           << "速度"
                           << "" << QStringList{"JP", "SG", "HK", "US", "KR", "DE", "UK", "AU"} << QList<int>{8, 2, 3};
    QTest::newRow("latency") << "全部"
                             << "延迟"
                             << "" << QStringList{"HK", "JP", "KR", "SG", "US", "DE", "UK", "AU"}
                             << QList<int>{8, 2, 3};
    QTest::newRow("code lower") << "全部"
                                << "推荐"
                                << "jp" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("code upper") << "全部"
                                << "推荐"
                                << "JP" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("name") << "全部"
                          << "推荐"
                          << "东京" << QStringList{"JP"} << QList<int>{1, 1, 0};
    QTest::newRow("nothing") << "全部"
                             << "推荐"
                             << "x" << QStringList{} << QList<int>{0, 0, 0};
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

void TestSampleServerList::elapsedText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "00:00:00";
    QTest::newRow("third tick") << qint64(3) << "00:00:03";
    QTest::newRow("a minute") << qint64(61) << "00:01:01";
    QTest::newRow("an hour") << qint64(3600) << "01:00:00";
    QTest::newRow("99 hours") << qint64(99 * 3600 + 59 * 60 + 59) << "99:59:59";
    QTest::newRow("100 hours") << qint64(100 * 3600) << "100:00:00";
    QTest::newRow("clock went back") << qint64(-5) << "00:00:00";
}

void TestSampleServerList::elapsedText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(server_list::elapsedText(seconds), text);
}

// The list's connect after the dialog's success makes the sample server the demonstration
// connection with the time it was made; "断开" on the detail page ends it.
void TestSampleServerList::theListsConnectIsTheDemonstrationConnection()
{
    DetailRig rig;
    SampleServerListController list;
    list.attach(&rig.container);
    list.setSortOrder(QStringLiteral("延迟"));
    const QVariantMap info = list.connectionInfo(0);
    QCOMPARE(info.value("serverName").toString(), QStringLiteral("香港"));
    QCOMPARE(info.value("location").toString(), QStringLiteral("亚洲"));
    QCOMPARE(info.value("ping").toInt(), 20);
    QCOMPARE(info.value("load").toInt(), 50);
    QVERIFY(list.connectionInfo(8).isEmpty());

    QVERIFY(!rig.container.read(globalConnectionStateProvider).connected());
    list.recordConnection(info);
    const auto state = rig.container.read(globalConnectionStateProvider);
    QCOMPARE(state.serverName, std::optional(QStringLiteral("香港")));
    QCOMPARE(state.countryCode, std::optional(QStringLiteral("HK")));
    QCOMPARE(state.connectedAt, std::optional(rig.clock.now()));

    auto page = rig.open({QStringLiteral("香港"), QStringLiteral("亚洲"), QStringLiteral("HK"), 20, 50});
    page->disconnectServer();
    QVERIFY(!rig.container.read(globalConnectionStateProvider).connected());
}

// A card's connect opens the dialog for that card, and a second one while it runs is ignored;
// its cancel closes it with nothing recorded, its success records the server and says so; the
// detail page's "断开" says it once it closed.
void TestSampleServerList::aCardsConnectRunsOneDialogAtATime()
{
    DetailRig rig;
    SampleServerListController list;
    list.attach(&rig.container);
    list.setSortOrder(QStringLiteral("延迟"));
    QSignalSpy connected(&list, &SampleServerListController::connected);
    QSignalSpy disconnected(&list, &SampleServerListController::disconnected);

    list.connectTo(8);
    QVERIFY(!list.connecting());
    list.connectTo(0);
    list.connectTo(1);
    QVERIFY(list.connecting());
    QCOMPARE(list.connectingTo().value("serverName").toString(), QStringLiteral("香港"));
    list.finishConnect(false);
    QVERIFY(!list.connecting());
    QVERIFY(connected.isEmpty());
    QVERIFY(!rig.container.read(globalConnectionStateProvider).connected());

    list.connectTo(1);
    const QString second = list.connectingTo().value("serverName").toString();
    list.finishConnect(true);
    QVERIFY(!list.connecting());
    QCOMPARE(connected.size(), 1);
    QCOMPARE(connected.first().at(0).toString(), QStringLiteral("已连接到 ") + second);
    QCOMPARE(connected.first().at(1).toMap().value("serverName").toString(), second);
    QCOMPARE(rig.container.read(globalConnectionStateProvider).serverName, std::optional(second));

    list.detailClosed(QVariant());
    QVERIFY(disconnected.isEmpty());
    list.detailClosed(QStringLiteral("disconnected"));
    QCOMPARE(disconnected.size(), 1);
}

void TestSampleServerList::detailTimerCountsFromTheConnection()
{
    DetailRig rig;
    SampleServerListController list;
    list.attach(&rig.container);
    ConnectionService::recordConnection(rig.container, kTokyo);
    rig.clock.advance(Millis(65'000));
    // Opened a minute after connecting: the timer goes on from there, not from zero.
    auto page = rig.open();
    QCOMPARE(page->elapsed(), QStringLiteral("00:01:05"));
    rig.clock.advance(Millis(1000));
    QCOMPARE(page->elapsed(), QStringLiteral("00:01:06"));
    rig.clock.advance(Millis(3600'000));
    QCOMPARE(page->elapsed(), QStringLiteral("01:01:06"));

    // A page of a server that is not the connection counts from its own opening.
    auto other = rig.open({QStringLiteral("新加坡"), QStringLiteral("亚洲"), QStringLiteral("SG"), 35, 40});
    QCOMPARE(other->elapsed(), QStringLiteral("00:00:00"));
}

void TestSampleServerList::detailFactsAreWhatIsKnown()
{
    DetailRig rig;
    auto page = rig.open();
    // Nothing flows through the demonstration: the figures are zero, not made up.
    QCOMPARE(page->idleSpeed(), QStringLiteral("0.00 KB/s"));
    QCOMPARE(page->idleTraffic(), QStringLiteral("0.00 MB"));
    QCOMPARE(page->pingInk(), QStringLiteral("metricPositiveText"));
    const auto facts = [&] {
        QStringList out;
        for (const auto& f : page->facts())
            out << f.toMap().value("label").toString() + u'=' + f.toMap().value("value").toString();
        return out;
    };
    QCOMPARE(facts(), (QStringList{"协议=—", "加密=—", "IP地址=—", "DNS=udp://8.8.4.4", "服务器负载=30%"}));

    // The DNS row follows the user's remote choice.
    QSignalSpy changed(page.get(), &ConnectionDetailController::changed);
    test::await(
        rig.container.notifier(vpn::windowsDnsSettingsProvider)->select(QStringLiteral("tls://1.1.1.1"), false));
    QVERIFY(changed.size() > 0);
    QVERIFY(facts().contains(QStringLiteral("DNS=tls://1.1.1.1")));
}

void TestSampleServerList::shareSaysCopiedOnlyWhenTheClipboardTookIt()
{
    DetailRig rig;
    auto clipboard = std::make_shared<test::FakeClipboard>();
    ShareService::setClipboard(clipboard);
    auto page = rig.open();
    rig.clock.advance(Millis(3000));
    QSignalSpy shared(page.get(), &ConnectionDetailController::shared);

    page->share();
    QTRY_COMPARE(shared.size(), 1);
    QCOMPARE(shared.takeFirst().front().toBool(), true);
    QCOMPARE(clipboard->text, page->shareText());
    const QStringList lines = clipboard->text.split(u'\n');
    QCOMPARE(lines.front(), QStringLiteral("连接详情"));
    QVERIFY(lines.contains(QStringLiteral("服务器: 日本 - 东京 (JP, 亚洲)")));
    QVERIFY(lines.contains(QStringLiteral("连接时长: 00:00:03")));
    QVERIFY(lines.contains(QStringLiteral("延迟: 25ms")));
    QVERIFY(lines.contains(QStringLiteral("协议: —")));
    QVERIFY(lines.contains(QStringLiteral("DNS: udp://8.8.4.4")));

    clipboard->fail = true;
    clipboard->text.clear();
    page->share();
    QTRY_COMPARE(shared.size(), 1);
    QCOMPARE(shared.takeFirst().front().toBool(), false);
    QVERIFY(clipboard->text.isEmpty());
    ShareService::setClipboard(std::make_shared<platform::QtClipboard>());
}

QTEST_GUILESS_MAIN(TestSampleServerList)
#include "tst_sample_server_list.moc"
