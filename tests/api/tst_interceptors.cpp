// The steps of the chain on their own: retry rule, signature, decryption, token expiry and
// log lines.
#include <QCryptographicHash>
#include <QTest>

#include "app/core/api/interceptors.h"
#include "app/core/api/response_model.h"
#include "test_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::api;

Q_DECLARE_METATYPE(tavrel::api::HttpFailureKind)
Q_DECLARE_METATYPE(tavrel::api::ResponseBody)

namespace {

const QByteArray kKey = "k3v9x2m7q4w8z1p6";

HttpFailure failureOf(HttpFailureKind kind, int status, const QByteArray& method, const QString& path, bool neverSent,
                      FailureCause::Type cause = FailureCause::Type::none)
{
    HttpFailure f;
    f.kind = kind;
    f.request.method = method;
    f.request.url = QUrl(QStringLiteral("https://api.example.test") + path);
    if (status >= 0) f.response = HttpResponse{status, {}, std::monostate{}};
    f.neverSent = neverSent;
    f.cause.type = cause;
    return f;
}

QString encrypted(const QByteArray& plain)
{
    return QString::fromLatin1(aes128CbcEncrypt(plain, kKey).toBase64());
}

ResponseBody envelopeWithData(const Json& data)
{
    return ResponseBody(Json{{"errCode", 0}, {"msg", "ok"}, {"data", data}});
}

} // namespace

class TestInterceptors : public QObject {
    Q_OBJECT

private slots:
    // The retry decision: which failures are repeated, after which wait, and never a request
    // that may already have done once what it must do only once.
    void retryRule_data()
    {
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("neverSent");
        QTest::addColumn<int>("retriesSoFar");
        QTest::addColumn<int>("wait"); // -1: no retry
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("staleRetried");
        using K = HttpFailureKind;
        using T = FailureCause::Type;
        const auto row = [](const char* name, K kind, int status, const char* method, const char* path, bool neverSent,
                            int retriesSoFar, int wait, T cause = T::none, bool stale = false,
                            bool staleRetried = false) {
            QTest::newRow(name) << kind << status << QByteArray(method) << QString::fromLatin1(path) << neverSent
                                << retriesSoFar << wait << int(cause) << stale << staleRetried;
        };
        row("GET 502, first", K::badResponse, 502, "GET", "/api/x", false, 0, 1000);
        row("GET 502, second", K::badResponse, 502, "GET", "/api/x", false, 1, 2000);
        row("GET 502, third", K::badResponse, 502, "GET", "/api/x", false, 2, 3000);
        row("GET 502, fourth", K::badResponse, 502, "GET", "/api/x", false, 3, -1);
        row("GET 408", K::badResponse, 408, "GET", "/api/x", false, 0, 1000);
        row("GET 599", K::badResponse, 599, "GET", "/api/x", false, 0, 1000);
        row("GET 404", K::badResponse, 404, "GET", "/api/x", false, 0, -1);
        row("GET 501", K::badResponse, 501, "GET", "/api/x", false, 0, -1);
        row("GET no status", K::badResponse, -1, "GET", "/api/x", false, 0, 1000);
        row("GET time-out", K::receiveTimeout, -1, "GET", "/api/x", false, 0, 1000);
        row("GET refused", K::connectionError, -1, "GET", "/api/x", true, 0, 1000);
        row("GET certificate", K::badCertificate, -1, "GET", "/api/x", true, 0, 1000);
        row("GET cancelled", K::cancel, -1, "GET", "/api/x", false, 0, -1);
        row("GET body cut short", K::unknown, -1, "GET", "/api/x", false, 0, 1000, T::http);
        row("GET body too large", K::unknown, -1, "GET", "/api/x", false, 0, -1, T::tooLarge);
        row("GET past the deadline", K::receiveTimeout, -1, "GET", "/api/x", false, 0, -1, T::deadline);
        row("POST 502", K::badResponse, 502, "POST", "/api/x", false, 0, -1);
        row("POST time-out", K::receiveTimeout, -1, "POST", "/api/x", false, 0, -1);
        row("POST connection reset", K::connectionError, -1, "POST", "/api/x", false, 0, -1, T::socket);
        row("POST refused", K::connectionError, -1, "POST", "/api/x", true, 0, 1000, T::socket);
        row("POST refused, fourth", K::connectionError, -1, "POST", "/api/x", true, 3, -1, T::socket);
        row("PUT TLS failure", K::badCertificate, -1, "PUT", "/api/x", true, 1, 2000, T::tls);
        row("DELETE 503", K::badResponse, 503, "DELETE", "/api/x", false, 0, -1);
        // By what the request does, not by its method.
        row("node list POST 503", K::badResponse, 503, "POST", "/api/node_list", false, 0, 1000);
        row("node list POST 503, third", K::badResponse, 503, "POST", "/api/node_list", false, 2, 3000);
        row("node list POST time-out", K::receiveTimeout, -1, "POST", "/api/node_list", false, 0, 1000);
        row("version check POST 502", K::badResponse, 502, "POST", "/api/update_version", false, 0, 1000);
        row("order GET 503", K::badResponse, 503, "GET", "/api/pay_client", false, 0, -1);
        row("order GET refused", K::connectionError, -1, "GET", "/api/pay_client", true, 0, 1000, T::socket);
        row("guest account GET 503", K::badResponse, 503, "GET", "/api/yk_login", false, 0, -1);
        row("feedback POST 503", K::badResponse, 503, "POST", "/api/feedback_commit", false, 0, -1);
        row("registration POST time-out", K::receiveTimeout, -1, "POST", "/api/register_code", false, 0, -1);
        row("connection report POST 502", K::badResponse, 502, "POST", "/api/start_connect", false, 0, -1);
        row("SMS code POST 503", K::badResponse, 503, "POST", "/api/send_code", false, 0, -1);
        row("account closing GET 503", K::badResponse, 503, "GET", "/api/revoke_account", false, 0, -1);
        row("sign-in POST 503", K::badResponse, 503, "POST", "/api/login_pwd", false, 0, 1000);
        // A kept-alive connection that had closed: once more at once, whatever the request does.
        row("feedback on a stale connection", K::connectionError, -1, "POST", "/api/feedback_commit", false, 0, 0,
            T::socket, true);
        row("feedback stale again", K::connectionError, -1, "POST", "/api/feedback_commit", false, 0, -1, T::socket,
            true, true);
        row("GET on a stale connection, third", K::connectionError, -1, "GET", "/api/x", false, 3, 0, T::socket, true);
        row("GET stale again", K::connectionError, -1, "GET", "/api/x", false, 1, 2000, T::socket, true, true);
        row("cancelled on a stale connection", K::cancel, -1, "POST", "/api/x", false, 0, -1, T::none, true);
    }
    void retryRule()
    {
        QFETCH(HttpFailureKind, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, neverSent);
        QFETCH(int, retriesSoFar);
        QFETCH(int, wait);
        QFETCH(int, cause);
        QFETCH(bool, stale);
        QFETCH(bool, staleRetried);
        HttpFailure f = failureOf(kind, status, method, path, neverSent, FailureCause::Type(cause));
        f.staleConnection = stale;
        f.request.staleConnectionRetried = staleRetried;
        const auto delay = retryDelay(f, retriesSoFar);
        QCOMPARE(delay ? int(delay->count()) : -1, wait);
    }

    void parseErrorsAreNotRetried()
    {
        const HttpFailure f =
            failureOf(HttpFailureKind::unknown, -1, "GET", QStringLiteral("/api/x"), false, FailureCause::Type::format);
        QVERIFY(!retryDelay(f, 0));
        QVERIFY(retryDelay(
            failureOf(HttpFailureKind::unknown, -1, "GET", QStringLiteral("/api/x"), false, FailureCause::Type::http),
            0));
    }

    // The signature covers the non-blank inputs in a fixed order, untrimmed, then the secret.
    void signature_data()
    {
        QTest::addColumn<QString>("adChannel");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("expectedInput");
        QTest::newRow("everything") << "official"
                                    << "Tv7Kq2Xr9Lm4Pz8W"
                                    << "ab12"
                                    << "windows"
                                    << QByteArray("officialTv7Kq2Xr9Lm4Pz8Wab12windows1700000000000k3v9x2m7q4w8z1p6");
        QTest::newRow("no device, no channel")
            << ""
            << "Tv7Kq2Xr9Lm4Pz8W"
            << ""
            << "windows" << QByteArray("Tv7Kq2Xr9Lm4Pz8Wwindows1700000000000k3v9x2m7q4w8z1p6");
        QTest::newRow("blank parts dropped")
            << "  "
            << "Tv7Kq2Xr9Lm4Pz8W"
            << "\t"
            << "windows" << QByteArray("Tv7Kq2Xr9Lm4Pz8Wwindows1700000000000k3v9x2m7q4w8z1p6");
        QTest::newRow("kept untrimmed") << " official "
                                        << "Tv7Kq2Xr9Lm4Pz8W"
                                        << ""
                                        << "windows"
                                        << QByteArray(" official Tv7Kq2Xr9Lm4Pz8Wwindows1700000000000k3v9x2m7q4w8z1p6");
        QTest::newRow("probe: nothing but time and secret") << ""
                                                            << ""
                                                            << ""
                                                            << "" << QByteArray("1700000000000k3v9x2m7q4w8z1p6");
        QTest::newRow("absent parts") << QString() << QString() << "ab12" << QString()
                                      << QByteArray("ab121700000000000k3v9x2m7q4w8z1p6");
    }
    void signature()
    {
        QFETCH(QString, adChannel);
        QFETCH(QString, appKey);
        QFETCH(QString, deviceId);
        QFETCH(QString, platform);
        QFETCH(QByteArray, expectedInput);
        const QByteArray expected = QCryptographicHash::hash(expectedInput, QCryptographicHash::Md5).toHex();
        QCOMPARE(requestSignature({adChannel, appKey, deviceId, platform, QString::fromLatin1(kKey)}, "1700000000000"),
                 expected);
    }

    void signingSetsTimestampAndSignatureFromTheClock()
    {
        FakeClock clock;
        SigningInterceptor step(
            {QStringLiteral("official"), QStringLiteral("K"), {}, QStringLiteral("windows"), QString::fromLatin1(kKey)},
            clock);
        HttpRequest request;
        request.setHeader("X-App-Ts", "stale");
        step.onRequest(request);
        const QByteArray ts = QByteArray::number(clock.epochMs());
        QCOMPARE(request.header("x-app-ts"), ts);
        QCOMPARE(request.header("X-App-Sg"),
                 QCryptographicHash::hash("officialKwindows" + ts + kKey, QCryptographicHash::Md5).toHex());
        QCOMPARE(request.headers.size(), 2);

        InstallationIdInterceptor strip;
        request.headers.append(qMakePair(QByteArray("x-app-installation-id"), QByteArray("1")));
        request.headers.append(qMakePair(QByteArray("X-App-Installation-Id"), QByteArray("2")));
        strip.onRequest(request);
        QCOMPARE(request.headers.size(), 2);
    }

    // Decryption of "data": anything that cannot be decrypted passes unchanged.
    void decryption_data()
    {
        QTest::addColumn<ResponseBody>("body");
        QTest::addColumn<bool>("decrypts");
        QTest::addColumn<QString>("data"); // the data member afterwards, as JSON text
        QTest::newRow("JSON object") << envelopeWithData(encrypted(R"({"id":1,"name":"香港 01"})").toStdString())
                                     << true << R"({"id":1,"name":"香港 01"})";
        QTest::newRow("JSON list") << envelopeWithData(encrypted("[1,2]").toStdString()) << true << "[1,2]";
        QTest::newRow("plain text") << envelopeWithData(encrypted("hello").toStdString()) << true << R"("hello")";
        QTest::newRow("envelope as text") << ResponseBody(
            QString::fromStdString(Json{{"errCode", 0}, {"msg", "ok"}, {"data", encrypted("7").toStdString()}}.dump()))
                                          << true << "7";
        QTest::newRow("malformed UTF-8") << envelopeWithData(encrypted("a\xff"
                                                                       "b")
                                                                 .toStdString())
                                         << true
                                         << QString::fromStdString(
                                                Json(QStringLiteral("a\uFFFDb").toStdString()).dump());
        QTest::newRow("data already an object") << envelopeWithData(Json{{"a", 1}}) << true << R"({"a":1})";
        QTest::newRow("data null") << envelopeWithData(nullptr) << true << "null";
        QTest::newRow("bad Base64") << envelopeWithData("%%%") << false << R"("%%%")";
        QTest::newRow("bad padding") << envelopeWithData(QByteArray("0123456789abcdef").toBase64().toStdString())
                                     << false
                                     << QString::fromStdString(
                                            Json(QByteArray("0123456789abcdef").toBase64().toStdString()).dump());
        QTest::newRow("not a block") << envelopeWithData(QByteArray("abc").toBase64().toStdString()) << false
                                     << QString::fromStdString(Json(QByteArray("abc").toBase64().toStdString()).dump());
        // Nesting that would overflow the stack once copied or printed is not taken in.
        const QString deep = encrypted(QByteArray(20000, '['));
        QTest::newRow("plaintext nested too deep")
            << envelopeWithData(deep.toStdString()) << false << QString::fromStdString(Json(deep.toStdString()).dump());
        const QByteArray limit = QByteArray(json::kMaxDepth, '[') + QByteArray(json::kMaxDepth, ']');
        QTest::newRow("plaintext at the nesting limit")
            << envelopeWithData(encrypted(limit).toStdString()) << true << QString::fromLatin1(limit);
    }
    void decryption()
    {
        QFETCH(ResponseBody, body);
        QFETCH(bool, decrypts);
        QFETCH(QString, data);
        ResponseBody direct = body;
        const auto out = decryptResponseBody(direct, kKey);
        QCOMPARE(out.has_value(), decrypts);
        if (!decrypts) QCOMPARE(direct, body);
        // Through the step: the answer goes on, decrypted or untouched.
        HttpResponse response{200, {}, body};
        if (!decrypts) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^AES decrypt failed: ")));
        DecryptionInterceptor(kKey).onResponse({}, response);
        const Json afterwards = bodyAsJson(response.body);
        QCOMPARE(QString::fromStdString(afterwards["data"].dump()), data);
        if (!decrypts) QCOMPARE(response.body, body);
    }

    void decryptionLeavesOtherAnswersAlone()
    {
        const ResponseBody body = envelopeWithData(encrypted("1").toStdString());
        HttpResponse created{201, {}, body};
        DecryptionInterceptor(kKey).onResponse({}, created);
        QCOMPARE(created.body, body);
        // A body that is not an envelope object is noted and passed on.
        HttpResponse html{200, {}, ResponseBody(QStringLiteral("<html>"))};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^AES decrypt failed: FormatException")));
        DecryptionInterceptor(kKey).onResponse({}, html);
        QCOMPARE(html.body, ResponseBody(QStringLiteral("<html>")));
        HttpResponse list{200, {}, ResponseBody(Json::parse("[1]"))};
        DecryptionInterceptor(kKey).onResponse({}, list);
        QCOMPARE(list.body, ResponseBody(Json::parse("[1]")));
    }

    // errCode 3 signs out once per 5 s; other answers never do.
    void tokenExpiryOncePerQuietPeriod()
    {
        test::TestClock clock;
        auto signOuts = std::make_shared<int>(0);
        auto guard = std::make_shared<TokenExpiryGuard>(clock, [signOuts](QString) -> QCoro::Task<> {
            ++*signOuts;
            co_return;
        });
        const ResponseBody expired(Json{{"errCode", 3}, {"msg", "登录已失效，请重新登录"}, {"data", nullptr}});
        for (int i = 0; i < 3; ++i) test::await(guard->checkNow(expired));
        QCOMPARE(*signOuts, 1);
        clock.advance(Millis(4999));
        test::await(guard->checkNow(expired));
        QCOMPARE(*signOuts, 1);
        clock.advance(Millis(1));
        QVERIFY(!guard->handling());
        test::await(guard->checkNow(ResponseBody(QStringLiteral(R"({"errCode":3,"msg":"x"})"))));
        QCOMPARE(*signOuts, 2);
    }

    void tokenExpiryIgnoresOtherBodies_data()
    {
        QTest::addColumn<ResponseBody>("body");
        QTest::newRow("success") << ResponseBody(Json{{"errCode", 0}, {"msg", "ok"}});
        QTest::newRow("other code") << ResponseBody(Json{{"errCode", 30}, {"msg", "x"}});
        QTest::newRow("no msg") << ResponseBody(Json{{"errCode", 3}});
        QTest::newRow("text") << ResponseBody(QStringLiteral("errCode 3"));
        QTest::newRow("list") << ResponseBody(Json::parse("[3]"));
        QTest::newRow("nothing") << ResponseBody(std::monostate{});
    }
    void tokenExpiryIgnoresOtherBodies()
    {
        QFETCH(ResponseBody, body);
        FakeClock clock;
        int signOuts = 0;
        auto guard = std::make_shared<TokenExpiryGuard>(clock, [&signOuts](QString) -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        test::await(guard->checkNow(body));
        QCOMPARE(signOuts, 0);
    }

    void failingSignOutStillClearsTheMark()
    {
        FakeClock clock;
        auto guard = std::make_shared<TokenExpiryGuard>(clock, [](QString) -> QCoro::Task<> {
            throw std::runtime_error("store is gone");
            co_return;
        });
        test::await(guard->checkNow(ResponseBody(Json{{"errCode", 3}, {"msg", "x"}})));
        QVERIFY(guard->handling());
        clock.advance(TokenExpiryGuard::kQuietPeriod);
        QVERIFY(!guard->handling());
    }

    // The log names scheme, host, port and path; never the query.
    void logLines()
    {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(QStringLiteral("https://api.example.test:8443/api/start_connect?id=42&token=abc"));
        QCOMPARE(requestStartedLine(request),
                 QStringLiteral("[Network] request started: POST https://api.example.test:8443/api/start_connect"));
        QCOMPARE(requestCompletedLine(request, 200, 35),
                 QStringLiteral("[Network] request completed: POST https://api.example.test:8443/api/start_connect "
                                "status=200 elapsedMs=35"));
        request.url = QUrl(QStringLiteral("https://api.example.test/api/x?a=1"));
        QCOMPARE(requestCompletedLine(request, 204, std::nullopt),
                 QStringLiteral(
                     "[Network] request completed: POST https://api.example.test/api/x status=204 elapsedMs=null"));
    }

    // A request its caller gave up (a replaced client, a host check already decided) is no
    // failure: one debug line, never the error line.
    void cancelledRequestsAreNotFailures()
    {
        test::LogCapture log;
        FakeClock clock;
        LoggingInterceptor step(clock);
        HttpFailure f = failureOf(HttpFailureKind::cancel, -1, "GET", QStringLiteral("/api/ping?probe=1"), false);
        step.onRequest(f.request);
        clock.advance(Millis(40));
        QVERIFY(!test::await(step.onError(f)));
        QCOMPARE(log.records().size(), size_t(2));
        const logging::LogRecord& line = log.records().back();
        QCOMPARE(int(line.level), int(logging::LogLevel::Debug));
        QCOMPARE(QString::fromStdString(line.message),
                 QStringLiteral("[Network] request cancelled: GET https://api.example.test/api/ping elapsedMs=40"));
    }

    void failureLines_data()
    {
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expectedTail");
        using K = HttpFailureKind;
        using T = FailureCause::Type;
        QTest::newRow("bad status") << K::badResponse << 502 << int(T::none) << ""
                                    << "type=badResponse status=502 elapsedMs=12 cause=none";
        QTest::newRow("refused") << K::connectionError << -1 << int(T::socket) << "Connection refused"
                                 << "type=connectionError status=- elapsedMs=12 cause=SocketException(code=-, "
                                    "message=Connection refused, address=api.example.test, port=443)";
        QTest::newRow("tls") << K::badCertificate << -1 << int(T::tls) << "SSL handshake failed:\n  unknown   issuer"
                             << "type=badCertificate status=- elapsedMs=12 cause=SSL handshake failed: unknown issuer";
        QTest::newRow("long tls") << K::connectionError << -1 << int(T::tls) << QString(300, u'x')
                                  << "type=connectionError status=- elapsedMs=12 cause=" + QString(240, u'x') + "...";
        QTest::newRow("format") << K::unknown << -1 << int(T::format) << "bad"
                                << "type=unknown status=- elapsedMs=12 cause=FormatException";
        QTest::newRow("time-out") << K::receiveTimeout << -1 << int(T::none) << ""
                                  << "type=receiveTimeout status=- elapsedMs=12 cause=none";
    }
    void failureLines()
    {
        QFETCH(HttpFailureKind, kind);
        QFETCH(int, status);
        QFETCH(int, cause);
        QFETCH(QString, message);
        QFETCH(QString, expectedTail);
        HttpFailure f =
            failureOf(kind, status, "GET", QStringLiteral("/api/x?token=secret"), false, FailureCause::Type(cause));
        f.cause.message = message;
        if (f.cause.type == FailureCause::Type::socket) {
            f.cause.address = QStringLiteral("api.example.test");
            f.cause.port = 443;
        }
        QCOMPARE(requestFailedLine(f, 12),
                 QStringLiteral("[Network] request failed: GET https://api.example.test/api/x ") + expectedTail);
    }
};

QTEST_GUILESS_MAIN(TestInterceptors)
#include "tst_interceptors.moc"
