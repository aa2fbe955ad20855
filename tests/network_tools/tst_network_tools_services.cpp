#include <QtTest>

#include "app/feature/network_tools/data/dns_test_service.h"
#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/feature/network_tools/data/http_test_service.h"
#include "app/feature/network_tools/notifier/dns_test_controller.h"
#include "app/feature/network_tools/notifier/http_test_controller.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/stand_in_container.h"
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
        auto service =
            std::make_unique<DnsTestService>(store, clients(), dnsResolverOf(m_backend.settings()), Clock::system());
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
        QTest::newRow("alias and its addresses")
            << "example.test" << int(DnsRecordType::a) << QStringList{"CNAME", "A", "A"} << QString()
            << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("mail server behind the alias")
            << "example.test" << int(DnsRecordType::mx) << QStringList{"CNAME", "MX"} << QString()
            << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("name without such records")
            << "empty.example.test" << int(DnsRecordType::a) << QStringList{} << QString() << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("NXDOMAIN") << "nxdomain.example.test" << int(DnsRecordType::a) << QStringList{}
                                  << "DNS 应答状态 3 (NXDOMAIN)"
                                  << "127.0.0.1";
        QTest::newRow("SERVFAIL") << "servfail.example.test" << int(DnsRecordType::a) << QStringList{}
                                  << "DNS 应答状态 2 (SERVFAIL)"
                                  << "127.0.0.1";
        QTest::newRow("HTTP failure with its body")
            << "unavailable.example.test" << int(DnsRecordType::a) << QStringList{} << "HTTP 503: resolver overloaded"
            << "127.0.0.1 (127.0.0.1)";
        QTest::newRow("Answer not a list")
            << "bad-answer.example.test" << int(DnsRecordType::a) << QStringList{} << "应答的 Answer 不是列表"
            << "127.0.0.1";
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

    // Picking a history entry shows its result with its domain in the field and its record
    // type lit, as a query of it would; nothing is sent, and the next query asks the same.
    void dnsHistoryEntrySetsTheDomainAndType()
    {
        std::shared_ptr<DnsTestService> service = dnsService(std::make_shared<MemoryPreferenceStore>());
        test::await(service->queryDns(QStringLiteral("example.test"), DnsRecordType::mx), 15000);
        di::Container c({dnsTestServiceProvider.overrideWithValue(service)});
        DnsTestController page;
        page.setContainer(&c);
        QVERIFY(QTest::qWaitFor([&] { return page.status() == ToolPageController::Status::Ready; }, 5000));
        page.setDomain(QStringLiteral("typed.test"));
        page.setSelectedType(0);
        page.openHistory();
        page.showHistoryEntry(0);
        QCOMPARE(page.domain(), QStringLiteral("example.test"));
        QCOMPARE(page.result()["domain"].toString(), QStringLiteral("example.test"));
        QCOMPARE(page.typeLabels().at(page.selectedType()), QStringLiteral("MX"));
        QCOMPARE(int(service->getHistory().size()), 1);
        page.query();
        QTRY_COMPARE_WITH_TIMEOUT(int(service->getHistory().size()), 2, 15000);
        QCOMPARE(service->getHistory().front().queryType, DnsRecordType::mx);
    }

    // The POST template against the echo: status, re-indented JSON, headers, time.
    void httpPostEcho()
    {
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        HttpTestRequest request{tools("/httpbin/post"),
                                HttpMethod::post,
                                {{"Content-Type", "application/json"}},
                                QStringLiteral(R"({"key":"value"})"),
                                30};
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

    // On its own origin a redirect keeps every typed header; another origin gets only Accept,
    // Accept-Language, Content-Type and User-Agent; https is never left for plain http. The
    // result says where the answer came from.
    void redirectsAndHeaders_data()
    {
        QTest::addColumn<QString>("target"); // "same", "other-host", "plain"
        QTest::addColumn<QStringList>("arrive");
        QTest::addColumn<QString>("error"); // part of it; empty: an answer
        const QStringList all{"v-private", "v-auth-key", "v-session", "Bearer v-bearer", "v-accept", "v-agent"};
        QTest::newRow("same origin") << "same" << all << QString();
        QTest::newRow("another host") << "other-host" << QStringList{"v-accept", "v-agent"} << QString();
        QTest::newRow("https to http") << "plain" << QStringList{} << "已拒绝从 https 重定向";
    }
    void redirectsAndHeaders()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, arrive);
        QFETCH(QString, error);
        QString url;
        if (target == u"same") {
            url = tools("/httpbin/redirect/same");
        } else {
            QString to = target == u"plain" ? m_backend.toolsPlain() : m_backend.tools();
            if (target == u"other-host") to.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
            url = tools("/redirect?to=")
                + QString::fromLatin1(QUrl::toPercentEncoding(to + QStringLiteral("/httpbin/headers")));
        }
        auto service = httpService(std::make_shared<MemoryPreferenceStore>());
        const HeaderPairs typed{{"Private-Token", "v-private"},   {"X-Auth-Key", "v-auth-key"},
                                {"X-Session-Token", "v-session"}, {"Authorization", "Bearer v-bearer"},
                                {"Accept", "v-accept"},           {"User-Agent", "v-agent"}};
        const HttpTestExchange done = test::await(service->exchange({url, HttpMethod::get, typed, {}, 30}), 20000);
        const HttpTestResult& r = done.result;
        if (!error.isEmpty()) {
            QVERIFY2(r.error && r.error->contains(error), qPrintable(r.error.value_or(QStringLiteral("no error"))));
            QCOMPARE(r.statusCode, qint64(0));
            return;
        }
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(r.statusCode, qint64(200));
        for (const auto& [name, value] : typed)
            QVERIFY2(r.body.contains(value) == arrive.contains(value),
                     qPrintable(name + QStringLiteral(": ") + r.body));
        QVERIFY2(done.finalUrl.path() == u"/httpbin/headers", qPrintable(done.finalUrl.toString()));
        QCOMPARE(done.finalUrl.host(),
                 target == u"other-host" ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"));
        QVERIFY(httpResultSheet(done)
                    .value(QStringLiteral("from"))
                    .toString()
                    .endsWith(QStringLiteral("/httpbin/headers")));
    }

    // A 5,000,000-byte JSON answer: the result holds the laid-out preview of its first 64 KiB
    // and its true size; the whole body is kept beside it for copy and save.
    void largeAnswer()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto service = httpService(store);
        const HttpTestRequest request{tools("/httpbin/large-json?bytes=5000000"), HttpMethod::get, {}, {}, 30};
        const HttpTestExchange done = test::await(service->exchange(request), 60000);
        const HttpTestResult& r = done.result;
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QVERIFY2(r.body.startsWith(QStringLiteral("[\n  {\n    \"id\": 0,\n    \"name\": \"item 0\"")),
                 qPrintable(r.body.left(80)));
        QVERIFY2(r.body.size() < 4 * kHttpPreviewBytes, qPrintable(QString::number(r.body.size())));
        QCOMPARE(r.contentLength, qint64(5000000));
        QCOMPARE(done.bodyBytes, qint64(5000000));
        QVERIFY(done.wholeBody);
        QCOMPARE(done.wholeBody->bytes.size(), qsizetype(5000000));
        const QVariantMap sheet = httpResultSheet(done);
        QVERIFY(sheet.value(QStringLiteral("truncated")).toBool());
        QVERIFY2(sheet.value(QStringLiteral("line")).toString().endsWith(QStringLiteral("大小: 4.8 MB")),
                 qPrintable(sheet.value(QStringLiteral("line")).toString()));
        QVERIFY(sheet.value(QStringLiteral("previewNote")).toString().contains(QStringLiteral("5000000 字节")));
        service->addToHistory(request, r);
        QVERIFY(store->get(QStringLiteral("http_test_history"))->toString().size() < 4 * kHttpPreviewBytes);
    }

    // The screen's controller: garbage refused before sending, the long answer shown as its
    // preview, copied and saved whole (once for a double click), let go when its sheet closes; the history tells the
    // answer's size as the sheet does. An answer for a page the user has left shows nowhere.
    void screenWithLargeAnswer()
    {
        auto c = test::makeStandInContainer(m_backend);
        QQmlEngine engine;
        qml::setContainer(&engine, c.get());
        auto clipboard = std::make_shared<test::FakeClipboard>();
        ShareService::setClipboard(clipboard);
        QTemporaryDir downloads;
        HttpTestController page;
        QQmlEngine::setContextForObject(&page, engine.rootContext());
        page.setSaveFolder(downloads.path());
        QSignalSpy messages(&page, &HttpTestController::message);
        QSignalSpy shown(&page, &HttpTestController::resultReady);
        page.componentComplete();
        QTRY_COMPARE_WITH_TIMEOUT(page.status(), tavrel::tools::ToolPageController::Status::Ready, 10000);

        page.setUrl(QStringLiteral("http://exa mple!!"));
        page.send();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("URL 不能含有空格"));
        QVERIFY(!page.busy());

        page.setUrl(tools("/httpbin/large-json?bytes=5000000"));
        page.send();
        QVERIFY(page.busy());
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 60000);
        const QVariantMap sheet = page.sheet();
        QVERIFY(sheet.value(QStringLiteral("truncated")).toBool());
        QVERIFY(sheet.value(QStringLiteral("body")).toString().size() < 4 * kHttpPreviewBytes);
        QVERIFY(page.holdsWholeBody());

        page.copyBody();
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text.size(), qsizetype(5000000), 20000);
        page.saveBody();
        page.saveBody(); // a double click's second click on 保存全部: no second file
        const QStringList files = QDir(downloads.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(QDir(downloads.path()).filePath(files.front())).size(), qint64(5000000));
        QVERIFY(messages.last().at(0).toString().startsWith(QStringLiteral("已保存到 ")));

        page.sheetClosed();
        QVERIFY(!page.holdsWholeBody());
        QVERIFY(page.sheet().isEmpty());

        page.openHistory();
        const QString size = page.history().front().toMap().value(QStringLiteral("size")).toString();
        QCOMPARE(size, QStringLiteral("4.8 MB"));
        QVERIFY(sheet.value(QStringLiteral("line")).toString().endsWith(size));

        // The user sends again and leaves the page before the answer: it is filed in the
        // history, and no sheet opens over the page now shown.
        page.setUrl(tools("/httpbin/get"));
        const qint64 sentAt = Clock::system().monotonicMs();
        page.send();
        page.setPageShown(false);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(shown.size(), 1);
        QVERIFY(page.sheet().isEmpty());
        QVERIFY(!page.holdsWholeBody());
        page.openHistory();
        QCOMPARE(page.history().size(), 2);

        // A failed request has no body: copying it leaves what the user had on the clipboard
        // and says so, never "已复制响应内容".
        page.setPageShown(true);
        clipboard->text = QStringLiteral("the user's own text");
        page.setUrl(tools("/httpbin/redirect/loop"));
        // A new gesture: the last send's click is over.
        QTRY_VERIFY(Clock::system().monotonicMs() - sentAt >= tavrel::widgets::gestureIntervalMs());
        page.send();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
        QCOMPARE(page.sheet().value(QStringLiteral("title")).toString(), QStringLiteral("ERROR"));
        messages.clear();
        page.copyBody();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("没有可复制的响应内容"));
        QCOMPARE(clipboard->text, QStringLiteral("the user's own text"));

        // A header with no name is not added, and the page says why.
        QVERIFY(!page.addHeader(QStringLiteral("  "), QString()));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.takeFirst().at(0).toString(), QStringLiteral("请输入 Header 名称"));
        QVERIFY(page.addHeader(QStringLiteral("X-Test"), QString()));
    }

    // The user leaves the page (it closes) while its request is out: the request ends with the
    // page, and the history keeps no "ERROR 已取消" for it; it was left, it did not fail. A
    // request that failed on its own is no left one.
    void aLeftRequestIsNotStoredAsFailed()
    {
        auto c = test::makeStandInContainer(m_backend);
        QQmlEngine engine;
        qml::setContainer(&engine, c.get());
        const auto open = [&] {
            auto page = std::make_unique<HttpTestController>();
            QQmlEngine::setContextForObject(page.get(), engine.rootContext());
            page->componentComplete();
            return page;
        };
        auto page = open();
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), tavrel::tools::ToolPageController::Status::Ready, 10000);
        const std::shared_ptr<HttpTestService> service = page->service();
        QVERIFY(service);
        service->clearHistory();
        // Held by the page, the container and this test; the running request holds one more.
        const long idle = service.use_count();

        page->setUrl(tools("/httpbin/delay?s=10"));
        page->send();
        QVERIFY(page->busy());
        page.reset();
        QTRY_COMPARE_WITH_TIMEOUT(service.use_count(), idle - 1, 20000);
        QCOMPARE(service->getHistory().size(), std::size_t(0));

        page = open();
        QTRY_COMPARE_WITH_TIMEOUT(page->status(), tavrel::tools::ToolPageController::Status::Ready, 10000);
        page->setUrl(QStringLiteral("https://127.0.0.1:1/x"));
        page->send();
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000);
        const auto history = service->getHistory();
        QCOMPARE(history.size(), std::size_t(1));
        QVERIFY(history.front().result && history.front().result->error);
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
        QTest::newRow("huge reply stops at the cap")
            << "/bytes?n=8388608" << int(HttpMethod::get) << "!" + bodyTooLargeText();
        QTest::newRow("huge reply to OPTIONS too")
            << "/bytes?n=8388608" << int(HttpMethod::options) << "!" + bodyTooLargeText();
        QTest::newRow("Latin-1 reply") << "/httpbin/latin1" << int(HttpMethod::get) << "Café crème, naïve";
        QTest::newRow("bytes that are not the declared UTF-8")
            << "/httpbin/bad-utf8" << int(HttpMethod::get) << "!响应正文不是有效的";
        QTest::newRow("JSON as text/plain unchanged")
            << "/httpbin/json-text" << int(HttpMethod::get) << R"({"kept":"as sent","n":[1,2]})";
        QTest::newRow("not http") << "ftp://127.0.0.1/" << int(HttpMethod::get) << "!只支持 http 和 https 地址";
        QTest::newRow("nothing listens") << "http://127.0.0.1:1/" << int(HttpMethod::get) << "!连接被拒绝";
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
            QVERIFY2(r.error && r.error->startsWith(body.mid(1)),
                     qPrintable(r.error.value_or(QStringLiteral("no error"))));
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
        HttpTestRequest request{QStringLiteral("https://user:pa55@127.0.0.1:1/x"),
                                HttpMethod::get,
                                {{"Authorization", "Bearer tok-123"}, {"X-Api-Key", "key-456"}},
                                {},
                                30};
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
