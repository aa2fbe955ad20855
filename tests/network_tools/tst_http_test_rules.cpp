#include <QtTest>

#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/data/http_test_service.h"
#include "app/feature/network_tools/model/http_test_records.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::tools;

class TestHttpTestRules : public QObject {
    Q_OBJECT
private slots:
    // Names compared without case; the later value wins at the first one's place.
    void headerMerge()
    {
        const HeaderPairs merged = mergeHeaders({{"Accept", "a"}, {"X-One", "1"}, {"accept", "b"}});
        QCOMPARE(merged, (HeaderPairs{{"accept", "b"}, {"X-One", "1"}}));
        QCOMPARE(headerValue(merged, QStringLiteral("ACCEPT")), std::optional<QString>(QStringLiteral("b")));
    }

    void requestContentType_data()
    {
        QTest::addColumn<QString>("given"); // "-": none
        QTest::addColumn<QString>("sent");
        QTest::newRow("none") << "-"
                              << "text/plain; charset=utf-8";
        QTest::newRow("text without charset") << "text/csv"
                                              << "text/csv; charset=utf-8";
        QTest::newRow("xml") << "application/xml"
                             << "application/xml; charset=utf-8";
        QTest::newRow("+xml") << "application/atom+xml"
                              << "application/atom+xml; charset=utf-8";
        QTest::newRow("json as written") << "application/json"
                                         << "application/json";
        QTest::newRow("charset kept") << "text/plain; charset=iso-8859-1"
                                      << "text/plain; charset=iso-8859-1";
    }
    void requestContentType()
    {
        QFETCH(QString, given);
        QFETCH(QString, sent);
        QCOMPARE(contentTypeForBody(given == u"-" ? std::nullopt : std::optional<QString>(given)), sent);
    }

    void requestBodyEncoding()
    {
        QCOMPARE(encodeRequestBody(QStringLiteral("café"), QStringLiteral("text/plain; charset=iso-8859-1")).value(),
                 QByteArray("caf\xe9"));
        QCOMPARE(encodeRequestBody(QStringLiteral("café"), QStringLiteral("application/json")).value(),
                 QByteArray("caf\xc3\xa9"));
        QVERIFY(!encodeRequestBody(QStringLiteral("中"), QStringLiteral("text/plain; charset=us-ascii")));
    }

    void responseDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text"); // "!": fails
        QTest::newRow("json without charset is UTF-8")
            << QByteArray("\"caf\xc3\xa9\"") << QByteArray("application/json") << QStringLiteral("\"café\"");
        QTest::newRow("no content type is Latin-1")
            << QByteArray("caf\xc3\xa9") << QByteArray() << QStringLiteral("cafÃ©");
        QTest::newRow("declared Latin-1")
            << QByteArray("Caf\xe9") << QByteArray("text/plain; charset=ISO-8859-1") << QStringLiteral("Café");
        QTest::newRow("quoted charset") << QByteArray("ok") << QByteArray("text/plain; charset=\"utf-8\"")
                                        << QStringLiteral("ok");
        QTest::newRow("invalid UTF-8 fails") << QByteArray("Caf\xe9") << QByteArray("text/plain; charset=utf-8") << "!";
        QTest::newRow("non-ASCII in US-ASCII fails")
            << QByteArray("\xe9") << QByteArray("text/plain; charset=us-ascii") << "!";
        QTest::newRow("unknown charset is Latin-1")
            << QByteArray("\xe9") << QByteArray("text/plain; charset=x-unknown") << QStringLiteral("é");
        QTest::newRow("content type that does not parse fails") << QByteArray("x") << QByteArray("not a type") << "!";
    }
    void responseDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        const auto decoded = decodeByContentType(bytes, contentType);
        if (text == u"!") {
            QVERIFY(!decoded);
            QVERIFY(!decoded.error().isEmpty());
        } else {
            QCOMPARE(decoded.value(), text);
        }
    }

    void reindent_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("type"); // "-": none
        QTest::addColumn<QString>("shown");
        QTest::newRow("json with charset") << "{\"a\":1,\"b\":[],\"c\":{}}"
                                           << "application/json; charset=utf-8"
                                           << "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {}\n}";
        QTest::newRow("member order kept") << "{\"z\":1,\"a\":2}"
                                           << "application/json"
                                           << "{\n  \"z\": 1,\n  \"a\": 2\n}";
        QTest::newRow("text/plain unchanged") << "{\"a\":1}"
                                              << "text/plain"
                                              << "{\"a\":1}";
        QTest::newRow("problem+json unchanged") << "{\"a\":1}"
                                                << "application/problem+json"
                                                << "{\"a\":1}";
        QTest::newRow("invalid json unchanged") << "{\"a\":"
                                                << "application/json"
                                                << "{\"a\":";
        QTest::newRow("no type unchanged") << "{\"a\":1}"
                                           << "-"
                                           << "{\"a\":1}";
        QTest::newRow("scalar") << "42"
                                << "application/json"
                                << "42";
        QTest::newRow("tokens as received") << "[1.0e5,\"caf\\u00e9\",\"a,b:{c}\"]"
                                            << "application/json"
                                            << "[\n  1.0e5,\n  \"caf\\u00e9\",\n  \"a,b:{c}\"\n]";
    }
    void reindent()
    {
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, shown);
        QCOMPARE(formatBody(body, type == u"-" ? std::nullopt : std::optional<QString>(type)), shown);
    }

    // The preview of a long answer: its first bytes only, laid out as JSON when the whole is
    // JSON, with its true size; the whole is still checked to decode.
    void preview_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("start"); // "!" + part of the failure
        QTest::addColumn<bool>("truncated");
        QByteArray array = "[";
        for (int i = 0; array.size() < 5000000; ++i)
            array += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + "}";
        array += "]";
        QTest::newRow("5 MB JSON array") << array << QByteArray("application/json")
                                         << "[\n  {\n    \"id\": 0\n  },\n  {" << true;
        QByteArray broken = array;
        broken[broken.size() - 1] = ',';
        QTest::newRow("long text that is no JSON stays as sent")
            << broken << QByteArray("application/json") << R"([{"id":0},{)" << true;
        QTest::newRow("small JSON whole") << QByteArray(R"({"a":[1,2]})") << QByteArray("application/json")
                                          << "{\n  \"a\": [\n    1,\n    2\n  ]\n}" << false;
        QTest::newRow("bad byte past the preview")
            << QByteArray(100000, 'x') + "\xff" << QByteArray("text/plain; charset=utf-8") << "!不是有效的" << true;
        // "é" (two bytes) across the cut: left out of the preview, no failure.
        const QByteArray cut = QByteArray(kHttpPreviewBytes - 1, 'a') + "\xc3\xa9" + QByteArray(10, 'b');
        QTest::newRow("character across the cut") << cut << QByteArray("text/plain; charset=utf-8")
                                                  << QString(kHttpPreviewBytes - 1, QLatin1Char('a')) << true;
    }
    void preview()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(QString, start);
        QFETCH(bool, truncated);
        const auto shown = previewHttpBody(body, type);
        if (start.startsWith(QLatin1Char('!'))) {
            QVERIFY(!shown);
            QVERIFY2(shown.error().contains(start.mid(1)), qPrintable(shown.error()));
            return;
        }
        QVERIFY2(shown, qPrintable(shown.error()));
        QVERIFY2(shown->text.startsWith(start), qPrintable(shown->text.left(80)));
        QCOMPARE(shown->truncated, truncated);
        QCOMPARE(shown->bytes, qint64(body.size()));
        // 64 KiB of source, laid out, stay within a few times that.
        QVERIFY2(shown->text.size() < 4 * kHttpPreviewBytes, qPrintable(QString::number(shown->text.size())));
        if (start.startsWith(QLatin1Char('a'))) QCOMPARE(shown->text, start);
    }

    // A 5 MB answer is decoded and laid out on a worker thread: the caller is handed back to
    // its event loop at once and resumes there with the preview.
    void previewOffTheWindowThread()
    {
        QByteArray array = "[";
        for (int i = 0; array.size() < 5000000; ++i) array += (i ? "," : "") + QByteArray::number(i);
        array += "]";
        auto body = std::make_shared<const HttpResponseBody>(HttpResponseBody{array, "application/json"});
        test::Started<std::expected<HttpBodyPreview, QString>> started(HttpTestService::prepareBody(body));
        QVERIFY(!started.done());
        QVERIFY(QTest::qWaitFor([&] { return started.done(); }, 60000));
        const auto preview = started.take();
        QVERIFY(preview && preview->truncated);
        QVERIFY(preview->text.startsWith(QStringLiteral("[\n  0,\n  1,")));
        QCOMPARE(preview->bytes, qint64(array.size()));
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("problem"); // part of the reason; empty: accepted
        QTest::newRow("https") << "https://example.test/a?b=1" << QString();
        QTest::newRow("http") << "http://127.0.0.1:8080/" << QString();
        QTest::newRow("ipv6") << "http://[::1]:8080/" << QString();
        QTest::newRow("file") << "file:///etc/passwd"
                              << "只支持 http 和 https";
        QTest::newRow("ftp") << "ftp://example.test/"
                             << "只支持 http 和 https";
        QTest::newRow("no host") << "https://"
                                 << "没有主机名";
        QTest::newRow("blanks around") << " https://example.test "
                                       << "空格";
        QTest::newRow("garbage host") << "http://exa mple!!"
                                      << "空格";
        QTest::newRow("bad host") << "http://example.123/"
                                  << "主机名无效";
        QTest::newRow("no scheme") << "abc"
                                   << "URL 格式不正确";
    }
    // Checked before sending, with the reason in the client's words (never Qt's English).
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, problem);
        const auto checked = testUrlOf(url);
        QCOMPARE(checked.has_value(), problem.isEmpty());
        if (!checked) QVERIFY2(checked.error().contains(problem), qPrintable(checked.error()));
    }

    // Which typed headers go on to another origin, and which the history masks.
    void headerRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("toOtherOrigin");
        QTest::addColumn<bool>("masked");
        QTest::newRow("Accept") << "Accept" << true << false;
        QTest::newRow("accept-language") << "accept-language" << true << false;
        QTest::newRow("Content-Type") << "Content-Type" << true << false;
        QTest::newRow("User-Agent") << "User-Agent" << true << false;
        QTest::newRow("Authorization") << "Authorization" << false << true;
        QTest::newRow("Private-Token") << "Private-Token" << false << true;
        QTest::newRow("X-Auth-Key") << "X-Auth-Key" << false << true;
        QTest::newRow("X-Session-Token") << "X-Session-Token" << false << true;
        QTest::newRow("Cookie") << "Cookie" << false << true;
        QTest::newRow("X-Api-Key") << "X-Api-Key" << false << true;
        QTest::newRow("X-Client-Secret") << "X-Client-Secret" << false << true;
        QTest::newRow("X-Password") << "X-Password" << false << true;
        QTest::newRow("X-Trace-Id") << "X-Trace-Id" << false << false;
    }
    void headerRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, toOtherOrigin);
        QFETCH(bool, masked);
        QCOMPARE(headersForOtherOrigin({{name, "v"}}).size(), std::size_t(toOtherOrigin ? 1 : 0));
        QCOMPARE(isCredentialHeader(name), masked);
        HttpTestRequest request;
        request.headers = {{name, "secret-value"}};
        const HttpTestRequest stored = redactedForHistory(request);
        QCOMPARE(stored.headers.front().first, name);
        QCOMPARE(stored.headers.front().second == u"secret-value", !masked);
    }

    void origins()
    {
        const QUrl a(QStringLiteral("https://127.0.0.1:4000/x"));
        QVERIFY(!crossesOrigin(a, QUrl(QStringLiteral("https://127.0.0.1:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("https://localhost:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("http://127.0.0.1:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("https://127.0.0.1:4001/y"))));
        QVERIFY(!crossesOrigin(QUrl(QStringLiteral("https://a.test/")), QUrl(QStringLiteral("https://A.test:443/"))));
        QVERIFY(downgrades(a, QUrl(QStringLiteral("http://127.0.0.1:4000/y"))));
        QVERIFY(!downgrades(a, QUrl(QStringLiteral("https://other.test/"))));
        QVERIFY(!downgrades(QUrl(QStringLiteral("http://a.test/")), QUrl(QStringLiteral("https://a.test/"))));
    }

    // What the history keeps: no credential, no password, bodies capped.
    void redaction()
    {
        HttpTestRequest request;
        request.url = QStringLiteral("https://user:secret@example.test/p?q=1");
        request.headers = {{"Authorization", "Bearer abc"}, {"X-API-Key", "k"}, {"Accept", "text/plain"}};
        request.body = QString(kHttpHistoryBodyChars + 100, QLatin1Char('x'));
        const HttpTestRequest stored = redactedForHistory(request);
        QVERIFY(!stored.url.contains(QStringLiteral("secret")));
        QVERIFY(!stored.url.contains(QStringLiteral("user")));
        QVERIFY(stored.url.contains(QStringLiteral("example.test/p?q=1")));
        QCOMPARE(stored.headers[0].second, QString::fromUtf8(kRedacted));
        QCOMPARE(stored.headers[1].second, QString::fromUtf8(kRedacted));
        QCOMPARE(stored.headers[2].second, QStringLiteral("text/plain"));
        QVERIFY(stored.body->size() < kHttpHistoryBodyChars + 50);

        HttpTestResult result;
        result.headers = {{"set-cookie", "session=s3cr3t"}, {"content-type", "text/plain"}};
        result.body = QString(kHttpHistoryBodyChars * 2, QLatin1Char('y'));
        const HttpTestResult storedResult = redactedForHistory(result);
        QCOMPARE(storedResult.headers[0].second, QString::fromUtf8(kRedacted));
        QVERIFY(storedResult.body.size() < kHttpHistoryBodyChars + 50);
        // The round trip of the stored record.
        QCOMPARE(HttpTestRequest::fromJson(json::Reader(stored.toJson())), stored);
    }

    void requestJson()
    {
        // Missing headers and timeout read as empty and 30; a method outside the seven fails.
        const auto minimal = json::parseText("{\"url\":\"https://a.test\",\"method\":\"PATCH\"}");
        const HttpTestRequest r = HttpTestRequest::fromJson(json::Reader(minimal));
        QCOMPARE(r.method, HttpMethod::patch);
        QVERIFY(r.headers.empty());
        QCOMPARE(r.timeout, qint64(30));
        QVERIFY(!r.body);
        const std::string trace = "{\"url\":\"x\",\"method\":\"TRACE\"}";
        const std::string badHeader = "{\"url\":\"x\",\"method\":\"GET\",\"headers\":{\"a\":1}}";
        const QString written = QStringLiteral(
            "{\"url\":\"https://a.test\",\"method\":\"PATCH\",\"headers\":{},\"body\":null,\"timeout\":30}");
        QVERIFY_THROWS_EXCEPTION(json::JsonError, HttpTestRequest::fromJson(json::Reader(json::parseText(trace))));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, HttpTestRequest::fromJson(json::Reader(json::parseText(badHeader))));
        QCOMPARE(QString::fromStdString(r.toJson().dump()), written);
    }

    void responseHeaderMerge()
    {
        const HeaderPairs h =
            responseHeaders({{"Set-Cookie", "a=1  "}, {"Content-Type", "text/plain"}, {"set-cookie", "b=2"}});
        QCOMPARE(h, (HeaderPairs{{"set-cookie", "a=1,b=2"}, {"content-type", "text/plain"}}));
    }
};

QTEST_GUILESS_MAIN(TestHttpTestRules)
#include "tst_http_test_rules.moc"
