// The recommendation over the client's real region list on the injected clock: the states and
// waits of a request, the five-minute reuse, forced and switched requests, the latest request
// winning, measured latencies and recorded speeds feeding the scores, the page's view of it,
// and a card's connect through the real connection over a fake engine (success and failure).
#include <QTest>

#include "app/core/statistics/connection_statistics_service.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/server_recommendation/data/line_prober.h"
#include "app/feature/server_recommendation/model/ai_recommendation_display.h"
#include "app/feature/server_recommendation/notifier/ai_optimization_controller.h"
#include "app/feature/server_recommendation/notifier/ai_server_recommendation_notifier.h"
#include "app/feature/server_recommendation/notifier/recommendation_connect.h"
#include "app/core/widgets/action_gate.h"
#include "engine/status/singbox_status.h"
#include "tests/support/fake_clock.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::recommendation;
using State = AIServerRecommendationState;

namespace {

class FakeRegionSource final : public node::NodeDatasource {
public:
    FakeRegionSource() : node::NodeDatasource(nullptr) { }
    api::Result<std::vector<node::Region>> answer = std::vector<node::Region>{};
    int requests = 0;
    QCoro::Task<api::Result<std::vector<node::Region>>> getRegionList() override
    {
        ++requests;
        co_return api::Result<std::vector<node::Region>>(answer);
    }
};

/// Answers each line's latency after `wait` on the fake clock; lines it does not know are
/// unmeasured.
class FakeProber final : public LineProber {
public:
    explicit FakeProber(Clock& clock) : m_clock(clock) { }
    std::map<QString, qint64> latency;
    Millis wait{10};
    QStringList probed;
    QCoro::Task<std::optional<qint64>> probe(QString lineId) override
    {
        probed << lineId;
        const auto found = latency.find(lineId);
        const std::optional<qint64> answer =
            found == latency.end() ? std::nullopt : std::optional<qint64>(found->second);
        co_await m_clock.sleep(wait);
        co_return answer;
    }

private:
    Clock& m_clock;
};

node::Region region(qint64 id, QString iso, QString name, std::vector<node::Line> lines)
{
    node::Region r;
    r.id = id;
    r.isoCode = std::move(iso);
    r.countryName = std::move(name);
    r.lines = std::move(lines);
    return r;
}

std::vector<node::Region> sampleRegions()
{
    return {region(1, "HK", "香港", {{"hk-50", "HK", 50, "免费线路"}, {"hk-200", "HK", 200, "高级线路"}}),
            region(2, "JP", "日本", {{"jp-50", "JP", 50, "免费线路"}}),
            region(3, "US", "美国", {{"us-200", "US", 200, "高级线路"}})};
}

struct Rig : test::FakeVpn {
    std::shared_ptr<FakeRegionSource> regions = std::make_shared<FakeRegionSource>();
    std::shared_ptr<FakeProber> prober = std::make_shared<FakeProber>(clock);
    std::shared_ptr<statistics::ConnectionStatisticsService> statistics =
        std::make_shared<statistics::ConnectionStatisticsService>(clock, nullptr);
    std::unique_ptr<di::Container> c;
    di::Subscription keep;
    QStringList states;

    Rig()
    {
        nodes->nodes = std::vector<node::NodeDetail>{test::sampleNode(101)};
        regions->answer = sampleRegions();
        auto replaced = overrides();
        replaced.push_back(node::nodeDatasourceProvider.overrideWithValue(regions));
        replaced.push_back(lineProberProvider.overrideWithValue(prober));
        replaced.push_back(statistics::connectionStatisticsServiceProvider.overrideWithValue(statistics));
        c = std::make_unique<di::Container>(std::move(replaced));
        test::await(c->future(engine::appDirectoriesProvider));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
        keep = c->listen(aIServerRecommendationNotifierProvider, [this](const State& s) { states << name(s); });
    }
    static QString name(const State& s)
    {
        return std::visit(
            overloaded{[](const AIServerRecommendationStateInitial&) { return QStringLiteral("initial"); },
                       [](const AIServerRecommendationStateLoading&) { return QStringLiteral("loading"); },
                       [](const AIServerRecommendationStateAnalyzing&) { return QStringLiteral("analyzing"); },
                       [](const AIServerRecommendationStateSuccess&) { return QStringLiteral("success"); },
                       [](const AIServerRecommendationStateError&) { return QStringLiteral("error"); }},
            s);
    }
    std::shared_ptr<AIServerRecommendationNotifier> notifier()
    {
        return c->notifier(aIServerRecommendationNotifierProvider);
    }
    State state() { return c->read(aIServerRecommendationNotifierProvider); }
    const AIServerRecommendationStateSuccess& success()
    {
        m_last = state();
        const auto* s = std::get_if<AIServerRecommendationStateSuccess>(&m_last);
        if (!s) throw std::runtime_error(("no result: " + name(m_last)).toStdString());
        return *s;
    }
    void request(AIOptimizationScenario scenario = AIOptimizationScenario::general, bool force = false)
    {
        test::runOnClock(notifier()->getRecommendations(scenario, force), clock);
    }
    QStringList order()
    {
        QStringList ids;
        for (const auto& r : success().recommendations) ids << r.server.id;
        return ids;
    }
    /// A recorded session on a line with a mean download speed.
    void recordSession(QString id, QString country, QString location, double mbps)
    {
        statistics->startSession({country, id, location, location});
        engine::SingboxStats s;
        // One 2 s sample of that many megabits per second.
        s.downlinkTotal = qint64(mbps * 1e6 / 8 * 2);
        statistics->takeEngineStats(s);
        clock.advance(Millis(2000));
        statistics->endSession();
    }

private:
    State m_last;
};

} // namespace

class TestServerRecommendationState : public QObject {
    Q_OBJECT
private slots:
    void aRequestPassesItsStatesAndWaits();
    void aResultIsReusedForFiveMinutes();
    void switchAndRefresh();
    void aFailedListIsAnErrorAndRefreshAsksForGeneral();
    void theRequestStartedLastWins();
    void measuredLatencyAndRecordedSpeedFeedTheScores();
    void figuresAndRatings_data();
    void figuresAndRatings();
    void thePageFollowsTheState();
    void aCardConnectsThroughTheRealConnection();
    void aFailedConnectSaysWhy();
    void theWatchWaitsForTheNewConnection();
    void aClickActsOncePerGesture_data();
    void aClickActsOncePerGesture();
};

void TestServerRecommendationState::aRequestPassesItsStatesAndWaits()
{
    Rig rig;
    auto running = rig.notifier()->getRecommendations();
    QCOMPARE(rig.states, (QStringList{"loading", "analyzing"}));
    rig.clock.advance(Millis(799));
    QCoreApplication::processEvents();
    QVERIFY(rig.prober->probed.isEmpty());
    // The analysis, then the lines probed side by side, then the rest of the scoring wait.
    QVERIFY(test::advanceUntil(rig.clock, [&] { return rig.states.size() == 3; }, {Millis(50)}));
    QCOMPARE(rig.states.last(), QStringLiteral("success"));
    QCOMPARE(rig.prober->probed, (QStringList{"hk-50", "hk-200", "jp-50", "us-200"}));
    QCOMPARE(rig.success().recommendations.size(), std::size_t(4));
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::general);
    QVERIFY(rig.clock.now() - rig.success().lastUpdated <= Millis(50));
    QCOMPARE(rig.regions->requests, 1);
}

void TestServerRecommendationState::aResultIsReusedForFiveMinutes()
{
    Rig rig;
    rig.request();
    const auto first = rig.success().lastUpdated;
    rig.states.clear();
    rig.clock.advance(Millis(4 * 60 * 1000 + 59 * 1000));
    rig.request();
    QVERIFY(rig.states.isEmpty());
    QCOMPARE(rig.success().lastUpdated, first);
    QCOMPARE(rig.prober->probed.size(), 4);

    // Another scenario, a forced request and a result five minutes old all run.
    rig.request(AIOptimizationScenario::gaming);
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::gaming);
    rig.request(AIOptimizationScenario::gaming, true);
    QCOMPARE(rig.prober->probed.size(), 12);
    rig.clock.advance(AIServerRecommendationNotifier::kReuseFor);
    rig.request(AIOptimizationScenario::gaming);
    QCOMPARE(rig.prober->probed.size(), 16);
    // The service's list was loaded once; the client's copy serves every request.
    QCOMPARE(rig.regions->requests, 1);
}

void TestServerRecommendationState::switchAndRefresh()
{
    Rig rig;
    test::runOnClock(rig.notifier()->switchScenario(AIOptimizationScenario::work), rig.clock);
    QCOMPARE(rig.states, QStringList{});

    rig.request(AIOptimizationScenario::streaming);
    rig.states.clear();
    test::runOnClock(rig.notifier()->switchScenario(AIOptimizationScenario::streaming), rig.clock);
    QVERIFY(rig.states.isEmpty());
    test::runOnClock(rig.notifier()->switchScenario(AIOptimizationScenario::work), rig.clock);
    QCOMPARE(rig.states, (QStringList{"loading", "analyzing", "success"}));
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::work);

    // Refresh within the five minutes runs again for the shown scenario.
    rig.states.clear();
    test::runOnClock(rig.notifier()->refreshRecommendations(), rig.clock);
    QCOMPARE(rig.states, (QStringList{"loading", "analyzing", "success"}));
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::work);
}

void TestServerRecommendationState::aFailedListIsAnErrorAndRefreshAsksForGeneral()
{
    Rig rig;
    rig.regions->answer = std::unexpected(api::ResponseFailure::api(500, QStringLiteral("服务器繁忙")));
    rig.request(AIOptimizationScenario::gaming);
    const State failed = rig.state();
    QCOMPARE(std::get<AIServerRecommendationStateError>(failed).message, QStringLiteral("获取推荐失败: 服务器繁忙"));

    rig.regions->answer = sampleRegions();
    test::runOnClock(rig.notifier()->refreshRecommendations(), rig.clock);
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::general);
    QCOMPARE(rig.regions->requests, 2);

    // An empty list is a success with nothing in it.
    rig.regions->answer = std::vector<node::Region>{};
    test::runOnClock(rig.c->notifier(node::nodeNotifierProvider)->loadNodeList(), rig.clock);
    rig.request(AIOptimizationScenario::general, true);
    QVERIFY(rig.success().recommendations.empty());
}

void TestServerRecommendationState::theRequestStartedLastWins()
{
    Rig rig;
    rig.prober->wait = Millis(5000);
    auto slow = rig.notifier()->getRecommendations(AIOptimizationScenario::streaming);
    rig.clock.advance(Millis(900));
    rig.prober->wait = Millis(10);
    auto quick = rig.notifier()->getRecommendations(AIOptimizationScenario::gaming, true);
    QVERIFY(test::advanceUntil(rig.clock, [&] { return rig.prober->probed.size() == 8 && rig.clock.pending() == 0; },
                               {Millis(100)}));
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::gaming);
    QCOMPARE(rig.states.count(QStringLiteral("success")), 1);
}

void TestServerRecommendationState::measuredLatencyAndRecordedSpeedFeedTheScores()
{
    Rig rig;
    rig.prober->latency = {{"hk-50", 45}, {"jp-50", 12}, {"us-200", 25}};
    rig.recordSession(QStringLiteral("3:us-200"), QStringLiteral("US"), QStringLiteral("美国"), 120);
    rig.request(AIOptimizationScenario::gaming);
    // jp-50 under 20 ms: 75 + 25; us-200 under 30 ms: 75 + 15, and +8 +5 as the line and
    // country used most; hk-50 measured but slow; hk-200 not measured at all.
    QCOMPARE(rig.order(), (QStringList{"2:jp-50", "3:us-200", "1:hk-50", "1:hk-200"}));
    const auto& list = rig.success().recommendations;
    QCOMPARE(list[0].score, 100.0);
    QCOMPARE(list[0].server.ping, std::optional<qint64>(12));
    QCOMPARE(list[1].score, 100.0);
    QCOMPARE(list[1].server.speed.has_value(), true);
    QVERIFY(qAbs(*list[1].server.speed - 120) < 1);
    QCOMPARE(list[1].optimizedFor, (QStringList{"流媒体", "游戏", "商务办公"}));
    QCOMPARE(list[3].server.ping, std::nullopt);
    QCOMPARE(list[3].server.speed, std::nullopt);

    const QVariantMap card = cardOf(list[3]);
    const QVariantList metrics = card["metrics"].toList();
    QCOMPARE(metrics[0].toMap()["value"].toString(), QStringLiteral("-"));
    QCOMPARE(metrics[1].toMap()["value"].toString(), QStringLiteral("-"));
    QCOMPARE(metrics[2].toMap()["value"].toString(), QStringLiteral("-"));
    QCOMPARE(card["premium"].toBool(), true);
    QCOMPARE(card["buttonLabel"].toString(), QStringLiteral("开始测速"));
    QCOMPARE(cardOf(list[0])["buttonLabel"].toString(), QStringLiteral("推荐测速"));
    QCOMPARE(cardOf(list[0])["metrics"].toList()[1].toMap()["value"].toString(), QStringLiteral("12 ms"));
}

void TestServerRecommendationState::figuresAndRatings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("score 100") << "score" << 100.0 << "优秀" << grade::green;
    QTest::newRow("score 90") << "score" << 90.0 << "优秀" << grade::green;
    QTest::newRow("score 89.9") << "score" << 89.9 << "良好" << grade::blue;
    QTest::newRow("score 75") << "score" << 75.0 << "良好" << grade::blue;
    QTest::newRow("score 60") << "score" << 60.0 << "一般" << grade::orange;
    QTest::newRow("score 59") << "score" << 59.0 << "较差" << grade::red;
    QTest::newRow("ping 29") << "ping" << 29.0 << "29 ms" << grade::green;
    QTest::newRow("ping 30") << "ping" << 30.0 << "30 ms" << grade::blue;
    QTest::newRow("ping 60") << "ping" << 60.0 << "60 ms" << grade::orange;
    QTest::newRow("ping 100") << "ping" << 100.0 << "100 ms" << grade::red;
    QTest::newRow("speed 100.4") << "speed" << 100.4 << "100 Mbps" << grade::green;
    QTest::newRow("speed 100") << "speed" << 100.0 << "100 Mbps" << grade::blue;
    QTest::newRow("speed 50") << "speed" << 50.0 << "50 Mbps" << grade::orange;
    QTest::newRow("speed 20") << "speed" << 20.0 << "20 Mbps" << grade::red;
    QTest::newRow("load 0.349") << "load" << 0.349 << "35%" << grade::blue;
    QTest::newRow("load 0.8") << "load" << 0.8 << "80%" << grade::red;
}

void TestServerRecommendationState::figuresAndRatings()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    Graded g;
    if (kind == "score") g = scoreRating(value);
    else if (kind == "ping") g = pingFigure(qint64(value));
    else if (kind == "speed") g = speedFigure(value);
    else g = loadFigure(value);
    QCOMPARE(g.text, text);
    QCOMPARE(g.colour, colour);
    QCOMPARE(scoreText(96.9), QStringLiteral("96"));
}

void TestServerRecommendationState::thePageFollowsTheState()
{
    Rig rig;
    auto controller = std::make_unique<AIOptimizationController>();
    controller->attach(rig.c.get());
    QCOMPARE(controller->view(), tavrel::recommendation::AIOptimizationController::View::Initial);
    QCOMPARE(controller->selected()["title"].toString(), QStringLiteral("通用优化"));
    // The first request is queued right after the page is built.
    QCoreApplication::processEvents();
    QCOMPARE(controller->view(), tavrel::recommendation::AIOptimizationController::View::Analyzing);
    QCOMPARE(controller->loadingText(), QStringLiteral("AI正在分析您的使用模式..."));
    QVERIFY(test::advanceUntil(
        rig.clock, [&] { return controller->view() == tavrel::recommendation::AIOptimizationController::View::List; },
        {Millis(100)}));
    QCOMPARE(controller->cards().size(), 4);

    // The selector moves at once and the list follows.
    controller->chooseScenario(QStringLiteral("gaming"));
    QCOMPARE(controller->scenarios()[1].toMap()["selected"].toBool(), true);
    QCOMPARE(controller->selected()["description"].toString(), QStringLiteral("专为游戏场景优化，测试低延迟节点表现"));
    QCOMPARE(controller->view(), tavrel::recommendation::AIOptimizationController::View::Analyzing);
    QVERIFY(test::advanceUntil(
        rig.clock, [&] { return controller->view() == tavrel::recommendation::AIOptimizationController::View::List; },
        {Millis(100)}));
    QCOMPARE(rig.success().scenario, AIOptimizationScenario::gaming);

    // The page gone, both holders go with it: the next opening starts afresh.
    controller.reset();
    rig.keep.reset();
    rig.c->collectUnused();
    QVERIFY(!rig.c->exists(aIServerRecommendationNotifierProvider));
    QVERIFY(!rig.c->exists(currentOptimizationScenarioProvider));
}

void TestServerRecommendationState::aCardConnectsThroughTheRealConnection()
{
    Rig rig;
    rig.request();
    const ConnectOutcome outcome = test::runOnClock(
        RecommendationConnect::run(rig.c.get(), QStringLiteral("2:jp-50"), QStringLiteral("日本 - 免费线路")),
        rig.clock, {Millis(50), 2});
    QCOMPARE(outcome, (ConnectOutcome{true, QStringLiteral("已连接到 日本 - 免费线路")}));
    const vpn::VpnConnectionState now = rig.c->read(vpn::vpnConnectionNotifierProvider);
    QVERIFY2(now.is<vpn::VpnConnectionState::Connected>(), qPrintable(now.toString()));
    QCOMPARE(now.as<vpn::VpnConnectionState::Connected>()->selectedRegion->countryName, QStringLiteral("日本"));
    // Chosen as the region list chooses: the line is the selection now.
    QCOMPARE(rig.c->read(vpn::selectedLineIdProvider), std::optional<QString>(QStringLiteral("jp-50")));
    QCOMPARE(rig.c->read(vpn::isAutoConnectModeProvider), false);

    // Connecting to the line already connected says so at once.
    const ConnectOutcome again = test::runOnClock(
        RecommendationConnect::run(rig.c.get(), QStringLiteral("2:jp-50"), QStringLiteral("日本 - 免费线路")),
        rig.clock);
    QCOMPARE(again.connected, true);
}

void TestServerRecommendationState::aFailedConnectSaysWhy()
{
    Rig rig;
    rig.helperPresent = false;
    rig.request();
    const ConnectOutcome outcome = test::runOnClock(
        RecommendationConnect::run(rig.c.get(), QStringLiteral("1:hk-50"), QStringLiteral("香港 - 免费线路")),
        rig.clock, {Millis(50), 2});
    QCOMPARE(outcome.connected, false);
    QVERIFY2(!outcome.message.contains(QStringLiteral("已连接")), qPrintable(outcome.message));
    QVERIFY2(!outcome.message.startsWith(QStringLiteral("desktopTun.")), qPrintable(outcome.message));
    const vpn::VpnConnectionState now = rig.c->read(vpn::vpnConnectionNotifierProvider);
    QVERIFY2(!now.is<vpn::VpnConnectionState::Connected>(), qPrintable(now.toString()));

    // A line the list no longer has is refused before anything changes.
    const ConnectOutcome gone = test::runOnClock(
        RecommendationConnect::run(rig.c.get(), QStringLiteral("9:xx"), QStringLiteral("x")), rig.clock);
    QCOMPARE(gone.connected, false);
    QCOMPARE(rig.c->read(vpn::selectedLineIdProvider), std::optional<QString>(QStringLiteral("hk-50")));
}

void TestServerRecommendationState::theWatchWaitsForTheNewConnection()
{
    using S = vpn::VpnConnectionState;
    ConnectWatch switching(QStringLiteral("X"), true);
    QCOMPARE(switching.judge(S::Connected{}), std::nullopt);
    QCOMPARE(switching.judge(S::Disconnecting{}), std::nullopt);
    QCOMPARE(switching.judge(S::Disconnected{}), std::nullopt);
    QCOMPARE(switching.judge(S::FetchingNodes{}), std::nullopt);
    QCOMPARE(switching.judge(S::Connected{}), (std::optional<ConnectOutcome>(ConnectOutcome{true, "已连接到 X"})));

    ConnectWatch fresh(QStringLiteral("X"), false);
    QCOMPARE(fresh.judge(S::Disconnected{}), std::nullopt);
    QCOMPARE(fresh.judge(S::Connecting{}), std::nullopt);
    QCOMPARE(fresh.judge(S::Disconnected{}), (std::optional<ConnectOutcome>(ConnectOutcome{false, "连接失败"})));
    QCOMPARE(ConnectWatch(QStringLiteral("X"), false).judge(S::PermissionError{40041, "需要会员"}),
             (std::optional<ConnectOutcome>(ConnectOutcome{false, "需要会员"})));
    QCOMPARE(connectFailureText(vpn::DesktopTunFailureCode::helperMissing),
             QStringLiteral("连接组件缺失，请重新安装官方安装包。"));
    // A failure without a text of its own gets the general one; a plain text stands as it is.
    QCOMPARE(connectFailureText(vpn::DesktopTunFailureCode::coreStopFailed),
             QStringLiteral("未能完成连接，请重试；若仍失败，请将 app.log 发给客服。"));
    QCOMPARE(connectFailureText(vpn::failure::Step::nodeFetchFailed), QStringLiteral("获取节点失败"));
    QCOMPARE(connectFailureText(vpn::failure::StopFailed{QString(), false}), QStringLiteral("连接失败"));
}

void TestServerRecommendationState::aClickActsOncePerGesture_data()
{
    QTest::addColumn<bool>("connecting");
    QTest::newRow("a card's connect") << true;
    QTest::newRow("刷新") << false;
}

// The second click of a double click starts nothing, also when the first one's attempt ended at
// once (a connect that failed, a refresh of probes that answered) and the page looks idle again;
// a click of the next gesture starts again. The window
// numbers the gestures (a busy program may deliver the second click late).
void TestServerRecommendationState::aClickActsOncePerGesture()
{
    QFETCH(bool, connecting);
    Rig rig;
    rig.helperPresent = false; // a connect fails at once
    auto controller = std::make_unique<AIOptimizationController>();
    controller->attach(rig.c.get());
    using View = AIOptimizationController::View;
    QVERIFY(test::advanceUntil(rig.clock, [&] { return controller->view() == View::List; }, {Millis(100)}));
    if (!connecting)
        rig.regions->answer = std::unexpected(api::ResponseFailure::api(500, QStringLiteral("服务器繁忙")));
    int attempts = 0;
    connect(controller.get(), &AIOptimizationController::connectFinished, this, [&] { ++attempts; });
    const QString card = controller->cards().value(0).toMap().value("serverId").toString();
    const auto click = [&] {
        if (connecting) controller->connectTo(card);
        else controller->refresh();
    };
    const auto started = [&] {
        return connecting ? !controller->connectingId().isEmpty() : controller->view() == View::Analyzing;
    };
    // A connect's attempts by their ends; a refresh's analyses by their starts.
    const auto sent = [&] { return connecting ? attempts : int(rig.states.count(QStringLiteral("analyzing"))); };
    const int before = sent();
    const auto ended = [&](int n) {
        return test::advanceUntil(rig.clock, [&] { return !started() && sent() >= before + n; }, {Millis(50), 2});
    };
    {
        const widgets::DeliveringGesture doubleClick(31);
        click();
        QVERIFY(ended(1));
        QCOMPARE(sent(), before + 1);
        click();
        QVERIFY2(!started() && sent() == before + 1,
                 "the double click's second click, after a quick failure, starts nothing");
    }
    const widgets::DeliveringGesture next(32);
    click();
    QVERIFY(ended(2));
    QCOMPARE(sent(), before + 2);
}

QTEST_GUILESS_MAIN(TestServerRecommendationState)
#include "tst_server_recommendation_state.moc"
