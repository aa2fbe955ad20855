// The WHOIS service and the network-information service against the stand-in's tools host and
// loopback listeners, on the real clock (a few seconds in all).
#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include "app/feature/network_tools/data/network_info_service.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/data/whois_service.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::tools;

namespace {

class NoInterfaces final : public NetworkInterfaceSource {
public:
    std::vector<SystemInterface> interfaces() const override { return {}; }
};

} // namespace

class TestLookupServices : public QObject {
    Q_OBJECT
private:
    test::BackendFixture m_backend;
    std::shared_ptr<api::DesktopTransportFactory> m_transports;

    ToolHttpClientFactory clients() const
    {
        auto transports = m_transports;
        return [transports] { return std::make_unique<ToolHttpClient>(transports->tls(), transports->clock()); };
    }
    QUrl endpoint(const char* name) const { return toolEndpointUrl(m_backend.settings(), name); }
    std::unique_ptr<WhoisService> whois(std::shared_ptr<PreferenceStore> store, const QString& key)
    {
        auto service = std::make_unique<WhoisService>(
            store, clients(), WhoisEndpoints{endpoint(kWhoisApiEndpoint), endpoint(kIpGeolocationEndpoint), key},
            Clock::system());
        service->init();
        return service;
    }
    std::vector<PublicIpProvider> providers() const
    {
        return publicIpProvidersOf(endpoint(kIpGeolocationEndpoint), endpoint(kPublicIpTextEndpoint),
                                   endpoint(kPublicIpPageEndpoint), endpoint(kPublicIpJsonEndpoint),
                                   endpoint(kPublicIpInfoEndpoint));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_transports = m_backend.transports(Clock::system());
    }

    void domainLookups_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("rightKey");
        QTest::addColumn<QString>("error"); // start of the error; empty: success
        QTest::addColumn<QString>("registrar");
        QTest::newRow("registration") << "example.test" << true << QString() << "Example Registrar, Inc.";
        QTest::newRow("empty answer") << "empty.test" << true << QString() << QString();
        QTest::newRow("unknown domain") << "nowhere.test" << true << "HTTP 404" << QString();
        QTest::newRow("wrong key") << "example.test" << false << "HTTP 401" << QString();
        // Redirected from https to the plain listener: not followed (nor the key sent there).
        QTest::newRow("downgrade refused") << "redirect.test" << true << "已拒绝从 https 重定向" << QString();
        QTest::newRow("answer past the cap") << "huge.test" << true << "响应正文超过" << QString();
    }
    void domainLookups()
    {
        QFETCH(QString, domain);
        QFETCH(bool, rightKey);
        QFETCH(QString, error);
        QFETCH(QString, registrar);
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto service = whois(store, rightKey ? m_backend.whoisApiKey() : QStringLiteral("nope"));
        const WhoisResult r = test::await(service->queryDomain(domain), 20000);
        QCOMPARE(r.domain, domain);
        QCOMPARE(r.error.value_or(QString()).left(error.size()), error);
        QCOMPARE(r.error.has_value(), !error.isEmpty());
        QCOMPARE(r.registrar.value_or(QString()), registrar);
        QCOMPARE(r.rawData.has_value(), error.isEmpty());
        QCOMPARE(service->getDomainHistory().size(), std::size_t(1));
        QVERIFY(service->getIpHistory().empty());
        QVERIFY(store->get(QStringLiteral("whois_domain_history")));
    }

    void ipLookups_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error"); // empty: success; "*" any text but "Query failed"
        QTest::newRow("located") << "203.0.113.45" << QString();
        QTest::newRow("service's failure") << "10.0.0.1"
                                           << "Query failed: private range";
        QTest::newRow("HTTP 500") << "500.0.0.1"
                                  << "Query failed: HTTP 500";
        QTest::newRow("coordinate not a number") << "192.0.2.99"
                                                 << "查询服务的应答格式有误";
        // Sent on to an internal host (which would answer with a location): not followed.
        QTest::newRow("redirect to an internal host") << "192.0.2.77"
                                                      << "已拒绝重定向到内网地址: localhost";
    }
    void ipLookups()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        auto service = whois(std::make_shared<MemoryPreferenceStore>(), m_backend.whoisApiKey());
        const IpInfo i = test::await(service->queryIp(address), 20000);
        QCOMPARE(i.ip, address);
        if (error.isEmpty()) {
            QVERIFY2(!i.error, qPrintable(i.error.value_or(QString())));
            QCOMPARE(i.country.value_or(QString()), QStringLiteral("Japan"));
            QCOMPARE(i.asn.value_or(QString()), QStringLiteral("AS64500 Example Transit"));
            QCOMPARE(i.latitude.value_or(0), 35.6938);
        } else if (error != u"Query failed") {
            QVERIFY2(i.error && i.error->startsWith(error), qPrintable(i.error.value_or(QString())));
            QVERIFY(!i.country);
        } else {
            QCOMPARE(i.error.value_or(QString()), error);
            QVERIFY(!i.country);
        }
        QCOMPARE(service->getIpHistory().size(), std::size_t(1));
    }

    // The network page's own lookup of its address stays out of the WHOIS history.
    void pageLookupKeepsOutOfHistory()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto service = whois(store, m_backend.whoisApiKey());
        const IpInfo i = test::await(service->lookUpIp(QStringLiteral("203.0.113.45")), 20000);
        QVERIFY(!i.error);
        QVERIFY(service->getIpHistory().empty());
        QVERIFY(!store->get(QStringLiteral("whois_ip_history")));
    }

    // A provider redirected down to plain http, or into an internal host, gives no address:
    // the next one is asked.
    void publicAddressRedirects()
    {
        const QString internal =
            m_backend.toolsPlain().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"))
            + QStringLiteral("/public-ip/page");
        const auto via = [&](const QString& base, const QString& to) {
            return QUrl(base + QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to)));
        };
        for (const QUrl& redirected :
             {via(m_backend.tools(), m_backend.toolsPlain() + QStringLiteral("/public-ip/page")),
              via(m_backend.toolsPlain(), internal)}) {
            NetworkInfoService only(clients(), {{redirected, PublicIpAnswer::text}}, std::make_shared<NoInterfaces>(),
                                    Clock::system());
            QVERIFY2(!test::await(only.getPublicIp(), 20000), qPrintable(redirected.toString()));
        }
    }

    // The providers in turn: one that does not answer with an address gives way to the next.
    void publicAddress()
    {
        NetworkInfoService all(clients(), providers(), std::make_shared<NoInterfaces>(), Clock::system());
        QCOMPARE(test::await(all.getPublicIp(), 20000).value_or(QString()), QStringLiteral("203.0.113.45"));
        for (int skip = 1; skip <= 4; ++skip) {
            std::vector<PublicIpProvider> rest = providers();
            // The earlier ones point at a path that answers 404.
            for (int i = 0; i < skip; ++i)
                rest[std::size_t(i)].url = QUrl(m_backend.tools() + QStringLiteral("/missing"));
            NetworkInfoService service(clients(), rest, std::make_shared<NoInterfaces>(), Clock::system());
            QCOMPARE(test::await(service.getPublicIp(), 20000).value_or(QString()), QStringLiteral("203.0.113.45"));
        }
        std::vector<PublicIpProvider> none(
            5, PublicIpProvider{QUrl(m_backend.tools() + QStringLiteral("/missing")), PublicIpAnswer::text});
        NetworkInfoService nothing(clients(), none, std::make_shared<NoInterfaces>(), Clock::system());
        const DeviceNetworkInfo info = test::await(nothing.getNetworkInfo(), 20000);
        QVERIFY(!info.publicIp);
        QVERIFY(info.interfaces.empty() && !info.localIp);
    }

    // Open, refused, and a name that does not resolve.
    void connections()
    {
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost, 0));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 refused = closed.serverPort();
        closed.close();
        NetworkInfoService service(clients(), {}, std::make_shared<NoInterfaces>(), Clock::system());
        const auto ok = test::await(service.testConnection(QStringLiteral("127.0.0.1"), open.serverPort()), 10000);
        QVERIFY(ok.has_value());
        QVERIFY(*ok >= 0 && *ok < 5000);
        // A refusal is said as such, and comes at once: no "超时".
        QElapsedTimer timer;
        timer.start();
        const auto refusal = test::await(service.testConnection(QStringLiteral("127.0.0.1"), refused), 10000);
        QVERIFY(!refusal);
        QCOMPARE(refusal.error(), QStringLiteral("拒绝连接"));
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!test::await(service.testConnection(QStringLiteral("no-such-host.invalid"), 443), 10000));
        const auto badPort = test::await(service.testConnection(QStringLiteral("127.0.0.1"), 70000), 10000);
        QVERIFY(!badPort);
        QCOMPARE(badPort.error(), QStringLiteral("无法连接"));
    }
};

QTEST_GUILESS_MAIN(TestLookupServices)
#include "tst_lookup_services.moc"
