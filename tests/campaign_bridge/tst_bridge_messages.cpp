// The bridge's messages, parameter reads, trust rule and dispatcher codes, without a page.
#include <QTest>

#include "app/core/session/auth_service.h"
#include "app/feature/activity_webview/bridge/bridge_dispatcher.h"
#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "app/feature/activity_webview/bridge/bridge_origin.h"
#include "base/di/container.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::activity::bridge;
using Json = nlohmann::ordered_json;

namespace {

/// A handler answering with what the test says: data, a thrown failure, or a plain error.
class ScriptedHandler final : public BridgeHandler {
public:
    ScriptedHandler(QString method, std::function<std::optional<Json>(const BridgeContext&)> body,
                    bool requiresLogin = false)
        : m_method(std::move(method)), m_body(std::move(body)), m_requiresLogin(requiresLogin)
    { }
    QString method() const override { return m_method; }
    bool requiresLogin() const override { return m_requiresLogin; }
    QCoro::Task<std::optional<Json>> handle(BridgeContext context) override
    {
        ++runs;
        co_return m_body(context);
    }
    int runs = 0;

private:
    QString m_method;
    std::function<std::optional<Json>(const BridgeContext&)> m_body;
    bool m_requiresLogin;
};

BridgeRequest request(const QString& method, Json params = Json::object())
{
    return BridgeRequest{QStringLiteral("c_1_1"), method, std::move(params)};
}

BridgeContext contextWith(const Json& params)
{
    BridgeContext c;
    c.request = request(QStringLiteral("x"), params);
    return c;
}

const auto kService = WebOrigin::of(QUrl(QStringLiteral("https://act.example.com/page")));

} // namespace

class TestBridgeMessages : public QObject {
    Q_OBJECT

private slots:
    void tryParse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("params");
        QTest::newRow("bad JSON") << QByteArray("{callId:") << false << "";
        QTest::newRow("array") << QByteArray(R"([{"callId":"a","method":"m"}])") << false << "";
        QTest::newRow("null") << QByteArray("null") << false << "";
        QTest::newRow("empty object") << QByteArray("{}") << false << "";
        QTest::newRow("empty callId") << QByteArray(R"({"callId":"","method":"m"})") << false << "";
        QTest::newRow("numeric callId") << QByteArray(R"({"callId":7,"method":"m"})") << false << "";
        QTest::newRow("no method") << QByteArray(R"({"callId":"a"})") << false << "";
        QTest::newRow("empty method") << QByteArray(R"({"callId":"a","method":""})") << false << "";
        QTest::newRow("empty text") << QByteArray() << false << "";
        QTest::newRow("params array") << QByteArray(R"({"callId":"a","method":"m","params":[1]})") << true << "{}";
        QTest::newRow("params text") << QByteArray(R"({"callId":"a","method":"m","params":"x"})") << true << "{}";
        QTest::newRow("params null") << QByteArray(R"({"callId":"a","method":"m","params":null})") << true << "{}";
        QTest::newRow("no params") << QByteArray(R"({"callId":"a","method":"m"})") << true << "{}";
        QTest::newRow("params object") << QByteArray(R"({"callId":"a","method":"m","params":{"k":"中","n":[1,2]}})")
                                       << true << R"({"k":"中","n":[1,2]})";
        QTest::newRow("space callId") << QByteArray(R"({"callId":" ","method":"m"})") << true << "{}";
    }
    void tryParse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QFETCH(QString, params);
        const auto parsed = BridgeRequest::tryParse(text);
        QCOMPARE(parsed.has_value(), parses);
        if (parsed) {
            QCOMPARE(QString::fromStdString(parsed->params.dump()), params);
            // What a page posts reads back as the same request.
            QCOMPARE(BridgeRequest::tryParse(QByteArray::fromStdString(parsed->toJson().dump())), parsed);
        }
    }

    void messageForms()
    {
        QCOMPARE(QString::fromStdString(BridgeResponse::ok("a").toJson().dump()), R"({"callId":"a","code":0})");
        QCOMPARE(QString::fromStdString(BridgeResponse::ok("a", Json{{"x", 1}}).toJson().dump()),
                 R"({"callId":"a","code":0,"data":{"x":1}})");
        QCOMPARE(QString::fromStdString(BridgeResponse::error("a", 1001, "参数 x 必填").toJson().dump()),
                 R"({"callId":"a","code":1001,"msg":"参数 x 必填"})");
        BridgeResponse both = BridgeResponse::ok("a", Json(nullptr));
        both.msg = "m";
        QCOMPARE(QString::fromStdString(both.toJson().dump()), R"({"callId":"a","code":0,"data":null,"msg":"m"})");
        const BridgeEvent event{"loginChanged", Json{{"isLoggedIn", true}}};
        QCOMPARE(QString::fromStdString(event.toJson().dump()),
                 R"({"type":"event","event":"loginChanged","data":{"isLoggedIn":true}})");
    }

    void params_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("asText");
        QTest::addColumn<QString>("asInteger");
        QTest::addColumn<QString>("asBool");
        QTest::addColumn<QString>("asObject");
        // "-" is nothing.
        QTest::newRow("absent") << QByteArray() << "-"
                                << "-"
                                << "-"
                                << "-";
        QTest::newRow("text") << QByteArray(R"("12")") << "12"
                              << "-"
                              << "-"
                              << "-";
        QTest::newRow("integer") << QByteArray("12") << "-"
                                 << "12"
                                 << "-"
                                 << "-";
        QTest::newRow("negative") << QByteArray("-3") << "-"
                                  << "-3"
                                  << "-"
                                  << "-";
        QTest::newRow("fraction") << QByteArray("1500.5") << "-"
                                  << "-"
                                  << "-"
                                  << "-";
        QTest::newRow("whole real") << QByteArray("1500.0") << "-"
                                    << "-"
                                    << "-"
                                    << "-";
        QTest::newRow("too big") << QByteArray("18446744073709551615") << "-"
                                 << "-"
                                 << "-"
                                 << "-";
        QTest::newRow("bool") << QByteArray("true") << "-"
                              << "-"
                              << "true"
                              << "-";
        QTest::newRow("bool text") << QByteArray(R"("true")") << "true"
                                   << "-"
                                   << "-"
                                   << "-";
        QTest::newRow("object") << QByteArray(R"({"a":1})") << "-"
                                << "-"
                                << "-"
                                << R"({"a":1})";
        QTest::newRow("array") << QByteArray("[1]") << "-"
                               << "-"
                               << "-"
                               << "-";
        QTest::newRow("null") << QByteArray("null") << "-"
                              << "-"
                              << "-"
                              << "-";
    }
    void params()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, asText);
        QFETCH(QString, asInteger);
        QFETCH(QString, asBool);
        QFETCH(QString, asObject);
        Json p = Json::object();
        if (!value.isEmpty()) p["k"] = Json::parse(value.toStdString());
        const BridgeContext c = contextWith(p);
        auto show = [](const auto& v, auto text) { return v ? text(*v) : QStringLiteral("-"); };
        QCOMPARE(show(c.param<QString>("k"), [](const QString& s) { return s; }), asText);
        QCOMPARE(show(c.param<qint64>("k"), [](qint64 n) { return QString::number(n); }), asInteger);
        QCOMPARE(show(c.param<bool>("k"), [](bool b) { return QString(b ? "true" : "false"); }), asBool);
        QCOMPARE(show(c.param<Json>("k"), [](const Json& j) { return QString::fromStdString(j.dump()); }), asObject);
    }

    void requireString_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("number") << QByteArray("3") << false;
        QTest::newRow("empty") << QByteArray(R"("")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("space") << QByteArray(R"(" ")") << true;
        QTest::newRow("text") << QByteArray(R"("/vip")") << true;
    }
    void requireString()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, accepted);
        Json p = Json::object();
        if (!value.isEmpty()) p["route"] = Json::parse(value.toStdString());
        const BridgeContext c = contextWith(p);
        try {
            const QString got = c.requireString("route");
            QVERIFY(accepted);
            QCOMPARE(got, QString::fromStdString(p["route"].get<std::string>()));
        } catch (const BridgeBadParams& e) {
            QVERIFY(!accepted);
            QCOMPARE(e.msg(), QStringLiteral("参数 route 必填"));
        }
    }

    void failureTexts()
    {
        QCOMPARE(QString::fromUtf8(BridgeFailure(1004, "无法打开链接").what()),
                 QStringLiteral("BridgeFailure(code=1004, msg=无法打开链接)"));
    }

    void origins_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::newRow("https default") << "https://A.example.com/x?y#z"
                                       << "https://a.example.com";
        QTest::newRow("https explicit default") << "https://a.example.com:443/"
                                                << "https://a.example.com";
        QTest::newRow("http default") << "http://a:80"
                                      << "http://a";
        QTest::newRow("other port") << "https://a:8443/p"
                                    << "https://a:8443";
        QTest::newRow("ipv6") << "http://[::1]:8080/"
                              << "http://[::1]:8080";
        QTest::newRow("ftp") << "ftp://a/x"
                             << "-";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "-";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "-";
        QTest::newRow("about") << "about:blank"
                               << "-";
        QTest::newRow("relative") << "/x"
                                  << "-";
        QTest::newRow("empty") << ""
                               << "-";
    }
    void origins()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        const auto o = WebOrigin::of(QUrl(url));
        QCOMPARE(o ? o->toString() : QStringLiteral("-"), origin);
    }

    void trustRule_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("refused");
        const QString service = "https://act.example.com/campaign";
        QTest::newRow("service page") << false << service << service << false;
        QTest::newRow("foreign page") << false << "https://evil.example.net/" << service << true;
        QTest::newRow("unknown document") << false << "" << service << true;
        QTest::newRow("no trusted origin") << false << service << "" << true;
        QTest::newRow("default port same origin") << false << "https://act.example.com:443/x" << service << false;
        QTest::newRow("other port") << false << "https://act.example.com:8443/x" << service << true;
        QTest::newRow("other scheme") << false << "http://act.example.com/x" << service << true;
        QTest::newRow("sub-domain") << false << "https://x.act.example.com/" << service << true;
        QTest::newRow("navigated to data") << false << "data:text/html,hi" << service << true;
        QTest::newRow("both non-http") << false << "file:///a"
                                       << "file:///a" << true;
        QTest::newRow("open: foreign page") << true << "https://evil.example.net/" << service << false;
        QTest::newRow("open: unknown document") << true << ""
                                                << "" << false;
    }
    void trustRule()
    {
        QFETCH(bool, open);
        QFETCH(QString, document);
        QFETCH(QString, trusted);
        QFETCH(bool, refused);
        const auto answer = refuseUntrusted(open ? BridgeTrust::anyPage : BridgeTrust::trustedOrigin, request("x.y"),
                                            WebOrigin::of(QUrl(document)), WebOrigin::of(QUrl(trusted)));
        QCOMPARE(answer.has_value(), refused);
        if (answer) QCOMPARE(*answer, BridgeResponse::error("c_1_1", 401, "login required"));
    }

    void trustedLaunchOrigin_data()
    {
        QTest::addColumn<bool>("fromClientData");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("vouchedFor");
        QTest::addColumn<QString>("origin");
        const QString page = "https://pages.example.com/campaign?x=1";
        QTest::newRow("client's own address") << true << page << page << "https://pages.example.com";
        QTest::newRow("the service's redirect answer") << true << page << "https://pages.example.com/landing"
                                                       << "https://pages.example.com";
        QTest::newRow("a page's address") << false << page << page << "-";
        QTest::newRow("plain http") << true << "http://pages.example.com/c"
                                    << "http://pages.example.com/c"
                                    << "-";
        QTest::newRow("redirected on to another origin") << true << "https://evil.example.net/x"
                                                         << "https://pages.example.com/landing"
                                                         << "-";
        QTest::newRow("redirected from https to http") << true << "http://pages.example.com/c"
                                                       << "https://pages.example.com/c"
                                                       << "-";
        QTest::newRow("not a web address") << true << "file:///etc/passwd"
                                           << "file:///etc/passwd"
                                           << "-";
    }
    void trustedLaunchOrigin()
    {
        QFETCH(bool, fromClientData);
        QFETCH(QString, launched);
        QFETCH(QString, vouchedFor);
        QFETCH(QString, origin);
        const auto o = activity::bridge::trustedLaunchOrigin(fromClientData, QUrl(launched), QUrl(vouchedFor));
        QCOMPARE(o ? o->toString() : QStringLiteral("-"), origin);
    }

    void dispatcherCodes_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("runs");
        const QString svc = "https://act.example.com/";
        QTest::newRow("no handler") << "nope.nope" << true << svc
                                    << R"({"callId":"c_1_1","code":1002,"msg":"method nope.nope not implemented"})"
                                    << 0;
        QTest::newRow("ok with data") << "ok.data" << false << svc << R"({"callId":"c_1_1","code":0,"data":{"v":1}})"
                                      << 1;
        QTest::newRow("ok without data") << "ok.none" << false << svc << R"({"callId":"c_1_1","code":0})" << 1;
        QTest::newRow("login required, signed out")
            << "user.getToken" << false << svc << R"({"callId":"c_1_1","code":401,"msg":"login required"})" << 0;
        QTest::newRow("login required, signed in")
            << "user.getToken" << true << svc << R"({"callId":"c_1_1","code":0,"data":{"token":"t"}})" << 1;
        QTest::newRow("untrusted before login check") << "user.getToken" << true << "https://evil.example.net/"
                                                      << R"({"callId":"c_1_1","code":401,"msg":"login required"})" << 0;
        // A handler that says nothing of its trust answers only the service's own pages.
        QTest::newRow("trusted-only by default") << "ok.data" << false << "https://evil.example.net/"
                                                 << R"({"callId":"c_1_1","code":401,"msg":"login required"})" << 0;
        QTest::newRow("bad params") << "bad.params" << false << svc
                                    << R"({"callId":"c_1_1","code":1001,"msg":"参数 x 必填"})" << 1;
        QTest::newRow("bridge failure") << "bridge.failure" << false << svc
                                        << R"({"callId":"c_1_1","code":2042,"msg":"服务说不"})" << 1;
        QTest::newRow("plain error") << "plain.error" << false << svc
                                     << R"({"callId":"c_1_1","code":500,"msg":"disk on fire"})" << 1;
        QTest::newRow("later replaces earlier")
            << "twice" << false << svc << R"({"callId":"c_1_1","code":0,"data":"second"})" << 1;
    }
    void dispatcherCodes()
    {
        QFETCH(QString, method);
        QFETCH(bool, loggedIn);
        QFETCH(QString, document);
        QFETCH(QString, answer);
        QFETCH(int, runs);
        di::Container c({loginStateProvider.overrideWithValue(loggedIn)});
        auto make = [](QString m, std::function<std::optional<Json>(const BridgeContext&)> body, bool login = false) {
            return std::make_shared<ScriptedHandler>(std::move(m), std::move(body), login);
        };
        auto first = make("twice", [](const BridgeContext&) { return Json("first"); });
        std::vector<std::shared_ptr<ScriptedHandler>> handlers{
            make("ok.data",
                 [](const BridgeContext&) {
                     return Json{{"v", 1}};
                 }),
            make("ok.none", [](const BridgeContext&) { return std::nullopt; }),
            make(
                "user.getToken",
                [](const BridgeContext&) {
                    return Json{{"token", "t"}};
                },
                true),
            make("bad.params", [](const BridgeContext& ctx) { return Json(ctx.requireString("x").toStdString()); }),
            make("bridge.failure",
                 [](const BridgeContext&) -> std::optional<Json> { throw BridgeFailure(2042, "服务说不"); }),
            make("plain.error",
                 [](const BridgeContext&) -> std::optional<Json> { throw std::runtime_error("disk on fire"); }),
            first,
            make("twice", [](const BridgeContext&) { return Json("second"); }),
        };
        BridgeDispatcher dispatcher(c, {handlers.begin(), handlers.end()});
        test::LogCapture log;
        int made = 0;
        const auto response = test::await(dispatcher.dispatch(
            [&](const BridgeHandler&) {
                ++made;
                BridgeContext ctx;
                ctx.documentOrigin = WebOrigin::of(QUrl(document));
                ctx.trustedOrigin = kService;
                return ctx;
            },
            request(method)));
        QCOMPARE(QString::fromStdString(response.toJson().dump()), answer);
        int ran = first->runs;
        for (const auto& h : handlers) ran += h->runs;
        QCOMPARE(ran - first->runs, runs);
        QCOMPARE(first->runs, 0);
        QCOMPARE(made, method == "nope.nope" ? 0 : 1);
        const QStringList lines = log.messages("JSBridge");
        QCOMPARE(lines, method == "plain.error" ? QStringList{"bridge handler error: plain.error"} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestBridgeMessages)
#include "tst_bridge_messages.moc"
