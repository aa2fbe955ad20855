// Host fail-over and redirect resolution against the service stand-in.
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/core/api/desktop_redirect.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/settings/build_settings.h"
#include "tests/fixtures/backend_fixture.h"
#include "connect_proxy.h"
#include "test_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::api;

Q_DECLARE_METATYPE(nlohmann::ordered_json)

class TestDomainCheck : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;

    QString check(Clock& clock, const QString& responseKey = BuildSettings::defaults().responseKey)
    {
        return test::await(checkApiHosts(m_backend.apiBaseUrls(), responseKey, m_backend.transports(clock)), 20000);
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    // The first host whose ping succeeds wins, whatever its place in the list.
    void failOver_data()
    {
        QTest::addColumn<Json>("setup"); // control steps, each [path, body]
        QTest::addColumn<int>("chosen");
        const auto step = [](const char* path, Json body) { return Json::array({path, std::move(body)}); };
        const auto slow = [&](int host) {
            return step("/control/fail-next",
                        {{"path", "/api/ping"}, {"host", host}, {"status", 0}, {"delayMs", 1500}});
        };
        QTest::newRow("second answers first") << Json::array({slow(0), slow(2)}) << 1;
        QTest::newRow("first host down") << Json::array({step("/control/host/0/down", Json::object()), slow(2)}) << 1;
        QTest::newRow("first host without envelope, second down") << Json::array(
            {step("/control/host/0/down", {{"mode", "503"}}), step("/control/host/1/down", Json::object())})
                                                                  << 2;
        QTest::newRow("first answers an error code") << Json::array(
            {step("/control/fail-next",
                  {{"path", "/api/ping"}, {"host", 0}, {"status", 200}, {"body", {{"errCode", 1}, {"msg", "维护中"}}}}),
             step("/control/fail-next", {{"path", "/api/ping"}, {"host", 1}, {"status", 0}, {"delayMs", 300}}),
             slow(2)}) << 1;
    }
    void failOver()
    {
        QFETCH(Json, setup);
        QFETCH(int, chosen);
        for (const auto& step : setup) m_backend.control(QString::fromStdString(step[0].get<std::string>()), step[1]);
        test::ToastRecorder toasts;
        auto answers = std::make_shared<PingRecord>(Clock::system());
        QCOMPARE(test::await(checkApiHosts(m_backend.apiBaseUrls(), BuildSettings::defaults().responseKey,
                                           m_backend.transports(Clock::system()), answers),
                             20000),
                 m_backend.api(chosen));
        // The winner's answer is noted for the connectivity probe that follows.
        QVERIFY(answers->answeredWithin(Millis(60000)));
        // The probes carry no identity: only a timestamp and a signature over it and the secret.
        for (const auto& entry : m_backend.log()) {
            if (entry["path"] != "/api/ping") continue;
            // Empty identity headers are not sent at all.
            QCOMPARE(entry["headers"].value("X-App-Key", std::string()), std::string());
            QVERIFY(!entry["headers"].contains("Authorization"));
            QVERIFY(entry["headers"].contains("X-App-Sg"));
        }
        if (QString(QTest::currentDataTag()).contains("error code")) QCOMPARE(toasts.errors(), QStringList{"维护中"});
    }

    // No host answers: the first base URL, and only once the last probe has ended.
    void allHostsDown()
    {
        for (int i = 0; i < 3; ++i) m_backend.hostDown(i);
        test::TestClock clock;
        test::LogCapture log;
        std::optional<QString> out;
        auto run = [](QCoro::Task<QString> t, std::optional<QString>& o) -> QCoro::Task<> {
            o = co_await std::move(t);
        };
        auto answers = std::make_shared<PingRecord>(clock);
        auto running = run(checkApiHosts(m_backend.apiBaseUrls(), BuildSettings::defaults().responseKey,
                                         m_backend.transports(clock), answers),
                           out);
        while (!out) {
            QVERIFY(QTest::qWaitFor([&] { return out.has_value() || clock.nextLive(Millis(3000)); }, 5000));
            // Every probe retries a refused connection three times before giving up.
            QCOMPARE(log.messages("app").filter("request failed").size() == 3, out.has_value());
            if (!out) clock.fireNext(Millis(3000));
        }
        QCOMPARE(*out, m_backend.api(0));
        QCOMPARE(log.messages("app").filter("request started").size(), 12);
        // No answer, nothing noted: the connectivity probe asks for itself.
        QVERIFY(!answers->answeredWithin(Millis(60000)));
    }

    // A check still waiting when its notifier goes (the container disposed) drops its probes
    // connections at once rather than keeping them, and the client holding them, until the
    // time limits end them; nothing is published into the notifier that is gone.
    void aNotifierDisposedMidCheckEndsItsProbes()
    {
        QTcpServer silent; // takes the ping and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> peer;
        QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] { peer = silent.nextPendingConnection(); });
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        auto* notifier = new DomainCheckNotifier({url}, BuildSettings::defaults().responseKey,
                                                 m_backend.transports(Clock::system()));
        QSignalSpy published(notifier, &DomainCheckNotifier::changed);
        notifier->start();
        QVERIFY(QTest::qWaitFor([&] { return peer && peer->bytesAvailable() > 0; }, 5000));
        QVERIFY(peer->readAll().startsWith("GET /api/ping"));

        delete notifier;
        QVERIFY(QTest::qWaitFor([&] { return !peer || peer->state() == QAbstractSocket::UnconnectedState; }, 3000));
        QCOMPARE(published.size(), 0);
    }

    void aWrongSecretFindsNoHost()
    {
        test::ToastRecorder toasts;
        QCOMPARE(check(Clock::system(), QStringLiteral("0000000000000000")), m_backend.api(0));
        QCOMPARE(m_backend.count("/api/ping"), 3);
    }

    void shouldResolve_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("resolve");
        QTest::newRow("redirect") << "https://api.example.test/api/redirect/activity?x=1" << true;
        QTest::newRow("chain") << "https://api.example.test/api/redirect/chain/3" << true;
        QTest::newRow("no slash after redirect") << "https://api.example.test/api/redirect" << false;
        QTest::newRow("redirects") << "https://api.example.test/api/redirects/x" << false;
        QTest::newRow("page") << "https://www.example.test/pages/a" << false;
        QTest::newRow("unparsable") << "http://[::1" << false;
        QTest::newRow("relative") << "/api/redirect/x" << false;
        // Only the service's own API hosts: the same path on any other origin is a site's own.
        QTest::newRow("other host") << "https://pages.example.test/api/redirect/x?to=https://evil.test/" << false;
        QTest::newRow("api host, other port") << "https://api.example.test:8443/api/redirect/x" << false;
        QTest::newRow("api host, default port written") << "https://api.example.test:443/api/redirect/x" << true;
        QTest::newRow("api host over http") << "http://api.example.test/api/redirect/x" << false;
        QTest::newRow("second api host") << "https://API2.example.test/api/redirect/x" << true;
        QTest::newRow("sub-domain of an api host") << "https://x.api.example.test/api/redirect/x" << false;
        QTest::newRow("user info before the host") << "https://api.example.test@evil.test/api/redirect/x" << false;
    }
    void shouldResolve()
    {
        QFETCH(QString, url);
        QFETCH(bool, resolve);
        const QStringList apiHosts{"https://api.example.test", "https://api2.example.test/"};
        QCOMPARE(shouldResolveDesktopRedirect(url, apiHosts), resolve);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved"); // relative to the page host; empty when it fails
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("requests");
        QTest::newRow("five hops") << "/api/redirect/chain/5?from=app"
                                   << "/pages/chain-end?hop=1"
                                   << "" << 6;
        QTest::newRow("six hops") << "/api/redirect/chain/6"
                                  << ""
                                  << "桌面页面重定向次数超过限制" << 6;
        QTest::newRow("no Location") << "/api/redirect/status/302"
                                     << ""
                                     << "桌面页面重定向缺少 Location" << 1;
        QTest::newRow("404") << "/api/redirect/status/404"
                             << ""
                             << "桌面页面返回 HTTP 404" << 1;
        QTest::newRow("page with query") << "/api/redirect/activity?token=abc&x=1"
                                         << "/pages/activity?token=abc&x=1"
                                         << "" << 2;
        QTest::newRow("target page fails") << "/api/redirect/status/503"
                                           << ""
                                           << "桌面页面返回 HTTP 503" << 1;
        QTest::newRow("to javascript:") << "/api/redirect/hop?to=javascript%3Aalert(1)"
                                        << ""
                                        << "Unsupported redirect URL" << 2;
        QTest::newRow("to file:") << "/api/redirect/hop?to=file%3A%2F%2F%2Fetc%2Fpasswd"
                                  << ""
                                  << "Unsupported redirect URL" << 2;
    }
    void redirects()
    {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QFETCH(QString, failure);
        QFETCH(int, requests);
        test::LogCapture log;
        const QString url = m_backend.api(1) + path;
        const auto out =
            test::await(resolveDesktopRedirectUrl(url, false, m_backend.transports(Clock::system())), 20000);
        if (failure.isEmpty()) {
            QVERIFY2(out, out ? "" : qPrintable(out.error().toString()));
            QCOMPARE(*out, m_backend.pages() + resolved);
        } else {
            QVERIFY(!out);
            QCOMPARE(out.error().message, failure);
            // Each of these a server answered: the service's failure, not the network's.
            QVERIFY(out.error().answered);
            QVERIFY(!out.error().uri.hasQuery());
            if (requests == 6) QCOMPARE(out.error().uri, QUrl(m_backend.api(1) + "/api/redirect/chain/6"));
            QCOMPARE(log.messages("app").filter("[DesktopRedirect] transport=direct failed").size(), 1);
        }
        const QStringList lines = log.messages("app").filter("[DesktopRedirect]");
        QCOMPARE(lines.filter(" request=").size(), requests);
        QCOMPARE(lines.filter("response=").size(), requests);
        QCOMPARE(lines.first(),
                 "[DesktopRedirect] transport=direct hop=0 request="
                     + QUrl(url).adjusted(QUrl::RemoveQuery).toString());
        for (const QString& line : lines) QVERIFY2(!line.contains('?'), qPrintable(line));
    }

    void aFirstAnswerOf200IsTheAddressItself()
    {
        const QString url = m_backend.api(0) + "/api/redirect/chain/0?a=1&b=2";
        QCOMPARE(test::await(resolveDesktopRedirectUrl(url, false, m_backend.transports(Clock::system()))).value(),
                 url);
    }

    void unusableAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("ftp") << "ftp://127.0.0.1/api/redirect/x"
                             << "Unsupported redirect URL";
        QTest::newRow("no host") << "/api/redirect/x"
                                 << "Unsupported redirect URL";
        QTest::newRow("refused") << "https://127.0.0.1:1/api/redirect/x"
                                 << "Request failed: SocketException";
        QTest::newRow("unparsable") << "https://[::1/api/redirect/x"
                                    << "Request failed: FormatException";
    }
    void unusableAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        const auto out = test::await(resolveDesktopRedirectUrl(url, false, m_backend.transports(Clock::system())));
        QVERIFY(!out);
        QCOMPARE(out.error().message, message);
        QVERIFY2(!out.error().answered, "no server answered");
    }

    void slowAnswersTimeOutAfterTenSeconds()
    {
        m_backend.failNext({{"path", "/api/redirect/x"}, {"status", 0}, {"delayMs", 60000}});
        test::TestClock clock;
        std::optional<std::expected<QString, DesktopRedirectException>> out;
        auto run = [](auto task, auto& o) -> QCoro::Task<> { o = co_await std::move(task); };
        auto running = run(
            resolveDesktopRedirectUrl(m_backend.api(0) + "/api/redirect/x", false, m_backend.transports(clock)), out);
        QVERIFY(m_backend.waitForCount("/api/redirect/x", 1));
        clock.advance(Millis(9999));
        QTest::qWait(50);
        QVERIFY(!out);
        clock.advance(Millis(1));
        QVERIFY(QTest::qWaitFor([&] { return out.has_value(); }, 3000));
        QCOMPARE(out->error().message, QStringLiteral("Request failed: TimeoutException"));
    }

    // With the VPN up, redirects are followed through the engine's local proxy.
    void throughTheLocalProxy()
    {
        test::ConnectProxy proxy;
        test::LogCapture log;
        const auto out = test::await(resolveDesktopRedirectUrl(m_backend.api(0) + "/api/redirect/chain/2", true,
                                                               m_backend.transports(Clock::system(), proxy.port())));
        QVERIFY(out);
        // Both hosts were reached through the proxy (a tunnel may carry several hops).
        QVERIFY(proxy.targets().contains(QStringLiteral("127.0.0.1:%1").arg(QUrl(m_backend.api(0)).port())));
        QVERIFY(proxy.targets().contains(QStringLiteral("127.0.0.1:%1").arg(m_backend.pagesPort())));
        QCOMPARE(log.messages("app").filter("transport=local-core hop=").size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDomainCheck)
#include "tst_domain_check.moc"
