#include <QtTest>

#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/model/http_test_records.h"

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
        QTest::newRow("none") << "-" << "text/plain; charset=utf-8";
        QTest::newRow("text without charset") << "text/csv" << "text/csv; charset=utf-8";
        QTest::newRow("xml") << "application/xml" << "application/xml; charset=utf-8";
        QTest::newRow("+xml") << "application/atom+xml" << "application/atom+xml; charset=utf-8";
        QTest::newRow("json as written") << "application/json" << "application/json";
        QTest::newRow("charset kept") << "text/plain; charset=iso-8859-1" << "text/plain; charset=iso-8859-1";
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
        QTest::newRow("json without charset is UTF-8") << QByteArray("\"caf\xc3\xa9\"") << QByteArray("application/json")
                                                       << QStringLiteral("\"café\"");
        QTest::newRow("no content type is Latin-1") << QByteArray("caf\xc3\xa9") << QByteArray()
                                                    << QStringLiteral("cafÃ©");
        QTest::newRow("declared Latin-1") << QByteArray("Caf\xe9") << QByteArray("text/plain; charset=ISO-8859-1")
                                          << QStringLiteral("Café");
        QTest::newRow("quoted charset") << QByteArray("ok") << QByteArray("text/plain; charset=\"utf-8\"") << QStringLiteral("ok");
        QTest::newRow("invalid UTF-8 fails") << QByteArray("Caf\xe9") << QByteArray("text/plain; charset=utf-8") << "!";
        QTest::newRow("non-ASCII in US-ASCII fails") << QByteArray("\xe9") << QByteArray("text/plain; charset=us-ascii") << "!";
        QTest::newRow("unknown charset is Latin-1") << QByteArray("\xe9") << QByteArray("text/plain; charset=x-unknown")
                                                    << QStringLiteral("é");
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
        QTest::newRow("json with charset") << "{\"a\":1,\"b\":[],\"c\":{}}" << "application/json; charset=utf-8"
                                           << "{\n  \"a\": 1,\n  \"b\": [],\n  \"c\": {}\n}";
        QTest::newRow("member order kept") << "{\"z\":1,\"a\":2}" << "application/json" << "{\n  \"z\": 1,\n  \"a\": 2\n}";
        QTest::newRow("text/plain unchanged") << "{\"a\":1}" << "text/plain" << "{\"a\":1}";
        QTest::newRow("problem+json unchanged") << "{\"a\":1}" << "application/problem+json" << "{\"a\":1}";
        QTest::newRow("invalid json unchanged") << "{\"a\":" << "application/json" << "{\"a\":";
        QTest::newRow("no type unchanged") << "{\"a\":1}" << "-" << "{\"a\":1}";
        QTest::newRow("scalar") << "42" << "application/json" << "42";
    }
    void reindent()
    {
        QFETCH(QString, body);
        QFETCH(QString, type);
        QFETCH(QString, shown);
        QCOMPARE(formatBody(body, type == u"-" ? std::nullopt : std::optional<QString>(type)), shown);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ok");
        QTest::newRow("https") << "https://example.test/a?b=1" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.test/" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("blanks around") << " https://example.test " << false;
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, ok);
        QCOMPARE(testUrlOf(url).has_value(), ok);
    }

    void redirectCredentials()
    {
        const QUrl a(QStringLiteral("https://127.0.0.1:4000/x"));
        QVERIFY(!crossesOrigin(a, QUrl(QStringLiteral("https://127.0.0.1:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("https://localhost:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("http://127.0.0.1:4000/y"))));
        QVERIFY(crossesOrigin(a, QUrl(QStringLiteral("https://127.0.0.1:4001/y"))));
        QVERIFY(!crossesOrigin(QUrl(QStringLiteral("https://a.test/")), QUrl(QStringLiteral("https://A.test:443/"))));
        const HeaderPairs kept = withoutCredentials({{"Authorization", "Bearer t"}, {"cookie", "c=1"}, {"X-Api-Key", "k"},
                                                     {"apikey", "k"}, {"X-Auth-Token", "t"}, {"Accept", "*/*"}});
        QCOMPARE(kept, (HeaderPairs{{"Accept", "*/*"}}));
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
        const HeaderPairs h = responseHeaders({{"Set-Cookie", "a=1  "}, {"Content-Type", "text/plain"}, {"set-cookie", "b=2"}});
        QCOMPARE(h, (HeaderPairs{{"set-cookie", "a=1,b=2"}, {"content-type", "text/plain"}}));
    }
};

QTEST_GUILESS_MAIN(TestHttpTestRules)
#include "tst_http_test_rules.moc"
