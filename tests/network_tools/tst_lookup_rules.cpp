// The WHOIS tool's and the network-information tool's rules: the two lookups' answers, the
// WHOIS dates, the records' JSON, the histories kept apart, the public-address providers'
// answers, the interfaces' kinds, and what a gathering makes of the page.
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

#include "app/feature/network_tools/data/network_info_service.h"
#include "app/feature/network_tools/data/whois_service.h"
#include "app/feature/network_tools/notifier/network_info_controller.h"
#include "app/feature/network_tools/notifier/dns_test_controller.h"
#include "app/feature/network_tools/notifier/whois_controller.h"

using namespace tavrel;
using namespace tavrel::tools;

namespace {

std::string_view view(const QByteArray& b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

IpInfo ipRecord(const QString& ip)
{
    IpInfo i;
    i.ip = ip;
    i.country = QStringLiteral("Japan");
    i.latitude = 35.6938;
    i.longitude = 139.7536;
    i.queryTime = 42;
    i.timestamp = WallTime(std::chrono::milliseconds(1'765'000'000'123));
    return i;
}

WhoisResult whoisRecord(const QString& domain)
{
    WhoisResult r;
    r.domain = domain;
    r.registrar = QStringLiteral("Example Registrar");
    r.nameServers = std::vector<QString>{QStringLiteral("ns1.example.test"), QStringLiteral("ns2.example.test")};
    r.queryTime = 7;
    r.timestamp = WallTime(std::chrono::milliseconds(1'765'000'000'000)) + std::chrono::microseconds(250);
    return r;
}

} // namespace

class TestLookupRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The WHOIS dates are local time: a zone of UTC+8 without summer time.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void ipAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("asn");
        QTest::addColumn<bool>("coordinates");
        QTest::newRow("success") << QByteArray(
            R"({"status":"success","country":"Japan","countryCode":"JP","as":"AS64500 X","lat":35.5,"lon":139})")
                                 << QString() << "Japan"
                                 << "AS64500 X" << true;
        QTest::newRow("null coordinates") << QByteArray(R"({"status":"success","lat":null,"message":5})") << QString()
                                          << QString() << QString() << false;
        QTest::newRow("fail") << QByteArray(R"({"status":"fail","message":"private range"})")
                              << "Query failed: private range" << QString() << QString() << false;
        QTest::newRow("fail, message of another kind") << QByteArray(R"({"status":"fail","message":{"a":1}})")
                                                       << "Query failed" << QString() << QString() << false;
        QTest::newRow("no status") << QByteArray(R"({"country":"Japan"})") << "Query failed" << QString() << QString()
                                   << false;
        QTest::newRow("not json") << QByteArray("<html>") << "*" << QString() << QString() << false;
        QTest::newRow("array") << QByteArray("[1]") << "*" << QString() << QString() << false;
        QTest::newRow("text key holds a number")
            << QByteArray(R"({"status":"success","city":5})") << "*" << QString() << QString() << false;
        QTest::newRow("coordinate is text")
            << QByteArray(R"({"status":"success","lat":"north"})") << "*" << QString() << QString() << false;
    }
    void ipAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const auto read = readIpLookupAnswer(view(body));
        if (error.isEmpty()) {
            QVERIFY2(read.has_value(), qPrintable(read.error()));
            QFETCH(QString, country);
            QFETCH(QString, asn);
            QFETCH(bool, coordinates);
            QCOMPARE(read->country.value_or(QString()), country);
            QCOMPARE(read->asn.value_or(QString()), asn);
            QCOMPARE(read->latitude.has_value(), coordinates);
            QVERIFY(!read->error);
        } else {
            QVERIFY(!read.has_value());
            if (error != u"*") QCOMPARE(read.error(), error);
            else QVERIFY(!read.error().startsWith(u"Query failed") && !read.error().isEmpty());
        }
    }

    void whoisAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected"); // "<absent>", or "!" for a failed read
        QTest::newRow("empty object") << QByteArray("{}") << "registrar"
                                      << "<absent>";
        QTest::newRow("registrant falls back")
            << QByteArray(R"({"registrant_name":null,"registrant":"Holder"})") << "registrant"
            << "Holder";
        QTest::newRow("registrant_name first")
            << QByteArray(R"({"registrant_name":"Name","registrant":"Holder"})") << "registrant"
            << "Name";
        QTest::newRow("epoch 0 at UTC+8") << QByteArray(R"({"creation_date":0})") << "creationDate"
                                          << "1970-01-01T08:00:00.000";
        QTest::newRow("date text unchanged") << QByteArray(R"({"expiration_date":"2020-01-01"})") << "expirationDate"
                                             << "2020-01-01";
        QTest::newRow("date real is its text") << QByteArray(R"({"updated_date":1.5})") << "updatedDate"
                                               << "1.5";
        QTest::newRow("date list is its text") << QByteArray(R"({"updated_date":["a",1]})") << "updatedDate"
                                               << R"(["a",1])";
        QTest::newRow("year past four digits") << QByteArray(R"({"creation_date":320000000000})") << "creationDate"
                                               << "+012110-05-26T00:53:20.000";
        QTest::newRow("date beyond range") << QByteArray(R"({"creation_date":8640000000000001})") << "creationDate"
                                           << "!";
        QTest::newRow("status list") << QByteArray(R"({"status":["ok","clientHold"]})") << "status"
                                     << "ok, clientHold";
        QTest::newRow("status text") << QByteArray(R"({"status":"ok"})") << "status"
                                     << "ok";
        QTest::newRow("status number") << QByteArray(R"({"status":3})") << "status"
                                       << "3";
        QTest::newRow("name servers list") << QByteArray(R"({"name_servers":["a.test","b.test"]})") << "nameServers"
                                           << "a.test,b.test";
        QTest::newRow("name servers text") << QByteArray(R"({"name_servers":"a.test"})") << "nameServers"
                                           << "<absent>";
        QTest::newRow("name server number") << QByteArray(R"({"name_servers":["a.test",1]})") << "nameServers"
                                            << "!";
        QTest::newRow("registrar number") << QByteArray(R"({"registrar":1})") << "registrar"
                                          << "!";
        QTest::newRow("not json") << QByteArray("nope") << "registrar"
                                  << "!";
    }
    void whoisAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const auto read = readWhoisAnswer(view(body));
        if (expected == u"!") {
            QVERIFY(!read.has_value());
            QVERIFY(!read.error().isEmpty());
            return;
        }
        QVERIFY2(read.has_value(), qPrintable(read.error()));
        QCOMPARE(read->rawData.value_or(QString()), QString::fromUtf8(body));
        std::optional<QString> value;
        if (field == u"registrar") value = read->registrar;
        if (field == u"registrant") value = read->registrant;
        if (field == u"creationDate") value = read->creationDate;
        if (field == u"expirationDate") value = read->expirationDate;
        if (field == u"updatedDate") value = read->updatedDate;
        if (field == u"status") value = read->status;
        if (field == u"nameServers" && read->nameServers)
            value = QStringList(read->nameServers->begin(), read->nameServers->end()).join(QLatin1Char(','));
        QCOMPARE(value.value_or(QStringLiteral("<absent>")), expected);
    }

    // An answer that names nothing about the domain (`{}`, or only empty values) is not shown as
    // found: the page says there is no registration data. One name server is something.
    void whoisEmptyAnswerIsNoResult_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty object") << QByteArray("{}") << kWhoisNoDataText;
        QTest::newRow("empty values") << QByteArray(R"({"registrar":"","name_servers":[]})") << kWhoisNoDataText;
        QTest::newRow("a name server") << QByteArray(R"({"name_servers":["ns1.example.com"]})") << "";
        QTest::newRow("a registrar") << QByteArray(R"({"registrar":"R"})") << "";
    }
    void whoisEmptyAnswerIsNoResult()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, problem);
        const auto read = readWhoisAnswer(view(body));
        QVERIFY2(read.has_value(), qPrintable(read.error()));
        QCOMPARE(whoisDomainProblem(*read).value_or(QString()), problem);
    }

    // A large answer keeps a bounded `rawData`: twenty of them live in the preferences file.
    void rawDataIsCapped()
    {
        const QByteArray body = "{\"registrar\":\"" + QByteArray(100 * 1024, 'x') + "\"}";
        const auto read = readWhoisAnswer(view(body));
        QVERIFY(read.has_value());
        QVERIFY(read->rawData->size() < kWhoisRawDataChars + 64);
        QVERIFY(read->rawData->startsWith(QStringLiteral("{\"registrar\":\"xxx")));
    }

    // Every key written, absent ones as null; read back equal.
    void recordsRoundTrip()
    {
        IpInfo ip = ipRecord(QStringLiteral("203.0.113.45"));
        WhoisResult whois = whoisRecord(QStringLiteral("example.test"));
        WhoisResult failed;
        failed.domain = QStringLiteral("x.test");
        failed.error = QStringLiteral("HTTP 401");
        failed.timestamp = whois.timestamp;
        const json::Json j = whois.toJson();
        QCOMPARE(int(j.size()), 12);
        QVERIFY(j["registrant"].is_null());
        QCOMPARE(j["timestamp"].get<std::string>().size(), std::size_t(26)); // microseconds shown
        QCOMPARE(int(ip.toJson().size()), 14);
        QCOMPARE(IpInfo::fromJson(json::Reader(ip.toJson())), ip);
        QCOMPARE(WhoisResult::fromJson(json::Reader(j)), whois);
        QCOMPARE(WhoisResult::fromJson(json::Reader(failed.toJson())), failed);
        json::Json noTime = ip.toJson();
        noTime.erase("timestamp");
        QVERIFY_THROWS_EXCEPTION(json::JsonError, IpInfo::fromJson(json::Reader(noTime)));
    }

    // One unreadable history is kept aside and starts empty; the other keeps its records.
    void oneBadHistoryKeepsTheOther()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set(QStringLiteral("whois_domain_history"), QStringLiteral("{not an array"));
        store->set(
            QStringLiteral("whois_ip_history"),
            QString::fromStdString(encodeToolHistory(std::vector<IpInfo>{ipRecord(QStringLiteral("192.0.2.1"))})));
        FakeClock clock;
        WhoisService service(store, {}, {}, clock);
        service.init();
        service.init();
        QVERIFY(service.getDomainHistory().empty());
        QCOMPARE(int(service.getIpHistory().size()), 1);
        QCOMPARE(store->get(QStringLiteral("whois_domain_history.corrupt"))->toString(),
                 QStringLiteral("{not an array"));
        service.clearHistory();
        QVERIFY(service.getIpHistory().empty());
        QVERIFY(!store->get(QStringLiteral("whois_ip_history")));
    }

    // What goes out: the address as one path segment with the fields; the domain as one query
    // value with the key in its header.
    void requests()
    {
        FakeClock clock;
        WhoisService service(std::make_shared<MemoryPreferenceStore>(), {},
                             {QUrl(QStringLiteral("https://whois.test/v1/whois")),
                              QUrl(QStringLiteral("http://geo.test/json")), QStringLiteral("abcd")},
                             clock);
        const ToolHttpRequest ip = service.ipRequest(QStringLiteral("1.2.3.4/x?y"));
        QCOMPARE(
            ip.url.toString(QUrl::FullyEncoded),
            QStringLiteral(
                "http://geo.test/json/"
                "1.2.3.4%2Fx%3Fy?fields=status,message,country,countryCode,region,city,isp,org,as,lat,lon,timezone"));
        QVERIFY(ip.headers.isEmpty());
        QCOMPARE(ip.limits.total, kIpLookupTimeout);
        const ToolHttpRequest domain = service.domainRequest(QStringLiteral("a&b=c.test"));
        QCOMPARE(domain.url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://whois.test/v1/whois?domain=a%26b%3Dc.test"));
        QCOMPARE(domain.headers.size(), 1);
        QCOMPARE(domain.headers[0].first, QByteArray("X-Api-Key"));
        QCOMPARE(domain.headers[0].second, QByteArray("abcd"));
        QCOMPARE(domain.limits.total, kWhoisLookupTimeout);
    }

    void resultRows()
    {
        IpInfo bare;
        bare.ip = QStringLiteral("192.0.2.1");
        bare.latitude = 1.0;
        const QVariantList bareRows = ipInfoRows(bare);
        QCOMPARE(bareRows.size(), 1); // "国家" always; "坐标" needs both coordinates
        QCOMPARE(bareRows[0].toMap()[QStringLiteral("value")].toString(), QStringLiteral("- (-)"));
        const QVariantList full = ipInfoRows(ipRecord(QStringLiteral("203.0.113.45")));
        QCOMPARE(full.last().toMap()[QStringLiteral("value")].toString(), QStringLiteral("35.6938, 139.7536"));
        WhoisResult w = whoisRecord(QStringLiteral("example.test"));
        w.status = QString(); // empty: left out
        const QVariantList rows = whoisInfoRows(w);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toMap()[QStringLiteral("label")].toString(), QStringLiteral("注册商"));
        IpInfo placeless;
        placeless.city = QStringLiteral("Chiyoda");
        QCOMPARE(ipHistoryPlace(placeless), QStringLiteral("Chiyoda"));
    }

    // What a refusal's body says, kept on one short line; a body that says nothing readable
    // gives nothing.
    void serviceReason_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason"); // empty: none
        QTest::newRow("error") << QByteArray(R"({"error":"domain not found"})") << "domain not found";
        QTest::newRow("message") << QByteArray(R"({"message":"Invalid API Key."})") << "Invalid API Key.";
        QTest::newRow("JSON text") << QByteArray(R"("quota exceeded")") << "quota exceeded";
        QTest::newRow("plain text, two lines") << QByteArray("internal\r\n  error\n") << "internal error";
        QTest::newRow("error of another kind") << QByteArray(R"({"error":{"code":1}})") << "";
        QTest::newRow("a page of markup") << QByteArray("<html><body>Not Found</body></html>") << "";
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe\xfd") << "";
        QTest::newRow("blank") << QByteArray("  \n") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("controls") << QByteArray("{\"error\":\"a\\u0000b\\u001bc\"}") << "a b c";
    }
    void serviceReason()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        const auto found = serviceReasonOf(view(body));
        QCOMPARE(found.value_or(QString()), reason);
        QCOMPARE(found.has_value(), !reason.isEmpty());
        const QByteArray longer = "{\"error\":\"" + QByteArray(5000, 'x') + "\"}";
        QCOMPARE(serviceReasonOf(view(longer))->size(), kServiceReasonChars + 1); // and "…"
    }

    // A failed lookup in the page's words, the service's own after them.
    void whoisErrors_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("ip");
        QTest::addColumn<QString>("shown");
        QTest::newRow("private") << "Query failed: private range" << true
                                 << "这是内网（私有）地址，查不到地理位置（private range）";
        QTest::newRow("reserved") << "Query failed: reserved range" << true
                                  << "这是保留地址，查不到地理位置（reserved range）";
        QTest::newRow("invalid") << "Query failed: invalid query" << true
                                 << "查询服务认为这不是有效的 IP 地址（invalid query）";
        QTest::newRow("no reason") << "Query failed" << true << "IP 查询服务未能查到这个地址";
        QTest::newRow("other reason") << "Query failed: SSL unavailable" << true
                                      << "IP 查询服务未能查到这个地址（SSL unavailable）";
        QTest::newRow("IP service down") << "Query failed: HTTP 503" << true
                                         << "IP 查询服务暂时不可用，请稍后再试（HTTP 503）";
        QTest::newRow("IP refused") << "Query failed: HTTP 403" << true << "IP 查询服务拒绝了这次查询（HTTP 403）";
        QTest::newRow("not found") << "HTTP 404: domain not found" << false
                                   << "没有查到这个域名的注册信息（HTTP 404：domain not found）";
        QTest::newRow("bare status") << "HTTP 404" << false << "没有查到这个域名的注册信息（HTTP 404）";
        QTest::newRow("key") << "HTTP 401: Invalid API Key." << false
                             << "WHOIS 服务拒绝了查询（API 密钥无效或无权使用）（HTTP 401：Invalid API Key.）";
        QTest::newRow("busy") << "HTTP 429" << false << "查询过于频繁，请稍后再试（HTTP 429）";
        QTest::newRow("down") << "HTTP 502" << false << "WHOIS 服务暂时不可用，请稍后再试（HTTP 502）";
        QTest::newRow("other status") << "HTTP 418: teapot" << false << "WHOIS 查询失败（HTTP 418：teapot）";
        QTest::newRow("already worded") << "查询服务的应答格式有误（x）" << false << "查询服务的应答格式有误（x）";
        QTest::newRow("a domain's words on the IP side") << "HTTP 404" << true << "HTTP 404";
    }
    void whoisErrors()
    {
        QFETCH(QString, error);
        QFETCH(bool, ip);
        QFETCH(QString, shown);
        QCOMPARE(whoisErrorText(error, ip), shown);
    }

    // One date form on the page, whatever form the registry wrote.
    void whoisDates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << "1995-08-14"
                              << "1995-08-14";
        QTest::newRow("from seconds") << "2026-08-07T00:00:00.000"
                                      << "2026-08-07";
        QTest::newRow("with zone") << "2024-08-15T04:00:00Z"
                                   << "2024-08-15";
        QTest::newRow("with offset") << "2024-08-15 04:00:00+08:00"
                                     << "2024-08-15";
        QTest::newRow("slashes") << "2020/1/2"
                                 << "2020-01-02";
        QTest::newRow("month by name") << "14-aug-1995"
                                       << "1995-08-14";
        QTest::newRow("not a date") << "2020-13-40"
                                    << "2020-13-40";
        QTest::newRow("words") << "before 1995"
                               << "before 1995";
        QTest::newRow("a list") << "[1,2]"
                                << "[1,2]";
        QTest::newRow("far year") << "+012345-01-02T00:00:00.000"
                                  << "+012345-01-02";
    }
    void whoisDates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(whoisDisplayDate(stored), shown);
        WhoisResult r = whoisRecord(QStringLiteral("example.test"));
        r.creationDate = stored;
        const QVariantList rows = whoisInfoRows(r);
        QCOMPARE(rows[1].toMap()[QStringLiteral("value")].toString(), shown);
    }

    // The page is titled after the hub's card it came from; its history sheet opens on the
    // domains whichever tab it was left on.
    void whoisPageState()
    {
        QCOMPARE(whoisHeading(0), QStringLiteral("Whois 查询"));
        QCOMPARE(whoisHeading(1), QStringLiteral("IP 查询"));
        WhoisController page;
        QCOMPARE(page.heading(), QStringLiteral("Whois 查询"));
        page.openOn(1);
        QCOMPARE(page.tab(), 1);
        QCOMPARE(page.heading(), QStringLiteral("IP 查询"));
        page.setTab(0);
        QCOMPARE(page.heading(), QStringLiteral("IP 查询"));
        page.setHistoryTab(1);
        QCOMPARE(page.historyTab(), 1);
        page.openHistory();
        QCOMPARE(page.historyTab(), 0);
    }

    // The history sheet opens on the kind the page looks up (the addresses from "IP 查询"); an
    // entry of either list opens its result on its tab, what it looked up in the field, and
    // closes the sheet; nothing is sent.
    void whoisHistoryEntriesOpenTheirResult()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set(QStringLiteral("whois_domain_history"),
                   QString::fromStdString(encodeToolHistory(std::vector{whoisRecord(QStringLiteral("example.test"))})));
        store->set(QStringLiteral("whois_ip_history"),
                   QString::fromStdString(encodeToolHistory(std::vector{ipRecord(QStringLiteral("192.0.2.1"))})));
        FakeClock clock;
        auto service = std::make_shared<WhoisService>(store, ToolHttpClientFactory{}, WhoisEndpoints{}, clock);
        service->init();
        di::Container c({whoisServiceProvider.overrideWithValue(service)});
        WhoisController page;
        QSignalSpy closed(&page, &WhoisController::historyClosed);
        page.setContainer(&c);
        QVERIFY(QTest::qWaitFor([&] { return page.status() == ToolPageController::Status::Ready; }, 5000));
        page.openOn(1);
        page.openHistory();
        QCOMPARE(page.historyTab(), 1);
        QCOMPARE(page.ipHistory().size(), 1);

        page.showHistoryEntry(1, 0);
        QCOMPARE(page.tab(), 1);
        QCOMPARE(page.input(), QStringLiteral("192.0.2.1"));
        QCOMPARE(page.result()["title"].toString(), QStringLiteral("192.0.2.1"));
        QCOMPARE(closed.size(), 1);

        page.openHistory();
        page.showHistoryEntry(0, 0);
        QCOMPARE(page.tab(), 0);
        QCOMPARE(page.input(), QStringLiteral("example.test"));
        QCOMPARE(page.result()["kind"].toString(), QStringLiteral("domain"));
        QCOMPARE(page.result()["title"].toString(), QStringLiteral("example.test"));
        QCOMPARE(closed.size(), 2);
        page.showHistoryEntry(1, 5);
        QCOMPARE(closed.size(), 2);
        QCOMPARE(int(service->getIpHistory().size()), 1);
    }

    // What the WHOIS and DNS fields take before anything is sent, and the reason otherwise.
    void typedInput_data()
    {
        QTest::addColumn<QString>("tool"); // "whois-domain", "whois-ip", "dns-a", "dns-ptr"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // part of the reason; empty: sent
        QTest::newRow("domain") << "whois-domain"
                                << "example.com" << QString();
        QTest::newRow("domain with a final dot") << "dns-a"
                                                 << "example.com." << QString();
        QTest::newRow("single label") << "dns-a"
                                      << "abc" << QString();
        QTest::newRow("Chinese name") << "dns-a"
                                      << "例子.中国" << QString();
        QTest::newRow("service label") << "dns-a"
                                       << "_dmarc.example.com" << QString();
        QTest::newRow("URL") << "dns-a"
                             << "http://exa mple!!"
                             << "不要带 http://";
        QTest::newRow("blank inside") << "whois-domain"
                                      << "exa mple.com"
                                      << "空格";
        QTest::newRow("punctuation") << "whois-domain"
                                     << "exa!mple.com"
                                     << "请输入有效的域名";
        QTest::newRow("address as a name") << "dns-a"
                                           << "500.0.0.1"
                                           << "请输入有效的域名";
        QTest::newRow("label of 64") << "dns-a" << QString(64, QLatin1Char('a')) + ".com"
                                     << "请输入有效的域名";
        QTest::newRow("254 characters") << "dns-a"
                                        << (QString(63, QLatin1Char('a')) + ".").repeated(3)
                + QString(62, QLatin1Char('b'))
                                        << "太长";
        QTest::newRow("253 characters") << "dns-a"
                                        << (QString(63, QLatin1Char('a')) + ".").repeated(3)
                + QString(61, QLatin1Char('b'))
                                        << QString();
        QTest::newRow("ip") << "whois-ip"
                            << "8.8.8.8" << QString();
        QTest::newRow("ipv6") << "whois-ip"
                              << "2001:db8::1" << QString();
        QTest::newRow("word as ip") << "whois-ip"
                                    << "abc"
                                    << "有效的 IP 地址";
        QTest::newRow("part above 255") << "whois-ip"
                                        << "500.0.0.1"
                                        << "有效的 IP 地址";
        QTest::newRow("shorthand") << "whois-ip"
                                   << "127.1"
                                   << "有效的 IP 地址";
        QTest::newRow("PTR takes an address") << "dns-ptr"
                                              << "192.0.2.10" << QString();
        QTest::newRow("PTR takes a name") << "dns-ptr"
                                          << "10.2.0.192.in-addr.arpa" << QString();
        QTest::newRow("PTR refuses a bad address") << "dns-ptr"
                                                   << "500.0.0.1"
                                                   << "请输入有效的域名";
        QTest::newRow("blank") << "dns-a"
                               << ""
                               << "请输入域名";
    }
    void typedInput()
    {
        QFETCH(QString, tool);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        std::optional<QString> found;
        if (tool == u"whois-domain") found = whoisInputProblem(text, 0);
        else if (tool == u"whois-ip") found = whoisInputProblem(text, 1);
        else found = dnsInputProblem(text, tool == u"dns-ptr" ? DnsRecordType::ptr : DnsRecordType::a);
        QCOMPARE(found.has_value(), !problem.isEmpty());
        if (found) QVERIFY2(found->contains(problem), qPrintable(*found));
    }

    // A reverse lookup asks for the address's reverse name; any other type for the text as typed.
    void reverseNames()
    {
        QCOMPARE(dnsQueryName(QStringLiteral("192.0.2.10"), DnsRecordType::ptr),
                 QStringLiteral("10.2.0.192.in-addr.arpa"));
        QCOMPARE(dnsQueryName(QStringLiteral("2001:db8::1"), DnsRecordType::ptr),
                 QStringLiteral("1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"));
        QCOMPARE(dnsQueryName(QStringLiteral("example.test"), DnsRecordType::ptr), QStringLiteral("example.test"));
        QCOMPARE(dnsQueryName(QStringLiteral("192.0.2.10"), DnsRecordType::a), QStringLiteral("192.0.2.10"));
    }

    // A resolver's redirect says where it pointed, not a bare "HTTP 302: ".
    void dnsHttpErrors()
    {
        QCOMPARE(dnsHttpErrorText(302, "https://moved.example/dns-query?x=1", QStringLiteral("moved")),
                 QStringLiteral("HTTP 302: 解析服务把查询重定向到 https://moved.example/dns-query，未跟随重定向"));
        QCOMPARE(dnsHttpErrorText(301, {}, {}), QStringLiteral("HTTP 301: 解析服务要求重定向，但没有给出新地址"));
        QCOMPARE(dnsHttpErrorText(503, {}, QStringLiteral("overloaded")), QStringLiteral("HTTP 503: overloaded"));
    }

    // Which redirects the lookups follow.
    void lookupRedirects_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("refusal"); // part of it; empty: followed
        QTest::newRow("https to https elsewhere") << "https://api.test/v1"
                                                  << "https://other.test/v1" << QString();
        QTest::newRow("http to https") << "http://ip.test/json"
                                       << "https://ip.test/json" << QString();
        QTest::newRow("https to http") << "https://api.test/v1"
                                       << "http://api.test/v1"
                                       << "https";
        QTest::newRow("to a private address") << "http://ip.test/json"
                                              << "http://10.77.0.1:8080/json"
                                              << "内网地址";
        QTest::newRow("to 192.168") << "http://ip.test/json"
                                    << "http://192.168.1.1/"
                                    << "内网地址";
        QTest::newRow("to link-local") << "http://ip.test/json"
                                       << "http://169.254.169.254/"
                                       << "内网地址";
        QTest::newRow("to localhost") << "http://127.0.0.1:8080/json"
                                      << "http://localhost:8080/json"
                                      << "内网地址";
        QTest::newRow("to IPv6 unique-local") << "http://ip.test/json"
                                              << "http://[fd00::1]/"
                                              << "内网地址";
        QTest::newRow("to IPv4 in IPv6 form") << "http://ip.test/json"
                                              << "http://[::ffff:10.0.0.1]/"
                                              << "内网地址";
        QTest::newRow("the service's own host") << "http://127.0.0.1:8080/json"
                                                << "http://127.0.0.1:9090/json" << QString();
        QTest::newRow("a public address") << "http://ip.test/json"
                                          << "http://203.0.113.45/json" << QString();
    }
    void lookupRedirects()
    {
        QFETCH(QString, first);
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        const auto why = redirectRefusal(QUrl(first), QUrl(first), QUrl(to));
        QCOMPARE(why.has_value(), !refusal.isEmpty());
        if (why) QVERIFY2(why->contains(refusal), qPrintable(*why));
    }

    void publicAddress_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: move on to the next provider
        const int text = int(PublicIpAnswer::text), query = int(PublicIpAnswer::jsonQuery),
                  ip = int(PublicIpAnswer::jsonIp);
        QTest::newRow("plain") << text << "  203.0.113.45\n"
                               << "203.0.113.45";
        QTest::newRow("inside a page") << text << "<body>Current IP Address: 198.51.100.7</body>"
                                       << "198.51.100.7";
        QTest::newRow("octet above 255") << text << "Address: 300.1.2.3"
                                         << "";
        QTest::newRow("first quad decides") << text << "999.1.1.1 then 1.1.1.1"
                                            << "";
        QTest::newRow("no address") << text << "hello"
                                    << "";
        QTest::newRow("query member") << query << R"({"query":"203.0.113.45"})"
                                      << "203.0.113.45";
        QTest::newRow("query absent") << query << R"({"status":"success"})"
                                      << "";
        QTest::newRow("query null") << query << R"({"query":null})"
                                    << "";
        QTest::newRow("query empty") << query << R"({"query":""})"
                                     << "";
        QTest::newRow("query out of range") << query << R"({"query":"256.0.0.1"})"
                                            << "";
        QTest::newRow("ip member number") << ip << R"({"ip":12345})"
                                          << "12345";
        QTest::newRow("ip member v6") << ip << R"({"ip":"2001:db8::1"})"
                                      << "2001:db8::1";
        QTest::newRow("not json") << ip << "203.0.113.45"
                                  << "";
        QTest::newRow("not an object") << ip << R"(["203.0.113.45"])"
                                       << "";
    }
    void publicAddress()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(extractPublicIp(PublicIpAnswer(kind), text).value_or(QString()), expected);
    }

    void interfaceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("Ethernet 2") << "Ethernet 2"
                                    << "ethernet";
        QTest::newRow("WLAN") << "WLAN"
                              << "wifi";
        QTest::newRow("Wi-Fi") << "Wi-Fi"
                               << "other";
        QTest::newRow("vEthernet") << "vEthernet (WSL)"
                                   << "ethernet";
        QTest::newRow("TAP adapter") << "TAP-Windows Adapter V9"
                                     << "vpn";
        QTest::newRow("rmnet") << "rmnet_data0"
                               << "mobile";
        QTest::newRow("en0") << "en0"
                             << "ethernet";
        QTest::newRow("Chinese") << "本地连接"
                                 << "other";
    }
    void interfaceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(interfaceTypeName(interfaceTypeFromName(name)), type);
    }

    // The system's kind first, the name only without it; loopback left out; the local address
    // is the first IPv4 one over all interfaces.
    void describesInterfaces()
    {
        const std::vector<SystemInterface> system{
            {QStringLiteral("lo"), std::nullopt, true, {QHostAddress(QStringLiteral("127.0.0.1"))}},
            {QStringLiteral("wlan-looking"),
             NetworkInterfaceType::ethernet,
             false,
             {QHostAddress(QStringLiteral("fe80::1"))}},
            {QStringLiteral("tun0"), std::nullopt, false, {QHostAddress(QStringLiteral("10.8.0.2"))}},
            {QStringLiteral("eth1"), NetworkInterfaceType::wifi, false, {QHostAddress(QStringLiteral("192.0.2.2"))}},
        };
        const auto [interfaces, local] = describeInterfaces(system);
        QCOMPARE(int(interfaces.size()), 3);
        QCOMPARE(interfaces[0].type, NetworkInterfaceType::ethernet);
        QCOMPARE(interfaces[0].addresses, std::vector<QString>{QStringLiteral("fe80::1")});
        QCOMPARE(interfaces[1].type, NetworkInterfaceType::vpn);
        QCOMPARE(interfaces[2].type, NetworkInterfaceType::wifi);
        QCOMPARE(local.value_or(QString()), QStringLiteral("10.8.0.2"));
        const auto [none, noLocal] = describeInterfaces({system[0]});
        QVERIFY(none.empty());
        QVERIFY(!noLocal);
    }

    // A gathering without a public address drops the location of the earlier one; the same
    // address keeps it until its new lookup ends.
    void gatheringAndLocation()
    {
        NetworkInfoShown shown;
        DeviceNetworkInfo first;
        first.publicIp = QStringLiteral("203.0.113.45");
        shown = afterGathering(shown, first);
        shown.location = ipRecord(QStringLiteral("203.0.113.45"));
        QVERIFY(afterGathering(shown, first).location);
        DeviceNetworkInfo other = first;
        other.publicIp = QStringLiteral("198.51.100.7");
        QVERIFY(!afterGathering(shown, other).location);
        const NetworkInfoShown failed = afterGathering(shown, DeviceNetworkInfo{});
        QVERIFY(!failed.location);
        QVERIFY(failed.info && !failed.info->publicIp);
    }

    void networkRecordJson()
    {
        DeviceNetworkInfo info;
        info.localIp = QStringLiteral("192.0.2.2");
        info.interfaces = {{QStringLiteral("eth0"), NetworkInterfaceType::ethernet, {QStringLiteral("192.0.2.2")}}};
        const json::Json j = info.toJson();
        QCOMPARE(int(j.size()), 11);
        QVERIFY(j["publicIp"].is_null() && j["dnsServers"].is_null());
        QCOMPARE(j["interfaces"][0]["type"].get<std::string>(), std::string("ethernet"));
        QCOMPARE(int(j["interfaces"][0].size()), 6);
        QVERIFY(info.toString().startsWith(QStringLiteral("DeviceNetworkInfo(localIp: 192.0.2.2, publicIp: null")));
        QVERIFY(info.toString().contains(
            QStringLiteral("NetworkInterface(name: eth0, type: ethernet, addresses: [192.0.2.2]")));
    }
};

QTEST_GUILESS_MAIN(TestLookupRules)
#include "tst_lookup_rules.moc"
