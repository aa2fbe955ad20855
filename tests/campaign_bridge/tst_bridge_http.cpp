// "http.request" from a campaign page against the service stand-in: what reaches the service
// (method, query, body, the user's token) and how the service's answers and failures come back.
#include <QTest>

#include "app/core/session/auth_service.h"
#include "tests/campaign_bridge/bridge_test_support.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/fake_clock.h"

using namespace tavrel;
using namespace tavrel::activity::bridge;
using Json = nlohmann::ordered_json;

class TestBridgeHttp : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;
    std::unique_ptr<di::Container> m_c;

    QString answer(Json params, const QString& document = test::kTrustedPage)
    {
        test::BridgeRig rig(*m_c);
        const auto response = test::runOnClock(rig.call("http.request", std::move(params), document), m_clock,
                                               {.step = Millis(100), .realWaitMs = 10, .maxSteps = 1500});
        return QString::fromStdString(response.toJson().dump());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_c = test::makeStandInContainer(m_backend, {.clock = &m_clock});
        test::await(m_c->notifier(AuthService::accessToken)->update(m_backend.issueToken(4242)));
        test::await(m_c->notifier(AuthService::userId)->update(QStringLiteral("4242")));
    }
    void init() { m_backend.reset(); }
    void cleanupTestCase() { m_c.reset(); }

    void requests_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("answer");
        QTest::newRow("get with query")
            << R"({"method":"get","path":"/api/echo","query":{"a":1,"b":"中 文","c":true}})"
            << R"({"callId":"c_1_1","code":0,"data":{"method":"GET","path":"/api/echo","query":{"a":"1","b":"中 文","c":"true"},"body":null,"userId":4242}})";
        QTest::newRow("post with body")
            << R"({"method":"POST","path":"/api/echo","data":{"k":"v","n":[1,2]}})"
            << R"({"callId":"c_1_1","code":0,"data":{"method":"POST","path":"/api/echo","query":{},"body":{"k":"v","n":[1,2]},"userId":4242}})";
        QTest::newRow("query array sends none")
            << R"({"method":"GET","path":"/api/echo","query":[["a",1]]})"
            << R"({"callId":"c_1_1","code":0,"data":{"method":"GET","path":"/api/echo","query":{},"body":null,"userId":4242}})";
    }
    void requests()
    {
        QFETCH(QString, params);
        QFETCH(QString, answer);
        QCOMPARE(this->answer(Json::parse(params.toStdString())), answer);
    }

    void serviceError()
    {
        m_backend.failNext(
            Json{{"path", "/api/echo"}, {"status", 200}, {"body", {{"errCode", 40041}, {"msg", "活动已结束"}}}});
        QCOMPARE(answer(Json{{"method", "GET"}, {"path", "/api/echo"}}),
                 R"({"callId":"c_1_1","code":42041,"msg":"活动已结束"})");
    }

    void transportFailure()
    {
        m_backend.failNext(Json{{"path", "/api/echo"}, {"drop", true}, {"times", 20}});
        const auto got = Json::parse(answer(Json{{"method", "GET"}, {"path", "/api/echo"}}).toStdString());
        QCOMPARE(got["code"].get<int>(), 1004);
        QVERIFY(!got["msg"].get<std::string>().empty());
    }

    // A service answer that redirects the page's request to another listener (the page host,
    // another port): the request ends there, and that listener gets nothing at all.
    void redirectToAnotherOriginSendsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
    }
    void redirectToAnotherOriginSendsNothing()
    {
        QFETCH(int, status);
        const std::string to = (m_backend.pages() + QStringLiteral("/pages/catch")).toStdString();
        m_backend.failNext(Json{{"path", "/api/echo"}, {"status", status}, {"location", to}});
        QCOMPARE(answer(Json{{"method", "POST"}, {"path", "/api/echo"}, {"data", {{"k", "v"}}}}),
                 R"({"callId":"c_1_1","code":1004,"msg":"redirect to another origin refused"})");
        QCOMPARE(m_backend.count("/api/echo"), 1);
        for (const Json& entry : m_backend.log()) QCOMPARE(entry.value("server", ""), std::string("api"));
    }

    void foreignDocumentSendsNothing()
    {
        QCOMPARE(answer(Json{{"method", "GET"}, {"path", "/api/echo"}}, "https://evil.example.net/"),
                 R"({"callId":"c_1_1","code":401,"msg":"login required"})");
        QCOMPARE(m_backend.count("/api/echo"), 0);
    }
};

QTEST_MAIN(TestBridgeHttp)
#include "tst_bridge_http.moc"
