// Scoring the service's lines: the scenario bonuses only for measured figures, the history
// bonuses, reasons, tags, the recommended mark and the order (latency breaks ties).
#include <QTest>

#include "app/feature/server_recommendation/model/ai_recommendation_models.h"

using namespace tavrel;
using namespace tavrel::recommendation;

namespace {

ServerCandidate line(QString id, std::optional<qint64> ping, std::optional<double> speed, bool premium = false,
                     QString location = QStringLiteral("日本"))
{
    ServerCandidate c;
    c.id = std::move(id);
    c.name = c.id;
    c.location = std::move(location);
    c.ping = ping;
    c.speed = speed;
    c.isPremium = premium;
    return c;
}

const AIServerRecommendation& find(const std::vector<AIServerRecommendation>& list, const QString& id)
{
    for (const auto& r : list)
        if (r.server.id == id) return r;
    throw std::runtime_error("missing");
}

} // namespace

class TestServerRecommendation : public QObject {
    Q_OBJECT
private slots:
    void scores_data();
    void scores();
    void reasonsAndTags();
    void tiesGoToLowerLatency();
    void candidatesAndHistory();
};

void TestServerRecommendation::scores_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QVariant>("ping"); // invalid: unmeasured
    QTest::addColumn<QVariant>("speed");
    QTest::addColumn<bool>("premium");
    QTest::addColumn<bool>("preferred");
    QTest::addColumn<double>("score");
    QTest::addColumn<bool>("recommended");
    const auto s = [](AIOptimizationScenario x) { return int(x); };
    QTest::newRow("general, nothing known")
        << s(AIOptimizationScenario::general) << QVariant() << QVariant() << false << false << 75.0 << false;
    QTest::newRow("gaming 15 ms") << s(AIOptimizationScenario::gaming) << QVariant(15) << QVariant() << false << false
                                  << 100.0 << true;
    QTest::newRow("gaming 25 ms") << s(AIOptimizationScenario::gaming) << QVariant(25) << QVariant() << false << false
                                  << 90.0 << true;
    QTest::newRow("gaming unmeasured") << s(AIOptimizationScenario::gaming) << QVariant() << QVariant() << false
                                       << false << 75.0 << false;
    QTest::newRow("streaming fast") << s(AIOptimizationScenario::streaming) << QVariant() << QVariant(120.0) << false
                                    << false << 85.0 << true;
    QTest::newRow("downloading 95") << s(AIOptimizationScenario::downloading) << QVariant() << QVariant(95.0) << false
                                    << false << 87.0 << true;
    QTest::newRow("work premium") << s(AIOptimizationScenario::work) << QVariant() << QVariant() << true << false
                                  << 83.0 << true;
    QTest::newRow("preferred and frequent")
        << s(AIOptimizationScenario::general) << QVariant() << QVariant() << false << true << 88.0 << true;
}

void TestServerRecommendation::scores()
{
    QFETCH(int, scenario);
    QFETCH(QVariant, ping);
    QFETCH(QVariant, speed);
    QFETCH(bool, premium);
    QFETCH(bool, preferred);
    QFETCH(double, score);
    QFETCH(bool, recommended);
    const auto c = line(QStringLiteral("1:a"), ping.isValid() ? std::optional<qint64>(ping.toLongLong()) : std::nullopt,
                        speed.isValid() ? std::optional<double>(speed.toDouble()) : std::nullopt, premium);
    UserUsagePattern pattern;
    if (preferred) {
        pattern.preferredServers = {QStringLiteral("1:a")};
        pattern.frequentLocations = {QStringLiteral("日本")};
    }
    const auto list = scoreServers({c}, AIOptimizationScenario(scenario), pattern);
    QCOMPARE(list.front().score, score);
    QCOMPARE(list.front().isRecommended, recommended);
}

void TestServerRecommendation::reasonsAndTags()
{
    const auto list = scoreServers(
        {line(QStringLiteral("a"), 15, 150.0, true), line(QStringLiteral("b"), std::nullopt, std::nullopt)},
        AIOptimizationScenario::gaming, {});
    const auto& a = find(list, QStringLiteral("a"));
    QCOMPARE(a.reason.primary, QStringLiteral("最佳选择"));
    // Reasons name only what was measured or recorded, never a load nobody knows.
    QCOMPARE(a.reason.factors,
             (QStringList{QStringLiteral("实测延迟 15 ms"), QStringLiteral("实测平均速度 150 Mbps"),
                          QStringLiteral("游戏加速")}));
    QCOMPARE(a.reason.explanation, QStringLiteral("依据：实测延迟 15 ms、实测平均速度 150 Mbps、游戏加速。"));
    QCOMPARE(a.optimizedFor,
             (QStringList{QStringLiteral("流媒体"), QStringLiteral("游戏"), QStringLiteral("商务办公")}));
    const auto& b = find(list, QStringLiteral("b"));
    QCOMPARE(b.reason.primary, QStringLiteral("备选方案"));
    QCOMPARE(b.reason.factors, QStringList{QStringLiteral("延迟未测得")});
    const auto history = scoreServers({line(QStringLiteral("1:a"), 60, std::nullopt)}, AIOptimizationScenario::general,
                                      {{QStringLiteral("1:a")}, {QStringLiteral("日本")}, 3});
    QCOMPARE(history.front().reason.primary, QStringLiteral("推荐使用"));
    QCOMPARE(history.front().reason.factors,
             (QStringList{QStringLiteral("实测延迟 60 ms"), QStringLiteral("您常用的线路"),
                          QStringLiteral("您常用的地区")}));
    for (const auto& r : {a, b, history.front()})
        for (const QString& word : {QStringLiteral("负载"), QStringLiteral("稳定")})
            QVERIFY2(!r.reason.factors.join(' ').contains(word) && !r.reason.explanation.contains(word),
                     qPrintable(r.reason.factors.join(' ')));
    QVERIFY(b.optimizedFor.isEmpty());
}

void TestServerRecommendation::tiesGoToLowerLatency()
{
    const auto list = scoreServers({line(QStringLiteral("slow"), 80, std::nullopt),
                                    line(QStringLiteral("none"), std::nullopt, std::nullopt),
                                    line(QStringLiteral("quick"), 40, std::nullopt)},
                                   AIOptimizationScenario::general, {});
    QCOMPARE(list[0].server.id, QStringLiteral("quick"));
    QCOMPARE(list[1].server.id, QStringLiteral("slow"));
    QCOMPARE(list[2].server.id, QStringLiteral("none"));
}

void TestServerRecommendation::candidatesAndHistory()
{
    node::Region jp;
    jp.id = 3;
    jp.isoCode = QStringLiteral("JP");
    jp.countryName = QStringLiteral("日本");
    jp.lines = {node::Line{QStringLiteral("l1"), QStringLiteral("JP"), 50, QStringLiteral("一线")},
                node::Line{QStringLiteral("l2"), QStringLiteral("JP"), 100, QStringLiteral("二线")}};
    auto candidates = candidatesFrom({jp});
    QCOMPARE(candidates.size(), std::size_t(2));
    QCOMPARE(candidates[0].id, QStringLiteral("3:l1"));
    QCOMPARE(candidates[1].name, QStringLiteral("日本 - 二线"));
    QVERIFY(!candidates[0].isPremium);
    QVERIFY(candidates[1].isPremium);

    std::vector<statistics::ConnectionSession> sessions(3);
    sessions[0].serverId = QStringLiteral("3:l2");
    sessions[0].averageSpeed = 10;
    sessions[0].serverLocation = QStringLiteral("日本");
    sessions[1] = sessions[0];
    sessions[1].averageSpeed = 20;
    sessions[2].serverId = QStringLiteral("3:l1");
    sessions[2].serverLocation = QStringLiteral("日本");
    applyRecordedSpeeds(candidates, sessions);
    QVERIFY(!candidates[0].speed || *candidates[0].speed == 0.0);
    QCOMPARE(*candidates[1].speed, 15.0);
    const UserUsagePattern pattern = usagePatternFrom(sessions);
    QCOMPARE(pattern.preferredServers, (QStringList{QStringLiteral("3:l2"), QStringLiteral("3:l1")}));
    QCOMPARE(pattern.frequentLocations, QStringList{QStringLiteral("日本")});
    QCOMPARE(pattern.totalConnections, qint64(3));
}

QTEST_GUILESS_MAIN(TestServerRecommendation)
#include "tst_server_recommendation.moc"
