// The engine package's own HTTP client against small loopback servers: its user agent, the
// retry rule on a fake clock, the time limits, the local proxy with its direct fall-back, and
// the provider that follows the engine option `mixed-port`.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "engine/http/dio_http_client.h"
#include "engine/options/config_options.h"
#include "engine/profile/profile_repository.h"
#include "engine/proxy/proxy_repository.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::engine;
using Kind = HttpClientFailure::Kind;

namespace {

/// Answers each request with what `answer` makes of its head and number (nothing: it reads
/// the request and never answers), then closes. Notes each request's head and when it came.
class LoopbackServer : public QTcpServer {
public:
    using Answer = std::function<QByteArray(const QByteArray& head, qsizetype index)>;

    explicit LoopbackServer(Answer answer, const Clock* clock = nullptr) : m_answer(std::move(answer)), m_clock(clock)
    {
        // Any address: the client may reach "localhost" over IPv6 first.
        listen(QHostAddress::Any, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                    *head += s->readAll();
                    if (!head->contains("\r\n\r\n")) return;
                    heads << *head;
                    arrivals << (m_clock ? m_clock->monotonicMs() : 0);
                    const QByteArray reply = m_answer(*head, heads.size() - 1);
                    if (reply.isEmpty()) return;
                    s->write(reply);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = "/check") const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

    QList<QByteArray> heads;
    QList<qint64> arrivals;

private:
    Answer m_answer;
    const Clock* m_clock;
};

QByteArray answer(int status, const QByteArray& headers, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + headers
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

/// Answers each request with the next status of its script ("silent" past the script's end).
class ScriptedServer : public LoopbackServer {
public:
    ScriptedServer(QList<int> script, QByteArray body, const Clock* clock = nullptr)
        : LoopbackServer(
            [script, body](const QByteArray&, qsizetype index) {
                return index < script.size() ? answer(script[index], {}, body) : QByteArray();
            },
            clock)
    { }
};

/// "/hop/<n>" redirects to "/hop/<n - 1>"; "/hop/0" answers "end".
class RedirectServer : public LoopbackServer {
public:
    RedirectServer()
        : LoopbackServer([](const QByteArray& head, qsizetype) {
              const int n = pathOf(head).mid(5).toInt();
              return n > 0 ? answer(302, "Location: /hop/" + QByteArray::number(n - 1) + "\r\n", {})
                           : answer(200, {}, "end");
          })
    { }
    static QByteArray pathOf(const QByteArray& head) { return head.split(' ').value(1); }
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray userAgentOf(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("user-agent:")) return line.mid(11).trimmed();
    return {};
}

/// A request left running while the test moves the fake clock.
struct Running {
    std::optional<HttpClientResult> result;
    QCoro::Task<> task;
    Running(std::shared_ptr<DioHttpClient> client, QUrl url)
    {
        task = [](std::shared_ptr<DioHttpClient> c, QUrl u, Running* self) -> QCoro::Task<> {
            self->result = co_await c->request("GET", u);
        }(std::move(client), std::move(url), this);
    }
};

/// Moves the clock on a second at a time until `done`, letting the client take in each answer
/// (and start its wait) before the clock moves again.
template <class Done>
void runClock(FakeClock& clock, const LoopbackServer& server, Done done, int maxSeconds = 30)
{
    qsizetype seen = 0;
    for (int s = 0; s < maxSeconds && !done(); ++s) {
        (void)QTest::qWaitFor([&] { return done() || server.heads.size() > seen; }, 500);
        if (server.heads.size() > seen) {
            seen = server.heads.size();
            QTest::qWait(300);
        }
        if (!done()) clock.advance(Millis(1000));
    }
}

} // namespace

class TestEngineHttp : public QObject {
    Q_OBJECT
private slots:
    void retriesFollowTheApiClientsRule_data()
    {
        QTest::addColumn<QList<int>>("script");
        QTest::addColumn<QList<qint64>>("arrivals");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("retryable, then an answer")
            << QList<int>{503, 429, 200} << QList<qint64>{0, 1000, 3000} << 200 << true;
        QTest::newRow("retryable every time")
            << QList<int>{502, 502, 502, 502} << QList<qint64>{0, 1000, 3000, 6000} << 502 << false;
        QTest::newRow("not retryable") << QList<int>{404} << QList<qint64>{0} << 404 << false;
    }
    void retriesFollowTheApiClientsRule()
    {
        QFETCH(QList<int>, script);
        QFETCH(QList<qint64>, arrivals);
        QFETCH(int, status);
        QFETCH(bool, ok);
        FakeClock clock;
        ScriptedServer server(script, "done", &clock);
        auto client =
            std::make_shared<DioHttpClient>("CorlixNext/1.0.2 (windows) like ClashMeta v2ray sing-box", clock);
        Running running(client, server.url());
        runClock(clock, server, [&] { return running.result.has_value(); });
        QVERIFY(running.result);
        QCOMPARE(server.arrivals, arrivals);
        for (const QByteArray& head : server.heads)
            QCOMPARE(userAgentOf(head), QByteArray("CorlixNext/1.0.2 (windows) like ClashMeta v2ray sing-box"));
        QCOMPARE(running.result->has_value(), ok);
        if (ok) {
            QCOMPARE((*running.result)->status, status);
            QCOMPARE((*running.result)->body, QByteArray("done"));
        } else {
            QCOMPARE(running.result->error().kind, Kind::badResponse);
            QCOMPARE(running.result->error().status, std::optional(status));
        }
    }

    void aServerThatNeverAnswersTimesOutEachAttempt()
    {
        FakeClock clock;
        ScriptedServer server({}, {}, &clock);
        auto client = std::make_shared<DioHttpClient>("agent", clock);
        Running running(client, server.url());
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return server.heads.size() == attempt; }, 5000));
            QTest::qWait(300); // the client learns that its request went out
            clock.advance(*DioHttpClient::kLimits.receive - Millis(1));
            QTest::qWait(20);
            QVERIFY2(!running.result && server.heads.size() == attempt, "gave up before the limit");
            clock.advance(Millis(1));
            QTest::qWait(20);
            if (attempt < 4) clock.advance(Millis(1000 * attempt));
        }
        QVERIFY(QTest::qWaitFor([&] { return running.result.has_value(); }, 5000));
        QCOMPARE(running.result->error().kind, Kind::receiveTimeout);
        QCOMPARE(server.heads.size(), 4);
    }

    // Redirects are followed up to the limit every client of the program shares; past it the
    // request fails with the redirect it did not follow, never reaching the end.
    void redirectsAreFollowedUpToTheSharedLimit()
    {
        QCOMPARE(DioHttpClient::kLimits.maxRedirects, 5);
        RedirectServer server;
        auto client = std::make_shared<DioHttpClient>("agent", Clock::system());
        const auto followed = test::await(client->request("GET", server.url("/hop/5")));
        QVERIFY(followed);
        QCOMPARE(followed->body, QByteArray("end"));
        QCOMPARE(server.heads.size(), 6);
        QCOMPARE(RedirectServer::pathOf(server.heads.last()), QByteArray("/hop/0"));

        server.heads.clear();
        const auto refused = test::await(client->request("GET", server.url("/hop/6")));
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, Kind::badResponse);
        QCOMPARE(refused.error().status, std::optional(302));
        QCOMPARE(server.heads.size(), 6); // the first address and five redirects
        QCOMPARE(RedirectServer::pathOf(server.heads.last()), QByteArray("/hop/1"));
    }

    // A redirect keeps the method and the body: one that would turn a POST into a GET is
    // refused, and nothing goes out again. Only the user agent travels with these requests,
    // so another origin (a second listener here) may be reached.
    void redirectsKeepTheMethod_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("arrived"); // the request line's method there; empty: none
        QTest::newRow("GET 302 to another port") << QByteArray("GET") << 302 << QByteArray("GET");
        QTest::newRow("POST 307 to another port") << QByteArray("POST") << 307 << QByteArray("POST");
        QTest::newRow("POST 308 to another port") << QByteArray("POST") << 308 << QByteArray("POST");
        QTest::newRow("POST 302") << QByteArray("POST") << 302 << QByteArray();
        QTest::newRow("POST 303") << QByteArray("POST") << 303 << QByteArray();
    }
    void redirectsKeepTheMethod()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, arrived);
        LoopbackServer target(
            [](const QByteArray& head, qsizetype) { return answer(200, {}, head.split(' ').value(0)); });
        LoopbackServer first([&](const QByteArray&, qsizetype) {
            return answer(status, "Location: " + target.url("/end").toEncoded() + "\r\n", {});
        });
        auto client = std::make_shared<DioHttpClient>("agent", Clock::system());
        const auto result = test::await(client->request(method, first.url(), QByteArray("body")));
        QCOMPARE(first.heads.size(), 1);
        if (arrived.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(result.error().kind, Kind::badResponse);
            QCOMPARE(result.error().status, std::optional(status));
            QVERIFY(target.heads.isEmpty());
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->body, arrived);
        QCOMPARE(target.heads.size(), 1);
        if (method == "POST") QVERIFY2(target.heads[0].contains("Content-Length: 4"), target.heads[0].constData());
    }

    void theLocalProxyFirstAndDirectWhenItCannotBeUsed()
    {
        ScriptedServer origin({200, 200}, "origin");
        ScriptedServer proxy({200}, "proxy");
        auto client = std::make_shared<DioHttpClient>("agent", Clock::system());
        test::LogCapture logs;

        client->setProxyPort(proxy.serverPort());
        QVERIFY(logs.messages("DioHttpClient")
                    .contains(QStringLiteral("setting proxy port: [%1]").arg(proxy.serverPort())));
        const auto viaProxy = test::await(client->request("GET", origin.url("/through")));
        QVERIFY(viaProxy);
        QCOMPARE(viaProxy->body, QByteArray("proxy"));
        QVERIFY2(proxy.heads.value(0).startsWith("GET " + origin.url("/through").toEncoded() + " HTTP/1.1"),
                 proxy.heads.value(0));
        QCOMPARE(userAgentOf(proxy.heads.value(0)), QByteArray("agent"));
        QVERIFY(origin.heads.isEmpty());

        // Nothing listens at the proxy's port: the request goes direct.
        client->setProxyPort(closedPort());
        const auto direct = test::await(client->request("GET", origin.url("/direct")));
        QVERIFY(direct);
        QCOMPARE(direct->body, QByteArray("origin"));
        QVERIFY(origin.heads.value(0).startsWith("GET /direct HTTP/1.1"));
    }

    void theProviderFollowsTheMixedPort()
    {
        QTemporaryDir dir;
        FakeClock clock;
        auto overrides = test::engineStartOverrides(dir.path(), std::make_shared<MemoryPreferenceStore>());
        overrides.push_back(clockProvider.overrideWithValue(&clock));
        {
            // Without application information there is no client, and the proxy repository,
            // which sends nothing through it, is made all the same.
            di::Container bare({test::engineFoldersAt(dir.path()), clockProvider.overrideWithValue(&clock)});
            QVERIFY_THROWS_EXCEPTION(di::ProviderError, bare.read(httpClientProvider));
            QVERIFY(bare.read(proxyRepositoryProvider));
        }
        di::Container c(std::move(overrides));
        test::loadEngineStart(c);
        const AppInfoEntity info = *c.read(appInfoProvider).valueOrNull();

        test::LogCapture logs;
        // The profile repository makes the client at start-up.
        test::await(c.future(profileRepositoryProvider));
        QVERIFY(c.exists(httpClientProvider));
        const auto client = c.read(httpClientProvider);
        QCOMPARE(client->userAgent(), info.userAgent());
        QCOMPARE(client->proxyPort(), std::optional<quint16>(12334));

        test::await(c.notifier(ConfigOptions::mixedPort)->update(13334));
        QCOMPARE(c.read(httpClientProvider), client); // followed, not rebuilt
        QCOMPARE(client->proxyPort(), std::optional<quint16>(13334));
        QCOMPARE(logs.messages("DioHttpClient"),
                 (QStringList{"setting proxy port: [12334]", "setting proxy port: [13334]"}));
    }
};

QTEST_GUILESS_MAIN(TestEngineHttp)
#include "tst_engine_http.moc"
