#include <QtTest>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/dns_records.h"
#include "app/feature/network_tools/model/http_test_records.h"

using namespace tavrel;
using namespace tavrel::tools;

namespace {

DnsQueryResult result(const QString& domain)
{
    DnsQueryResult r;
    r.domain = domain;
    r.queryType = DnsRecordType::mx;
    r.records = {{DnsRecordType::mx, QStringLiteral("example.test."), QStringLiteral("10 mail.example.test."), 300,
                  std::nullopt}};
    r.responseTime = 12;
    r.dnsServer = QStringLiteral("Cloudflare (1.1.1.1)");
    r.timestamp = WallTime(std::chrono::milliseconds(1'765'000'000'123)) + std::chrono::microseconds(456);
    return r;
}

QString stored(PreferenceStore& store, const char* key)
{
    return store.get(QLatin1String(key)).value_or(QVariant()).toString();
}

} // namespace

class TestToolHistory : public QObject {
    Q_OBJECT
private slots:
    // Newest first, cut to the cap after each insert, saved as one array, read back equal.
    void capAndOrder()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        ToolHistory<DnsQueryResult> history(store, kDnsTestHistory);
        history.load();
        for (int i = 0; i < 31; ++i) history.insert(result(QStringLiteral("n%1.test").arg(i)));
        QCOMPARE(int(history.records().size()), 30);
        QCOMPARE(history.records().front().domain, QStringLiteral("n30.test"));
        QCOMPARE(history.records().back().domain, QStringLiteral("n1.test"));

        ToolHistory<DnsQueryResult> again(store, kDnsTestHistory);
        again.load();
        QCOMPARE(again.records(), history.records());
        const auto array = json::parseText(stored(*store, "dns_test_history").toStdString());
        QCOMPARE(int(array.size()), 30);
    }

    // A stored list longer than the cap is read whole: it is cut at the next insert only.
    void storedListIsNotCutOnRead()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        std::vector<DnsQueryResult> many;
        for (int i = 0; i < 35; ++i) many.push_back(result(QStringLiteral("s%1.test").arg(i)));
        store->set(QStringLiteral("dns_test_history"), QString::fromStdString(encodeToolHistory(many)));
        ToolHistory<DnsQueryResult> history(store, kDnsTestHistory);
        history.load();
        QCOMPARE(int(history.records().size()), 35);
        history.insert(result(QStringLiteral("new.test")));
        QCOMPARE(int(history.records().size()), 30);
    }

    void unreadableTextIsKeptAside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not JSON") << QStringLiteral("{oops");
        QTest::newRow("not an array") << QStringLiteral("{\"domain\":\"a\"}");
        QTest::newRow("element of the wrong type") << QStringLiteral("[1]");
        QTest::newRow("unknown queryType") << QStringLiteral(
            R"([{"domain":"a","queryType":"SRV","records":[],"responseTime":1,"dnsServer":"x","timestamp":"2026-01-01T00:00:00.000","error":null}])");
        QTest::newRow("bad timestamp") << QStringLiteral(
            R"([{"domain":"a","queryType":"A","records":[],"responseTime":1,"dnsServer":"x","timestamp":"yesterday","error":null}])");
    }
    // The history reads as empty; the text is copied under ".corrupt" before the next save
    // replaces it; the other tool's key is untouched and still loads.
    void unreadableTextIsKeptAside()
    {
        QFETCH(QString, text);
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set(QStringLiteral("dns_test_history"), text);
        HttpTestHistory http;
        http.id = QStringLiteral("0b7e2f44-8a55-4f34-a4a8-0d1f3a1e2b3c");
        http.request.url = QStringLiteral("https://example.test/");
        http.createdAt = WallTime(std::chrono::milliseconds(1'765'000'000'000));
        store->set(QStringLiteral("http_test_history"), QString::fromStdString(encodeToolHistory(std::vector{http})));

        ToolHistory<DnsQueryResult> dns(store, kDnsTestHistory);
        dns.load();
        QVERIFY(dns.records().empty());
        QVERIFY(!dns.unreadable().isEmpty());
        QCOMPARE(stored(*store, "dns_test_history"), text); // stays until the next save
        QCOMPARE(stored(*store, "dns_test_history.corrupt"), text);

        ToolHistory<HttpTestHistory> other(store, kHttpTestHistory);
        other.load();
        QCOMPARE(other.records(), std::vector{http});

        dns.insert(result(QStringLiteral("after.test")));
        QCOMPARE(stored(*store, "dns_test_history.corrupt"), text);
        ToolHistory<DnsQueryResult> reread(store, kDnsTestHistory);
        reread.load();
        QCOMPARE(int(reread.records().size()), 1);
    }

    void clearRemovesTheKey()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        ToolHistory<DnsQueryResult> history(store, kDnsTestHistory);
        history.load();
        history.insert(result(QStringLiteral("a.test")));
        history.clear();
        QVERIFY(history.records().empty());
        QVERIFY(!store->get(QStringLiteral("dns_test_history")));
    }

    // Every tool's key and cap as the tools share them.
    void keysAndCaps()
    {
        QCOMPARE(QString::fromLatin1(kHttpTestHistory.key), QStringLiteral("http_test_history"));
        QCOMPARE(kHttpTestHistory.cap, 50);
        QCOMPARE(kDnsTestHistory.cap, 30);
        QCOMPARE(QString::fromLatin1(kPingTestHistory.key), QStringLiteral("ping_test_history"));
        QCOMPARE(kPingTestHistory.cap, 20);
        QCOMPARE(QString::fromLatin1(kPortScanHistory.key), QStringLiteral("port_scan_history"));
        QCOMPARE(QString::fromLatin1(kWhoisDomainHistory.key), QStringLiteral("whois_domain_history"));
        QCOMPARE(QString::fromLatin1(kWhoisIpHistory.key), QStringLiteral("whois_ip_history"));
    }
};

QTEST_GUILESS_MAIN(TestToolHistory)
#include "tst_tool_history.moc"
