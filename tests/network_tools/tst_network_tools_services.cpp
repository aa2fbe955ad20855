#include <QtTest>

#include "app/feature/network_tools/data/dns_test_service.h"
#include "app/feature/network_tools/data/http_test_service.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::tools;

// Both tool services against the stand-in's tools host, on the real clock (a few seconds in all).
class TestNetworkToolsServices : public QObject {
    Q_OBJECT
private:
    test::BackendFixture m_backend;
    std::shared_ptr<api::DesktopTransportFactory> m_transports;

    ToolHttpClientFactory clients() const
    {
        auto transports = m_transports;
        return [transports] { return std::make_unique<ToolHttpClient>(transports->tls(), transports->clock()); };
    }
    std::unique_ptr<DnsTestService> dnsService(std::shared_ptr<PreferenceStore> store)
    {
        auto service = std::make_unique<DnsTestService>(store, clients(), dnsResolverOf(m_backend.settings()),
                                                        Clock::system());
        service->init();
        return service;
    }
    std::unique_ptr<HttpTestService> httpService(std::shared_ptr<PreferenceStore> store)
    {
        auto service = std::make_unique<HttpTestService>(store, clients(), Clock::system());
        service->init();
        return service;
    }
    HttpTestResult send(HttpTestService& service, HttpTestRequest request)
    {
        return test::await(service.testRequest(std::move(request)), 20000);
    }
    QString tools(const char* path) const { return m_backend.tools() + QLatin1String(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_transports = m_backend.transports(Clock::system());
    }

    void dnsQueries_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("error"); // start of the error text; empty: success
        QTest::addColumn<QString>("server");
        QTest::newRow("alias and its addresses") << "example.test" << int(DnsRecordType::a)
                                                 << QStringList{"CNAME", "A", "A"} << QString() << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("mail server behind the alias") << "example.test" << int(DnsRecordType::mx) << QStringList{"CNAME", "MX"} << QString()
                                     << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("name without such records") << "empty.example.test" << int(DnsRecordType::a) << QStringList{}
                                                   << QString() << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("NXDOMAIN") << "nxdomain.example.test" << int(DnsRecordType::a) << QStringList{}
                                  << "DNS 应答状态 3 (NXDOMAIN)" << "127.0.0.1";
        QTest::newRow("SERVFAIL") << "servfail.example.test" << int(DnsRecordType::a) << QStringList{}
                                  << "DNS 应答状态 2 (SERVFAIL)" << "127.0.0.1";
        QTest::newRow("HTTP failure with its body") << "unavailable.example.test" << int(DnsRecordType::a)
                                                    << QStringList{} << "HTTP 503: resolver overloaded"
                                                    << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("Answer not a list") << "bad-answer.example.test" << int(DnsRecordType::a) << QStringList{}
                                           << "应答的 Answer 不是列表" << "127.0.0.1";
    }
    void dnsQueries()
    {
        QFETCH(QString, domain);
        QFETCH(int, type);
        QFETCH(QStringList, records);
        QFETCH(QString, error);
        QFETCH(QString, server);
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto service = dnsService(store);
        const DnsQueryResult r = test::await(service->queryDns(domain, DnsRecordType(type)), 15000);
        QStringList types;
        for (const DnsRecord& rec : r.records) types << dnsWireName(rec.type);
        QCOMPARE(types, records);
        QCOMPARE(r.error.has_value(), !error.isEmpty());
        if (r.error) QVERIFY2(r.error->startsWith(error), qPrintable(*r.error));
        QCOMPARE(r.dnsServer, server);
        QCOMPARE(r.domain, domain);
        // Every result, failure or not, is in the history and stored.
        QCOMPARE(service->getHistory(), std::vector{r});
        QVERIFY(store->get(QStringLiteral("dns_test_history")));
    }

    void dnsHistorySurvivesAndClears()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        {
            auto service = dnsService(store);
            test::await(service->queryDns(QStringLiteral("example.test"), DnsRecordType::a), 15000);
            test::await(service->queryDns(QStringLiteral("servfail.example.test"), DnsRecordType::a), 15000);
        }
        auto again = dnsService(store);
        QCOMPARE(int(again->getHistory().size()), 2);
        QCOMPARE(again->getHistory().front().domain, QStringLiteral("servfail.example.test"));
        again->clearHistory();
        QVERIFY(!store->get(QStringLiteral("dns_test_history")));
        QVERIFY(dnsService(store)->getHistory().empty());
    }

    // The POST template against the echo: status, re-indented JSON, headers, time.
    void httpPostEcho()
    {
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        HttpTestRequest request{tools("/httpbin/post"), HttpMethod::post, {{"Content-Type", "application/json"}},
                                QStringLiteral(R"({"key":"value"})"), 30};
        const HttpTestResult r = send(*service, request);
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(r.statusCode, qint64(200));
        QCOMPARE(r.statusMessage, QStringLiteral("OK"));
        QVERIFY2(r.body.contains(QStringLiteral("\n  \"method\": \"POST\"")), qPrintable(r.body));
        QVERIFY(r.body.contains(QStringLiteral("\"key\": \"value\"")));
        QVERIFY(headerValue(r.headers, QStringLiteral("content-type")));
        QCOMPARE(r.contentLength, headerValue(r.headers, QStringLiteral("content-length"))->toLongLong());
        QVERIFY(r.contentLength > 0);
        QVERIFY(r.responseTime >= 0);
    }

    // Credentials go with a redirect on the same origin, never to another one.
    void redirectsAndCredentials_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("authorizationArrives");
        QTest::newRow("same host") << "/httpbin/redirect/same" << true;
        QTest::newRow("localhost instead of 127.0.0.1") << "/httpbin/redirect/cross" << false;
        QTest::newRow("the other listener") << "/httpbin/redirect/other-listener" << false;
    }
    void redirectsAndCredentials()
    {
        QFETCH(QString, path);
        QFETCH(bool, authorizationArrives);
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        const QString url = m_backend.tools() + path;
        const HttpTestResult r = send(*service, {url, HttpMethod::get, {{"Authorization", "Bearer tok-123"}, {"Cookie", "s=1"}}, {}, 30});
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(r.statusCode, qint64(200));
        QCOMPARE(r.body.contains(QStringLiteral("tok-123")), authorizationArrives);
        QCOMPARE(r.body.contains(QStringLiteral("s=1")), authorizationArrives);
    }

    void redirectLoopStops()
    {
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        const HttpTestResult r = send(*service, {tools("/httpbin/redirect/loop"), HttpMethod::get, {}, {}, 30});
        QCOMPARE(r.error, std::optional<QString>(QStringLiteral("重定向超过 5 次")));
        QCOMPARE(r.statusCode, qint64(0));
        QCOMPARE(r.statusMessage, QStringLiteral("Error"));
    }

    void bodiesAndCaps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("body"); // "!" + start of the error for a failure
        QTest::newRow("huge reply stops at the cap") << "/bytes?n=8388608" << int(HttpMethod::get)
                                                     << "!" + bodyTooLargeText();
        QTest::newRow("huge reply to OPTIONS too") << "/bytes?n=8388608" << int(HttpMethod::options)
                                                   << "!" + bodyTooLargeText();
        QTest::newRow("Latin-1 reply") << "/httpbin/latin1" << int(HttpMethod::get) << "Café crème, naïve";
        QTest::newRow("bytes that are not the declared UTF-8") << "/httpbin/bad-utf8" << int(HttpMethod::get)
                                                               << "!响应正文不是有效的";
        QTest::newRow("JSON as text/plain unchanged") << "/httpbin/json-text" << int(HttpMethod::get)
                                                      << R"({"kept":"as sent","n":[1,2]})";
        QTest::newRow("not http") << "ftp://127.0.0.1/" << int(HttpMethod::get) << "!只支持 http 和 https 地址";
    }
    void bodiesAndCaps()
    {
        QFETCH(QString, path);
        QFETCH(int, method);
        QFETCH(QString, body);
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        const QString url = path.contains(QStringLiteral("://")) ? path : m_backend.tools() + path;
        const HttpTestResult r = send(*service, {url, HttpMethod(method), {}, {}, 30});
        if (body.startsWith(QLatin1Char('!'))) {
            QVERIFY2(r.error && r.error->startsWith(body.mid(1)), qPrintable(r.error.value_or(QStringLiteral("no error"))));
            QCOMPARE(r.body, QString());
        } else {
            QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
            QCOMPARE(r.body, body);
        }
    }

    // HEAD: the declared length, no body.
    void headDeclaredLength()
    {
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        const HttpTestResult r = send(*service, {tools("/bytes?n=1000"), HttpMethod::head, {}, {}, 30});
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(r.contentLength, qint64(1000));
        QCOMPARE(r.body, QString());
    }

    void timeLimit()
    {
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        QElapsedTimer t;
        t.start();
        const HttpTestResult r = send(*service, {tools("/httpbin/delay?s=10"), HttpMethod::get, {}, {}, 1});
        QVERIFY(r.error);
        QCOMPARE(r.statusCode, qint64(0));
        QVERIFY2(r.responseTime >= 900 && r.responseTime < 5000, qPrintable(QString::number(r.responseTime)));
        QVERIFY(t.elapsed() < 8000);
    }

    // The history keeps no credential and no password, and holds the 50 newest.
    void historyIsRedactedAndCapped()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto service = httpService(store);
        HttpTestRequest request{QStringLiteral("https://user:pa55@127.0.0.1:1/x"), HttpMethod::get,
                                {{"Authorization", "Bearer tok-123"}, {"X-Api-Key", "key-456"}}, {}, 30};
        const HttpTestResult r = send(*service, request);
        QVERIFY(r.error);
        for (int i = 0; i < 51; ++i) service->addToHistory(request, r);
        const QString text = store->get(QStringLiteral("http_test_history"))->toString();
        QVERIFY(!text.contains(QStringLiteral("tok-123")));
        QVERIFY(!text.contains(QStringLiteral("key-456")));
        QVERIFY(!text.contains(QStringLiteral("pa55")));
        QCOMPARE(int(service->getHistory().size()), 50);
        QCOMPARE(int(json::parseText(text.toStdString()).size()), 50);
        QCOMPARE(service->getHistory().front().id.size(), 36);
    }
};

QTEST_GUILESS_MAIN(TestNetworkToolsServices)
#include "tst_network_tools_services.moc"
