// The API client against the real service stand-in on loopback, TLS verified through its CA:
// signature, decryption, outcome mapping, retries, token expiry, log lines, the transport
// switch and the container entry that rebuilds the client.
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/session/auth_service.h"
#include "base/preferences/preference_store.h"
#include "app/core/settings/build_settings.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "tests/fixtures/backend_fixture.h"
#include "connect_proxy.h"
#include "scripted_server.h"
#include "test_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::api;

Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

const QString kDeviceId = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

RawData keep(const Json& j)
{
    return RawData{j};
}

// "api(code, message)", "dioError(kind)", "unexpected" or "ok", for tables.
template <class T>
QString shape(const Result<T>& r)
{
    if (r) return QStringLiteral("ok");
    return r.error().when(
        [](const ApiFailure& a) { return QStringLiteral("api(%1, %2)").arg(a.code).arg(a.message); },
        [](const DioErrorFailure& d) { return QStringLiteral("dioError(%1)").arg(failureKindName(d.error.kind)); },
        [](const UnexpectedFailure& u) { return QStringLiteral("unexpected(%1)").arg(u.error); });
}

// Runs the loop until `task` ends, running the clock through every retry pause it meets.
template <class T>
T drive(test::TestClock& clock, QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> out;
    auto run = [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<> { o = co_await std::move(t); };
    auto running = run(std::move(task), out);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!out && elapsed.elapsed() < timeoutMs) {
        QTest::qWaitFor([&] { return out.has_value() || clock.nextLive(Millis(3000)); }, 200);
        if (!out) clock.fireNext(Millis(3000));
    }
    if (!out) throw std::runtime_error("request did not end");
    return std::move(*out);
}

const QByteArray kOkEnvelope = R"({"errCode":0,"msg":"ok","data":null})";

// Starts `task` and lets it run on its own; `out` is set when it ends.
template <class T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<T>& out)
{
    out = co_await std::move(task);
}

QCoro::Task<> countSignOut(std::shared_ptr<int> count)
{
    ++*count;
    co_return;
}

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    QString m_token;

    ClientSettings identity(const QString& token = {}) const
    {
        ClientSettings s;
        s.baseUrl = m_backend.api(0);
        s.appKey = BuildSettings::defaults().appKey;
        s.platform = QStringLiteral("windows");
        s.adChannel = QStringLiteral("official");
        s.version = QStringLiteral("1.0.2");
        s.userAgent = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        s.deviceId = kDeviceId;
        s.deviceName = QStringLiteral("windows Debian GNU/Linux 12 (bookworm)");
        s.token = token;
        s.responseKey = BuildSettings::defaults().responseKey;
        return s;
    }
    std::shared_ptr<DioHttpClient> client(Clock& clock, const ClientSettings& settings,
                                          DioHttpClient::SignOut signOut = {}, quint16 proxyPort = kLocalProxyPort)
    {
        return std::make_shared<DioHttpClient>(settings, m_backend.transports(clock, proxyPort), nullptr,
                                               std::move(signOut));
    }

    /// A client of our own scripted server (plain HTTP, answers not encrypted unless `crypto`).
    std::shared_ptr<DioHttpClient> scriptedClient(Clock& clock, const test::ScriptedServer& server, bool crypto = false)
    {
        ClientSettings s = identity(m_token);
        s.baseUrl = server.baseUrl();
        s.isCrypto = crypto;
        return client(clock, s);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_token = m_backend.issueToken(7);
    }
    void init() { m_backend.reset(); }

    // The service recomputes the signature from the headers it got; blank inputs are left out.
    void signedRequestsAreAccepted_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("adChannel");
        QTest::newRow("full identity") << kDeviceId << "official";
        QTest::newRow("no device id, no ad channel") << ""
                                                     << "";
        QTest::newRow("blank device id") << "   "
                                         << "official";
    }
    void signedRequestsAreAccepted()
    {
        QFETCH(QString, deviceId);
        QFETCH(QString, adChannel);
        ClientSettings s = identity(m_token);
        s.deviceId = deviceId;
        s.adChannel = adChannel;
        auto c = client(Clock::system(), s);
        const auto r = test::await(c->request<RawData>(QStringLiteral("/api/echo"), Method::get, {}, keep));
        QVERIFY2(r, qPrintable(shape(r)));
        QVERIFY(*r);
        JSON_COMPARE((*r)->value["userId"], Json(7));

        const Json seen = m_backend.log().back();
        JSON_COMPARE(seen["headers"]["X-App-Platform"], Json("windows"));
        JSON_COMPARE(seen["headers"]["X-App-Key"], Json(s.appKey.toStdString()));
        JSON_COMPARE(seen["headers"]["Authorization"], Json(("Bearer " + m_token).toStdString()));
        QVERIFY(!seen["headers"].contains("X-App-Installation-Id"));
    }

    void aWrongSecretIsRefused()
    {
        test::ToastRecorder toasts;
        ClientSettings s = identity(m_token);
        s.responseKey = QStringLiteral("0000000000000000");
        auto c = client(Clock::system(), s);
        const auto r = test::await(c->request(QStringLiteral("/api/echo"), Method::get));
        QCOMPARE(shape(r), QStringLiteral("api(401, 签名错误)"));
        QCOMPARE(toasts.errors(), QStringList{"签名错误"});
    }

    void noTokenMeansNoAuthorization()
    {
        test::ToastRecorder toasts;
        auto c = client(Clock::system(), identity());
        QVERIFY(!c->defaultHeaders().contains({"Authorization", "Bearer "}));
        const auto r = test::await(c->request(QStringLiteral("/api/echo"), Method::get));
        QCOMPARE(shape(r), QStringLiteral("api(3, 登录已失效，请重新登录)"));
        QVERIFY(toasts.errors().isEmpty());
        QVERIFY(!m_backend.log().back()["headers"].contains("Authorization"));
    }

    // Query parameters travel with every method (the connection report's node id is one).
    void queryAndBodyForEveryMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("GET") << int(Method::get);
        QTest::newRow("POST") << int(Method::post);
        QTest::newRow("PUT") << int(Method::put);
        QTest::newRow("DELETE") << int(Method::delete_);
    }
    void queryAndBodyForEveryMethod()
    {
        QFETCH(int, method);
        auto c = client(Clock::system(), identity(m_token));
        RequestOptions options;
        options.queryParameters = {{"id", "42"}, {"q", "a+b&c=d é"}};
        if (Method(method) != Method::get) options.data = Json{{"line_id", 5}};
        const auto r = test::await(c->request<RawData>(QStringLiteral("/api/echo"), Method(method), options, keep));
        QVERIFY2(r && *r, qPrintable(shape(r)));
        const Json& echo = (*r)->value;
        JSON_COMPARE(echo["method"], Json(methodName(Method(method)).toStdString()));
        JSON_COMPARE(echo["query"], (Json{{"id", "42"}, {"q", "a+b&c=d é"}}));
        if (Method(method) != Method::get) JSON_COMPARE(echo["body"], (Json{{"line_id", 5}}));

        const auto raw = test::await(
            c->requestRaw(QStringLiteral("/api/echo"), QStringLiteral("post"), Json{{"a", 1}}, {{"id", "9"}}));
        QVERIFY2(raw, qPrintable(shape(raw)));
        JSON_COMPARE(raw->value["query"], (Json{{"id", "9"}}));
        JSON_COMPARE(raw->value["body"], (Json{{"a", 1}}));
    }

    void requestRawRefusesOddMethods()
    {
        auto c = client(Clock::system(), identity(m_token));
        const auto r = test::await(c->requestRaw(QStringLiteral("/api/echo"), QStringLiteral("GET /x HTTP/1.1\r\nX:")));
        QVERIFY(!r && r.error().asUnexpected());
        QCOMPARE(m_backend.count("/api/echo"), 0);
    }

    // What the service's encrypted data turns into; undecryptable data passes unchanged.
    void decryptionThroughTheService_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<Json>("expected");
        QTest::addColumn<bool>("undecryptable");
        const QByteArray key = BuildSettings::defaults().responseKey.toUtf8();
        const auto enc = [&](const QByteArray& plain) { return aes128CbcEncrypt(plain, key).toBase64().toStdString(); };
        const std::string noPadding = QByteArray(32, 'A').toBase64().toStdString();
        QTest::newRow("JSON") << Json(enc(R"({"nodes":[1,2]})")) << Json{{"nodes", {1, 2}}} << false;
        QTest::newRow("plain text") << Json(enc("hello")) << Json("hello") << false;
        QTest::newRow("bad Base64") << Json("%%%") << Json("%%%") << true;
        QTest::newRow("bad padding") << Json(noPadding) << Json(noPadding) << true;
        QTest::newRow("already an object") << Json{{"a", 1}} << Json{{"a", 1}} << false;
    }
    void decryptionThroughTheService()
    {
        QFETCH(Json, data);
        QFETCH(Json, expected);
        QFETCH(bool, undecryptable);
        if (undecryptable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^AES decrypt failed: ")));
        m_backend.failNext(
            {{"path", "/api/echo"}, {"status", 200}, {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", data}}}});
        auto c = client(Clock::system(), identity(m_token));
        // The undecrypted text reaches the data mapper as it came.
        const auto r = test::await(c->request<RawData>(QStringLiteral("/api/echo"), Method::get, {}, keep));
        QVERIFY2(r && *r, qPrintable(shape(r)));
        JSON_COMPARE((*r)->value, expected);
    }

    // Outcomes that involve no retry: each ends in the failure of its kind, with or without a toast.
    void outcomes_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("toasts");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("shown");
        const Json echo = "/api/echo";
        QTest::newRow("non-zero errCode")
            << Json{{"path", echo},
                    {"status", 200},
                    {"body", {{"errCode", 1001}, {"msg", "缺少参数"}, {"data", nullptr}}}}
            << int(Method::get) << true << "api(1001, 缺少参数)" << QStringList{"缺少参数"};
        QTest::newRow("toasts off") << Json{{"path", echo},
                                            {"status", 200},
                                            {"body", {{"errCode", 1001}, {"msg", "缺少参数"}}}}
                                    << int(Method::get) << false << "api(1001, 缺少参数)" << QStringList{};
        QTest::newRow("errCode 3") << Json{{"path", echo},
                                           {"status", 200},
                                           {"body", {{"errCode", 3}, {"msg", "登录已失效，请重新登录"}}}}
                                   << int(Method::get) << true << "api(3, 登录已失效，请重新登录)" << QStringList{};
        QTest::newRow("null data") << Json{{"path", echo},
                                           {"status", 200},
                                           {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}}
                                   << int(Method::get) << true << "ok" << QStringList{};
        QTest::newRow("wrong-typed fields")
            << Json{{"path", echo}, {"status", 200}, {"body", {{"errCode", "0"}, {"msg", 1}}}} << int(Method::get)
            << true << "api(-1, 数据处理异常: errCode: expected number, got string)" << QStringList{};
        QTest::newRow("bad JSON") << Json{{"path", echo}, {"status", 200}, {"body", "{oops"}} << int(Method::get)
                                  << true << "api(-1, 数据处理异常: FormatException: " << QStringList{};
        QTest::newRow("list body") << Json{{"path", echo}, {"status", 200}, {"body", Json::array({1})}}
                                   << int(Method::get) << true << "api(-1, 响应数据格式不正确: List<dynamic>)"
                                   << QStringList{};
        QTest::newRow("5xx envelope, POST")
            << Json{{"path", echo}, {"status", 502}, {"body", {{"errCode", 502}, {"msg", "网关错误"}}}}
            << int(Method::post) << true << "api(502, 网关错误)" << QStringList{"网关错误"};
        QTest::newRow("5xx bare, POST") << Json{{"path", echo}, {"status", 503}, {"body", "Service Unavailable"}}
                                        << int(Method::post) << true << "dioError(badResponse)" << QStringList{};
        QTest::newRow("dropped, POST") << Json{{"path", echo}, {"drop", true}} << int(Method::post) << true
                                       << "dioError(connectionError)" << QStringList{};
        QTest::newRow("unknown path") << Json{{"path", "/api/unused"}, {"status", 0}} << int(Method::get) << true
                                      << "api(404, 接口不存在)" << QStringList{"接口不存在"};
    }
    void outcomes()
    {
        QFETCH(Json, rule);
        QFETCH(int, method);
        QFETCH(bool, toasts);
        QFETCH(QString, expected);
        QFETCH(QStringList, shown);
        test::ToastRecorder recorder;
        if (QByteArray(QTest::currentDataTag()) == "bad JSON")
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^AES decrypt failed: FormatException")));
        m_backend.failNext(rule);
        const std::string path = rule["path"] == "/api/unused" ? "/api/nope" : "/api/echo";
        auto c = client(Clock::system(), identity(m_token));
        RequestOptions options;
        options.showErrorToast = toasts;
        const auto r = test::await(c->request(QString::fromStdString(path), Method(method), options));
        QVERIFY2(shape(r).startsWith(expected), qPrintable(shape(r)));
        QCOMPARE(recorder.errors(), shown);
        QCOMPARE(m_backend.count(path), 1);
    }

    // An answer that redirects. What the client sends speaks for the user (token, key, device,
    // signature): it follows a redirect only on the service's own origin, never to another
    // listener (the page host, another API host), and never turns its method into another.
    // Every listener of the stand-in records what reaches it.
    void redirects_data()
    {
        QTest::addColumn<QString>("target"); // "pages", "api1" or "same"
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signed in, GET, to another port")
            << "pages" << 302 << int(Method::get) << true << "dioError(unknown)";
        QTest::newRow("signed out, GET, to another port")
            << "pages" << 302 << int(Method::get) << false << "dioError(unknown)";
        QTest::newRow("POST 307 to another API host")
            << "api1" << 307 << int(Method::post) << true << "dioError(unknown)";
        QTest::newRow("GET 301 on its own origin") << "same" << 301 << int(Method::get) << true << "ok";
        QTest::newRow("POST 307 on its own origin") << "same" << 307 << int(Method::post) << true << "ok";
        QTest::newRow("POST 302 on its own origin")
            << "same" << 302 << int(Method::post) << true << "dioError(unknown)";
    }
    void redirects()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(int, method);
        QFETCH(bool, signedIn);
        QFETCH(QString, expected);
        const QString to = target == u"pages" ? m_backend.pages() + QStringLiteral("/pages/catch?hop=1")
            : target == u"api1"               ? m_backend.api(1) + QStringLiteral("/api/echo?hop=1")
                                              : m_backend.api(0) + QStringLiteral("/api/echo?hop=1");
        m_backend.failNext(
            Json{{"path", "/api/echo"}, {"host", 0}, {"status", status}, {"location", to.toStdString()}});
        auto c = client(Clock::system(), identity(signedIn ? m_token : QString()));
        RequestOptions options;
        if (Method(method) != Method::get) options.data = Json{{"k", "v"}};
        const auto r = test::await(c->request<RawData>(QStringLiteral("/api/echo"), Method(method), options, keep));
        QCOMPARE(shape(r), expected);

        int elsewhere = 0;
        int credentials = 0;
        for (const Json& entry : m_backend.log()) {
            if (entry.value("server", "") == "api" && entry.value("host", -1) == 0) continue;
            if (entry.value("server", "") == "control") continue;
            ++elsewhere;
            for (const char* name : {"Authorization", "X-App-Key", "X-App-Device-Id", "X-App-Sg"})
                if (entry["headers"].contains(name)) ++credentials;
        }
        QCOMPARE(elsewhere, 0);
        QCOMPARE(credentials, 0);
        const bool followed = expected == u"ok";
        QCOMPARE(m_backend.count("/api/echo", 0), followed ? 2 : 1);
        if (followed) {
            JSON_COMPARE((*r)->value["method"], Json(methodName(Method(method)).toStdString()));
            JSON_COMPARE((*r)->value["query"], (Json{{"hop", "1"}}));
            if (Method(method) != Method::get) JSON_COMPARE((*r)->value["body"], (Json{{"k", "v"}}));
        }
    }

    // Retries on the fake clock: how many requests reach the service and after which waits.
    void retries_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<std::vector<qint64>>("waits");
        QTest::addColumn<QString>("expected");
        const Json envelope502{{"errCode", 502}, {"msg", "网关错误"}};
        QTest::newRow("502 with envelope")
            << Json{{"path", "/api/echo"}, {"status", 502}, {"times", 4}, {"body", envelope502}} << int(Method::get)
            << "/api/echo" << 4 << std::vector<qint64>{1000, 2000, 3000} << "api(502, 网关错误)";
        QTest::newRow("503 bare") << Json{{"path", "/api/echo"}, {"status", 503}, {"times", 4}, {"body", "busy"}}
                                  << int(Method::get) << "/api/echo" << 4 << std::vector<qint64>{1000, 2000, 3000}
                                  << "dioError(badResponse)";
        QTest::newRow("503 then success") << Json{{"path", "/api/echo"}, {"status", 503}, {"times", 1}}
                                          << int(Method::get) << "/api/echo" << 2 << std::vector<qint64>{1000} << "ok";
        QTest::newRow("404 not retried") << Json{{"path", "/api/echo"},
                                                 {"status", 404},
                                                 {"body", {{"errCode", 404}, {"msg", "无"}}}}
                                         << int(Method::get) << "/api/echo" << 1 << std::vector<qint64>{}
                                         << "api(404, 无)";
        QTest::newRow("POST 503 once only")
            << Json{{"path", "/api/echo"}, {"status", 503}, {"times", 4}} << int(Method::post) << "/api/echo" << 1
            << std::vector<qint64>{} << "dioError(badResponse)";
        QTest::newRow("order GET once only")
            << Json{{"path", "/api/pay_client"}, {"status", 503}, {"times", 4}} << int(Method::get) << "/api/pay_client"
            << 1 << std::vector<qint64>{} << "dioError(badResponse)";
        // The node list of every connect only reads, though it is a POST.
        QTest::newRow("node list POST retried")
            << Json{{"path", "/api/node_list"}, {"status", 503}, {"times", 4}} << int(Method::post) << "/api/node_list"
            << 4 << std::vector<qint64>{1000, 2000, 3000} << "dioError(badResponse)";
        QTest::newRow("feedback POST once only")
            << Json{{"path", "/api/feedback_commit"}, {"status", 503}, {"times", 4}} << int(Method::post)
            << "/api/feedback_commit" << 1 << std::vector<qint64>{} << "dioError(badResponse)";
    }
    void retries()
    {
        QFETCH(Json, rule);
        QFETCH(int, method);
        QFETCH(QString, path);
        QFETCH(int, attempts);
        QFETCH(std::vector<qint64>, waits);
        QFETCH(QString, expected);
        test::ToastRecorder recorder;
        test::LogCapture log;
        m_backend.failNext(rule);
        test::TestClock clock;
        auto c = client(clock, identity(m_token));
        const auto r = drive(clock, c->request(path, Method(method)));
        QCOMPARE(shape(r), expected);
        QCOMPARE(m_backend.count(path.toStdString()), attempts);
        QCOMPARE(clock.delaysUpTo(Millis(3000)), waits);
        // Each attempt is signed and logged anew; only the last failure is logged as one.
        QCOMPARE(log.messages("app").filter("request started").size(), attempts);
        QCOMPARE(log.messages("app").filter("request failed").size(), expected == u"ok" ? 0 : 1);
        // One toast for the final answer, not one per attempt.
        QVERIFY(recorder.errors().size() <= 1);
    }

    // A request that could not have reached the service is repeated even when it changes something.
    void refusedRequestsAreRepeated()
    {
        m_backend.hostDown(0);
        test::LogCapture log;
        test::TestClock clock;
        auto c = client(clock, identity(m_token));
        const auto r = drive(clock, c->request(QStringLiteral("/api/echo"), Method::post, {Json{{"a", 1}}}));
        QCOMPARE(shape(r), QStringLiteral("dioError(connectionError)"));
        QVERIFY(r.error().asDioError()->error.neverSent);
        QCOMPARE(clock.delaysUpTo(Millis(3000)), (std::vector<qint64>{1000, 2000, 3000}));
        QCOMPARE(log.messages("app").filter("request started").size(), 4);
        const QStringList failed = log.messages("app").filter("request failed");
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed[0].contains("type=connectionError status=- ")
                     && failed[0].contains("cause=SocketException(code=-"),
                 qPrintable(failed[0]));
    }

    void aSlowAnswerTimesOut()
    {
        m_backend.failNext({{"path", "/api/echo"}, {"status", 0}, {"delayMs", 60000}});
        test::TestClock clock;
        auto c = client(clock, identity(m_token));
        std::optional<Result<std::optional<RawData>>> out;
        auto run = [](std::shared_ptr<DioHttpClient> c, auto& o) -> QCoro::Task<> {
            o = co_await c->request(QStringLiteral("/api/echo"), Method::post);
        };
        auto running = run(c, out);
        QVERIFY(m_backend.waitForCount("/api/echo", 1));
        QTest::qWait(100);
        clock.advance(Millis(14999));
        QTest::qWait(50);
        QVERIFY(!out);
        clock.advance(Millis(1));
        QVERIFY(QTest::qWaitFor([&] { return out.has_value(); }, 5000));
        // A POST that may have reached the service is not repeated after a time-out.
        QCOMPARE(shape(*out), QStringLiteral("dioError(receiveTimeout)"));
        QCOMPARE(m_backend.count("/api/echo"), 1);
    }

    // A kept-alive connection that the server closed while idle fails the next request before
    // any answer: that request goes once more, at once, on a fresh connection, even one that
    // must not be sent twice (it cannot have been carried out).
    void aStaleKeptConnectionIsReplacedOnce_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("feedback") << int(Method::post) << "/api/feedback_commit";
        QTest::newRow("order") << int(Method::get) << "/api/pay_client";
        QTest::newRow("node list") << int(Method::post) << "/api/node_list";
    }
    void aStaleKeptConnectionIsReplacedOnce()
    {
        QFETCH(int, method);
        QFETCH(QString, path);
        test::ScriptedServer server([](const test::ScriptedServer::Request& r) {
            test::ScriptedServer::Answer a;
            a.body = kOkEnvelope;
            a.drop = r.onConnection == 1;
            return a;
        });
        test::TestClock clock;
        auto c = scriptedClient(clock, server);
        QCOMPARE(shape(drive(clock, c->request(QStringLiteral("/api/region_list"), Method::get))),
                 QStringLiteral("ok"));
        RequestOptions options;
        if (Method(method) == Method::post) options.data = Json{{"content", "hello"}};
        QCOMPARE(shape(drive(clock, c->request(path, Method(method), options))), QStringLiteral("ok"));
        const auto& seen = server.requests();
        QCOMPARE(seen.size(), 3);
        QCOMPARE(QString::fromLatin1(seen[1].path), path);
        QCOMPARE(seen[1].connection, seen[0].connection);
        QCOMPARE(QString::fromLatin1(seen[2].path), path);
        QVERIFY(seen[2].connection != seen[1].connection);
        QCOMPARE(seen[2].onConnection, 0);
        QVERIFY(clock.delaysUpTo(Millis(3000)).empty());
    }

    // What went out on a fresh connection may have been carried out: a one-shot request whose
    // connection drops is not sent again, and neither is one whose answer was cut short.
    void aOneShotRequestThatWentOutIsNotRepeated_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("dropped on a fresh connection") << false;
        QTest::newRow("answer cut short on a kept connection") << true;
    }
    void aOneShotRequestThatWentOutIsNotRepeated()
    {
        QFETCH(bool, cutShort);
        test::ScriptedServer server([cutShort](const test::ScriptedServer::Request& r) {
            test::ScriptedServer::Answer a;
            a.body = kOkEnvelope;
            if (r.path == "/api/feedback_commit") {
                a.drop = !cutShort;
                a.declaredLength = a.body.size() + 100;
            }
            return a;
        });
        test::LogCapture log;
        test::TestClock clock;
        auto c = scriptedClient(clock, server);
        if (cutShort)
            QCOMPARE(shape(drive(clock, c->request(QStringLiteral("/api/region_list"), Method::get))),
                     QStringLiteral("ok"));
        const auto r =
            drive(clock, c->request(QStringLiteral("/api/feedback_commit"), Method::post, {Json{{"content", "x"}}}));
        QCOMPARE(shape(r),
                 cutShort ? QStringLiteral("dioError(unknown)") : QStringLiteral("dioError(connectionError)"));
        int feedbacks = 0;
        for (const auto& seen : server.requests()) feedbacks += seen.path == "/api/feedback_commit";
        QCOMPARE(feedbacks, 1);
        // A short body is a failure, never "completed 200".
        const QStringList lines = log.messages("app").filter("/api/feedback_commit");
        QVERIFY2(lines.filter("request completed").isEmpty(), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter("request failed").size(), 1);
        if (cutShort)
            QVERIFY2(lines.filter("type=unknown status=- ").size() == 1
                         && lines.filter("cause=Connection closed while receiving data (status 200)").size() == 1,
                     qPrintable(lines.join('\n')));
    }

    // A body over the limit is refused while it arrives, whether its length is declared or it
    // never ends, and the request is not repeated (the same answer would come again).
    void aBodyOverTheLimitIsRefused_data()
    {
        QTest::addColumn<bool>("declared");
        QTest::newRow("declared length") << true;
        QTest::newRow("endless") << false;
    }
    void aBodyOverTheLimitIsRefused()
    {
        QFETCH(bool, declared);
        static constexpr qint64 offered = 256 * 1024 * 1024;
        test::ScriptedServer server([declared](const test::ScriptedServer::Request&) {
            test::ScriptedServer::Answer a;
            if (declared) a.declaredLength = offered;
            else a.endlessBytes = offered;
            return a;
        });
        test::TestClock clock;
        auto c = scriptedClient(clock, server);
        const auto r = drive(clock, c->request(QStringLiteral("/api/region_list"), Method::get));
        QCOMPARE(shape(r), QStringLiteral("dioError(unknown)"));
        QCOMPARE(int(r.error().asDioError()->error.cause.type), int(FailureCause::Type::tooLarge));
        QCOMPARE(server.requests().size(), 1);
        // What the client let in stays near the limit: it stopped reading, it did not buffer on.
        QVERIFY2(server.bodyBytesSent() < kApiBodyLimit + 32 * 1024 * 1024,
                 qPrintable(QString::number(server.bodyBytesSent())));
    }

    // An answer that trickles in keeps the receive limit from ever passing; the overall limit
    // ends it, and it is not repeated.
    void aTricklingAnswerEndsAtTheOverallLimit()
    {
        test::ScriptedServer server([](const test::ScriptedServer::Request&) {
            test::ScriptedServer::Answer a;
            a.body = QByteArray(100000, ' ') + kOkEnvelope;
            a.trickleMs = 5;
            return a;
        });
        test::TestClock clock;
        auto c = scriptedClient(clock, server);
        std::optional<Result<std::optional<RawData>>> out;
        auto running = runInto(c->request(QStringLiteral("/api/region_list"), Method::get), out);
        QVERIFY(QTest::qWaitFor([&] { return server.bodyBytesSent() >= 3; }, 5000));
        const qint64 start = clock.monotonicMs();
        // A second at a time, with bytes arriving in between: far more than the receive limit.
        while (!out && clock.monotonicMs() - start < 30000) {
            QTest::qWait(15);
            clock.advance(Millis(1000));
        }
        QVERIFY(QTest::qWaitFor([&] { return out.has_value(); }, 2000));
        QCOMPARE(shape(*out), QStringLiteral("dioError(receiveTimeout)"));
        QCOMPARE(int(out->error().asDioError()->error.cause.type), int(FailureCause::Type::deadline));
        QCOMPARE(server.requests().size(), 1);
    }

    // Thousands of nested lists, as the whole body or inside the encrypted data, end in a clear
    // failure instead of overflowing the stack.
    void deepNestingIsAFailureNotACrash_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QByteArray deep(20000, '[');
        QTest::newRow("the whole body") << deep
                                        << "api(-1, 数据处理异常: FormatException: JSON nested deeper than 256 levels)";
        const QByteArray data = aes128CbcEncrypt(deep, BuildSettings::defaults().responseKey.toUtf8()).toBase64();
        QTest::newRow("the encrypted data") << QByteArray(R"({"errCode":0,"msg":"ok","data":")") + data + "\"}"
                                            << "api(-1, 数据处理异常: data: expected object, got string)";
    }
    void deepNestingIsAFailureNotACrash()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        test::ScriptedServer server([body](const test::ScriptedServer::Request&) {
            test::ScriptedServer::Answer a;
            a.body = body;
            return a;
        });
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^AES decrypt failed: FormatException: ")));
        test::TestClock clock;
        auto c = scriptedClient(clock, server, true);
        const std::function<int(const Json&)> map = [](const Json& data) {
            return json::Reader(data, "data").get<int>("id");
        };
        RequestOptions quiet;
        quiet.showErrorToast = false;
        QCOMPARE(shape(drive(clock, c->request<int>(QStringLiteral("/api/region_list"), Method::get, quiet, map))),
                 expected);
    }

    // errCode 3 signs out once per client within 5 s, without a toast.
    void tokenExpirySignsOutOnce()
    {
        test::ToastRecorder toasts;
        test::TestClock clock;
        auto signOuts = std::make_shared<int>(0);
        auto c = client(clock, identity(QStringLiteral("revoked-token")),
                        [signOuts](QString) { return countSignOut(signOuts); });
        std::vector<QCoro::Task<Result<std::optional<RawData>>>> calls;
        for (int i = 0; i < 3; ++i) calls.push_back(c->request(QStringLiteral("/api/echo"), Method::get));
        for (auto& call : calls)
            QCOMPARE(shape(test::await(std::move(call))), QStringLiteral("api(3, 登录已失效，请重新登录)"));
        QTest::qWait(50);
        QCOMPARE(*signOuts, 1);
        clock.advance(Millis(4999));
        QCOMPARE(shape(test::await(c->request(QStringLiteral("/api/echo"), Method::get))),
                 QStringLiteral("api(3, 登录已失效，请重新登录)"));
        QTest::qWait(50);
        QCOMPARE(*signOuts, 1);
        clock.advance(Millis(1));
        test::await(c->request(QStringLiteral("/api/echo"), Method::get));
        QTest::qWait(50);
        QCOMPARE(*signOuts, 2);
        QVERIFY(toasts.errors().isEmpty());
    }

    void logLinesNeverShowQueryOrToken()
    {
        test::LogCapture log;
        m_backend.failNext({{"path", "/api/echo"}, {"status", 404}, {"body", "gone"}});
        auto c = client(Clock::system(), identity(m_token));
        RequestOptions options;
        options.queryParameters = {{"token", "query-secret-1"}, {"id", "42"}};
        test::await(c->request(QStringLiteral("/api/echo"), Method::get, options));
        test::await(c->request(QStringLiteral("/api/echo"), Method::post, options));
        const QStringList lines = log.messages();
        QCOMPARE(lines.filter("[Network]").size(), 4);
        const QString target = m_backend.api(0) + "/api/echo";
        QVERIFY(lines.contains("[Network] request started: GET " + target));
        QVERIFY(
            lines
                .filter(QRegularExpression("^\\[Network\\] request failed: GET " + QRegularExpression::escape(target)
                                           + " type=badResponse status=404 elapsedMs=\\d+ cause=none$"))
                .size()
            == 1);
        QVERIFY(lines
                    .filter(QRegularExpression("^\\[Network\\] request completed: POST "
                                               + QRegularExpression::escape(target) + " status=200 elapsedMs=\\d+$"))
                    .size()
                == 1);
        for (const auto& r : log.records()) {
            const QString all = QString::fromStdString(r.message + r.error.value_or("") + r.stackTrace.value_or(""));
            QVERIFY2(!all.contains("query-secret-1") && !all.contains(m_token) && !all.contains("?"), qPrintable(all));
        }
    }

    // TLS is verified: without the stand-in's CA the handshake fails and nothing is sent, even
    // after transports that trust it were made, and those still do afterwards. The system's
    // authorities stay with the TLS backend: none of the store is read into the configuration.
    void certificatesAreVerified()
    {
        test::TestClock clock;
        const QSslConfiguration trusting = verifiedTlsConfiguration(m_backend.settings().extraCaFile);
        QCOMPARE(trusting.caCertificates(), QSslCertificate::fromPath(m_backend.caFile()));
        QCOMPARE(trusting.peerVerifyMode(), QSslSocket::VerifyPeer);
        QVERIFY(QSslConfiguration::defaultConfiguration().caCertificates().isEmpty());

        BuildSettings untrusting = m_backend.settings();
        untrusting.extraCaFile.clear();
        auto c = std::make_shared<DioHttpClient>(identity(m_token),
                                                 DesktopTransportFactory::fromSettings(untrusting, clock));
        const auto r = drive(clock, c->request(QStringLiteral("/api/echo"), Method::get));
        QCOMPARE(shape(r), QStringLiteral("dioError(badCertificate)"));
        QCOMPARE(m_backend.count("/api/echo"), 0);

        auto trusted = std::make_shared<DioHttpClient>(
            identity(m_token), DesktopTransportFactory::fromSettings(m_backend.settings(), clock));
        QCOMPARE(shape(drive(clock, trusted->request(QStringLiteral("/api/echo"), Method::get))), QStringLiteral("ok"));
    }

    // The switch to the engine's local proxy and back; requests in flight on the old transport end.
    void transportSwitch()
    {
        test::ConnectProxy proxy;
        auto c = client(Clock::system(), identity(m_token), {}, proxy.port());
        QVERIFY(test::await(c->request(QStringLiteral("/api/echo"), Method::get)));
        QCOMPARE(proxy.tunnels(), 0);

        c->resetDesktopTransport(true);
        QVERIFY(c->usesLocalProxy());
        QVERIFY(test::await(c->request(QStringLiteral("/api/echo"), Method::get)));
        QCOMPARE(proxy.tunnels(), 1);
        QCOMPARE(proxy.targets().value(0), QStringLiteral("127.0.0.1:%1").arg(QUrl(m_backend.api(0)).port()));

        // A slow request on the proxy is cancelled by the switch back, and not repeated.
        m_backend.failNext({{"path", "/api/echo"}, {"status", 0}, {"delayMs", 20000}});
        std::optional<Result<std::optional<RawData>>> slow;
        auto run = [](std::shared_ptr<DioHttpClient> c, auto& o) -> QCoro::Task<> {
            o = co_await c->request(QStringLiteral("/api/echo"), Method::get);
        };
        auto running = run(c, slow);
        QVERIFY(m_backend.waitForCount("/api/echo", 3));
        c->resetDesktopTransport(false);
        QVERIFY(QTest::qWaitFor([&] { return slow.has_value(); }, 3000));
        QCOMPARE(shape(*slow), QStringLiteral("dioError(cancel)"));
        const int tunnels = proxy.tunnels();
        QVERIFY(test::await(c->request(QStringLiteral("/api/echo"), Method::get)));
        QCOMPARE(proxy.tunnels(), tunnels);
        QCOMPARE(m_backend.count("/api/echo"), 4);
    }

    // A switch of the transport cancels what is in flight on the old one but the reports of an
    // end (a connection's stop), which run to their answer: cut off, the service might never
    // hear that the connection ended.
    void aTransportSwitchLetsEndReportsFinish()
    {
        test::ConnectProxy proxy;
        auto c = client(Clock::system(), identity(m_token), {}, proxy.port());
        m_backend.failNext({{"path", "/api/echo"}, {"status", 0}, {"delayMs", 1500}, {"times", 2}});
        std::optional<Result<std::optional<RawData>>> report;
        std::optional<Result<std::optional<RawData>>> plain;
        auto run = [](std::shared_ptr<DioHttpClient> c, bool reportsEnd, auto& o) -> QCoro::Task<> {
            RequestOptions options;
            options.reportsEnd = reportsEnd;
            o = co_await c->request(QStringLiteral("/api/echo"), Method::get, std::move(options));
        };
        auto reporting = run(c, true, report);
        auto asking = run(c, false, plain);
        QVERIFY(m_backend.waitForCount("/api/echo", 2));
        c->resetDesktopTransport(true);
        QVERIFY(QTest::qWaitFor([&] { return report && plain; }, test::kSettleLimitMs));
        QCOMPARE(shape(*plain), QStringLiteral("dioError(cancel)"));
        QCOMPARE(shape(*report), QStringLiteral("ok"));
        QCOMPARE(m_backend.count("/api/echo"), 2);
        QCOMPARE(proxy.tunnels(), 0);
    }

    // While the signed-in session ends (two ways of ending may overlap), a client with its
    // token sends nothing but the reports of an end; the sign-in page's client, without a
    // token, is not held back, and once every ending is over requests go out again.
    void anEndingSessionSendsOnlyItsEndReports()
    {
        const auto ending = std::make_shared<SessionEnding>();
        const auto transports = m_backend.transports(Clock::system());
        const auto signedIn =
            std::make_shared<DioHttpClient>(identity(m_token), transports, nullptr, DioHttpClient::SignOut{}, ending);
        const auto signedOut =
            std::make_shared<DioHttpClient>(identity(), transports, nullptr, DioHttpClient::SignOut{}, ending);
        const auto echo = [](const std::shared_ptr<DioHttpClient>& client, bool reportsEnd = false) {
            RequestOptions options;
            options.reportsEnd = reportsEnd;
            return shape(test::await(client->request(QStringLiteral("/api/echo"), Method::get, std::move(options))));
        };
        const QString cancelled = QStringLiteral("dioError(cancel)");
        auto signOut = ending->begin();
        auto expiry = ending->begin();
        QCOMPARE(echo(signedIn), cancelled);
        QCOMPARE(shape(test::await(signedIn->requestRaw(QStringLiteral("/api/echo"), QStringLiteral("POST")))),
                 cancelled);
        QCOMPARE(m_backend.count("/api/echo"), 0);
        QCOMPARE(echo(signedIn, true), QStringLiteral("ok"));
        // Sent (the service wants a token for it, and says so).
        QCOMPARE(echo(signedOut), QStringLiteral("api(3, 登录已失效，请重新登录)"));
        signOut.release();
        QCOMPARE(echo(signedIn), cancelled);
        expiry = {};
        QVERIFY(!ending->active());
        QCOMPARE(echo(signedIn), QStringLiteral("ok"));
        QCOMPARE(m_backend.count("/api/echo"), 3);
    }

    // A request made before the ending began, failing and paused for its retry, is refused
    // when its retry comes: the refusal sits where every attempt passes, not only the first.
    // The refusal is told apart from a network failure.
    void aRetryDuringTheEndingIsRefused()
    {
        test::TestClock clock;
        const auto ending = std::make_shared<SessionEnding>();
        const auto c = std::make_shared<DioHttpClient>(identity(m_token), m_backend.transports(clock), nullptr,
                                                       DioHttpClient::SignOut{}, ending);
        m_backend.failNext({{"path", "/api/echo"}, {"status", 503}, {"times", 4}});
        std::optional<Result<std::optional<RawData>>> outcome;
        auto run = [](std::shared_ptr<DioHttpClient> c, auto& o) -> QCoro::Task<> {
            o = co_await c->request(QStringLiteral("/api/echo"), Method::get);
        };
        auto running = run(c, outcome);
        QVERIFY(QTest::qWaitFor([&] { return clock.nextLive(Millis(3000)) != nullptr; }, 5000));
        QCOMPARE(m_backend.count("/api/echo"), 1);
        auto hold = ending->begin();
        clock.advance(Millis(3000));
        QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        QCOMPARE(shape(*outcome), QStringLiteral("dioError(cancel)"));
        QVERIFY(outcome->error().isSessionEndingRefusal());
        QCOMPARE(m_backend.count("/api/echo"), 1);
    }

    void closeEndsEverythingInFlight()
    {
        test::TestClock clock;
        auto c = client(clock, identity(m_token));
        m_backend.failNext({{"path", "/api/echo"}, {"status", 503}, {"times", 4}});
        std::optional<Result<std::optional<RawData>>> pausing;
        auto run = [](std::shared_ptr<DioHttpClient> c, auto& o) -> QCoro::Task<> {
            o = co_await c->request(QStringLiteral("/api/echo"), Method::get);
        };
        auto running = run(c, pausing);
        QVERIFY(QTest::qWaitFor([&] { return clock.nextLive(Millis(3000)) != nullptr; }, 5000));
        c->close();
        QVERIFY(QTest::qWaitFor([&] { return pausing.has_value(); }, 1000));
        QCOMPARE(shape(*pausing), QStringLiteral("dioError(cancel)"));
        QCOMPARE(m_backend.count("/api/echo"), 1);
        QCOMPARE(shape(test::await(c->request(QStringLiteral("/api/echo"), Method::get))),
                 QStringLiteral("dioError(cancel)"));
    }

    // The container entry: rebuilt when what it watches changes, the old client closed, and a
    // client made while the VPN is up starts on the local proxy.
    void providerRebuildsTheClient()
    {
        test::ConnectProxy proxy;
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c({
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system(), proxy.port())),
            preferenceStorageProvider.overrideWithValue(store),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
        });
        test::await(c.future(sharedPreferencesProvider));
        test::await(c.future(appInfoProvider));
        auto listening = c.listen(httpClientProvider, [](const auto&) {});

        auto first = c.read(httpClientProvider);
        const QString chosen = test::await(c.future(domainCheckNotifierProvider), 15000);
        QVERIFY(m_backend.apiBaseUrls().contains(chosen));
        auto second = c.read(httpClientProvider);
        QCOMPARE(second->settings().baseUrl, chosen);
        QCOMPARE(second->settings().appKey, BuildSettings::defaults().appKey);
        QVERIFY(second->settings().token.isEmpty());

        // The VPN comes up: the live client switches, and so does every client made afterwards.
        second->resetDesktopTransport(true);
        test::await(c.notifier(AuthService::accessToken)->update(m_token));
        test::await(c.notifier(AuthService::userId)->update(QStringLiteral("7")));
        auto third = c.read(httpClientProvider);
        QVERIFY(third != second);
        QVERIFY(second->isClosed());
        QCOMPARE(third->settings().token, m_token);
        QVERIFY(third->usesLocalProxy());
        const auto r = test::await(third->request<RawData>(QStringLiteral("/api/echo"), Method::get, {}, keep));
        QVERIFY2(r && *r, qPrintable(shape(r)));
        JSON_COMPARE((*r)->value["userId"], Json(7));
        QVERIFY(proxy.tunnels() >= 1);

        // The service no longer knows the token: the user is signed out once and the client
        // rebuilt without it.
        test::ToastRecorder toasts;
        m_backend.control(QStringLiteral("/control/revoke"), {{"token", m_token.toStdString()}});
        const auto expired = test::await(third->request(QStringLiteral("/api/echo"), Method::get));
        QCOMPARE(shape(expired), QStringLiteral("api(3, 登录已失效，请重新登录)"));
        QVERIFY(QTest::qWaitFor([&] { return !c.read(AuthService::accessToken).value_or(QString()).size(); }, 3000));
        QVERIFY(!c.read(loginStateProvider));
        QVERIFY(!c.read(AuthService::userId));
        QVERIFY(QTest::qWaitFor([&] { return c.read(httpClientProvider)->settings().token.isEmpty(); }, 3000));
        QVERIFY(third->isClosed());
        // The user hears the service's reason once, though more answers say the same.
        QVERIFY(QTest::qWaitFor([&] { return !toasts.errors().isEmpty(); }, 3000));
        test::await(third->request(QStringLiteral("/api/echo"), Method::get));
        test::await(c.read(httpClientProvider)->request(QStringLiteral("/api/echo"), Method::get));
        QTest::qWait(50);
        QCOMPARE(toasts.errors(), QStringList{QStringLiteral("登录已失效，请重新登录")});
        m_token = m_backend.issueToken(7);
    }

    // A token found expired at start: the sign-out resets three keys and invalidates the
    // sign-in state, yet the client is rebuilt once, and the notice that reloads with it is
    // asked for once more (not once per pass, each cancelled by the next).
    void anExpiredTokenRebuildsTheClientOnce()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c({
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system())),
            preferenceStorageProvider.overrideWithValue(store),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
        });
        test::await(c.future(sharedPreferencesProvider));
        test::await(c.future(appInfoProvider));
        test::await(c.future(domainCheckNotifierProvider), 15000);
        test::await(c.notifier(AuthService::accessToken)->update(QStringLiteral("expired-token")));
        test::await(c.notifier(AuthService::userId)->update(QStringLiteral("7")));
        m_backend.reset();

        int clients = 0;
        auto counting = c.listen(httpClientProvider, [&clients](const auto&) { ++clients; });
        auto notice = c.listen(announcement::homeNoticeNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return !c.read(loginStateProvider); }, 5000));
        // Long enough for a storm of rebuilds to show.
        QTest::qWait(1000);
        QCOMPARE(clients, 1);
        QVERIFY(c.read(httpClientProvider)->settings().token.isEmpty());
        // With the expired token, then once without it (that answer's sign-out changes nothing).
        QCOMPARE(m_backend.count("/api/home_notice"), 2);
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
