// The ball's one service call against the real service stand-in on loopback (TLS verified
// through its CA): the record, no data, a wrongly typed member, a transport failure and a
// refusal by the service, each through the repository's failure mapping, and the notifier over
// the real client. No toast is shown for any failure.
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "base/async/async_value.h"
#include "app/core/settings/build_settings.h"
#include "app/feature/float_ball/data/float_ball_datasource.h"
#include "app/feature/float_ball/notifier/float_ball_notifier.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/toast_recorder.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::float_ball;
using Json = nlohmann::ordered_json;

namespace {

/// "record:<json>", "network" or "unexpected(<error or ->)".
QString shape(const std::expected<FloatBall, FloatBallFailure>& r)
{
    if (r) return QStringLiteral("record:") + QString::fromStdString(r->toJson().dump());
    return std::visit(overloaded{[](const FloatBallNetwork&) { return QStringLiteral("network"); },
                                 [](const FloatBallUnexpected& u) {
                                     return QStringLiteral("unexpected(%1)").arg(u.error.value_or(QStringLiteral("-")));
                                 }},
                      r.error());
}

} // namespace

class TestFloatBallService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;

    /// A client of host 0 signed in as `userId` (no token for 0).
    std::shared_ptr<api::DioHttpClient> client(int userId)
    {
        api::ClientSettings s;
        s.baseUrl = m_backend.api(0);
        s.appKey = BuildSettings::defaults().appKey;
        s.platform = QStringLiteral("windows");
        s.deviceId = QString(64, QLatin1Char('f'));
        s.responseKey = BuildSettings::defaults().responseKey;
        if (userId) s.token = m_backend.issueToken(userId);
        return std::make_shared<api::DioHttpClient>(s, m_backend.transports(Clock::system()));
    }
    FloatBallRepository repository(int userId)
    {
        return FloatBallRepository(std::make_shared<FloatBallDatasource>(client(userId)));
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void answers_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no data: the default record, not visible")
            << 40122 << QStringLiteral("record:") + QString::fromStdString(FloatBall{}.toJson().dump());
        QTest::newRow("wrongly typed member: unexpected") << 40123 << QStringLiteral("unexpected(-)");
        QTest::newRow("show false") << 40124 << QString();
        QTest::newRow("fractional size, not closable") << 40125 << QString();
        QTest::newRow("external type") << 40121 << QString();
    }
    void answers()
    {
        QFETCH(int, userId);
        QFETCH(QString, expected);
        test::ToastRecorder toasts;
        auto repo = repository(userId);
        const auto r = test::await(repo.getFloatBall(), 15000);
        if (!expected.isEmpty()) QCOMPARE(shape(r), expected);
        switch (userId) {
        case 40124: QVERIFY(r && !r->show && !r->isVisible()); break;
        case 40125:
            QVERIFY(r && r->isVisible() && !r->closable);
            QCOMPARE(r->width, 72);
            QCOMPARE(r->height, 48);
            break;
        case 40121: QVERIFY(r && floatBallOpenTypeOf(r->openType) == FloatBallOpenType::external); break;
        default: break;
        }
        QCOMPARE(toasts.errors(), QStringList{});
        QCOMPARE(m_backend.count("/api/float_ball"), 1);
        // one plain GET: no query, no body
        for (const auto& entry : m_backend.log())
            if (entry["path"] == "/api/float_ball") {
                QCOMPARE(QString::fromStdString(entry["method"].get<std::string>()), QStringLiteral("GET"));
                QCOMPARE(QString::fromStdString(entry["query"].get<std::string>()), QString());
                QCOMPARE(QString::fromStdString(entry["body"].get<std::string>()), QString());
            }
    }

    // The sample ball: visible, its image carried in the answer, opening a campaign page.
    void sampleBallIsVisible()
    {
        auto repo = repository(0);
        const auto r = test::await(repo.getFloatBall(), 15000);
        QVERIFY2(r, qPrintable(shape(r)));
        QVERIFY(r->isVisible());
        QVERIFY(r->isClickable());
        QVERIFY(r->closable);
        QVERIFY(r->icon.startsWith(QStringLiteral("data:image/svg+xml;base64,")));
        QCOMPARE(floatBallOpenTypeOf(r->openType), FloatBallOpenType::webview);
        QCOMPARE(r->width, 64);
        QCOMPARE(r->height, 64);
    }

    void failures_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<QString>("expected");
        QTest::newRow("service refusal: unexpected without details")
            << Json{{"path", "/api/float_ball"},
                    {"status", 200},
                    {"body", {{"errCode", 1001}, {"msg", "活动已结束"}, {"data", nullptr}}}}
            << QStringLiteral("unexpected(-)");
        // The client repeats a transport failure three times (1, 2 and 3 s apart), and the network
        // layer may resend a dropped request itself: enough drops for all of them.
        QTest::newRow("dropped connection: network")
            << Json{{"path", "/api/float_ball"}, {"drop", true}, {"times", 20}} << QStringLiteral("network");
    }
    void failures()
    {
        QFETCH(Json, rule);
        QFETCH(QString, expected);
        test::ToastRecorder toasts;
        m_backend.failNext(rule);
        auto repo = repository(0);
        QCOMPARE(shape(test::await(repo.getFloatBall(), 15000)), expected);
        QCOMPARE(toasts.errors(), QStringList{});
    }

    // The notifier over the real client: initial, loading, then the service's ball.
    void notifierOverTheService()
    {
        di::Container c({api::httpClientProvider.overrideWithValue(client(0))});
        QStringList seen;
        auto sub = c.listen(
            floatBallNotifierProvider,
            [&seen](const FloatBallState& s) {
                seen << (std::holds_alternative<FloatBallInitial>(s)       ? "initial"
                             : std::holds_alternative<FloatBallLoading>(s) ? "loading"
                             : std::holds_alternative<FloatBallSuccess>(s) ? "success"
                                                                           : "error");
            },
            true);
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 3, 15000);
        QCOMPARE(seen, (QStringList{"initial", "loading", "success"}));
        QVERIFY(std::get<FloatBallSuccess>(c.read(floatBallNotifierProvider)).data.isVisible());
        QCOMPARE(m_backend.count("/api/float_ball"), 1);
    }
};

QTEST_MAIN(TestFloatBallService)
#include "tst_float_ball_service.moc"
