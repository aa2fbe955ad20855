#include <QtTest>

#include "app/feature/network_tools/data/tool_records.h"
#include "app/feature/network_tools/model/dns_records.h"

using namespace tavrel;
using namespace tavrel::tools;

Q_DECLARE_METATYPE(std::vector<tavrel::tools::DnsRecord>)

class TestDnsRecords : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<QStringList>("records"); // "TYPE value ttl priority"

        QTest::newRow("CNAME then two A, in answer order")
            << QByteArray(
                   R"({"Status":0,"Answer":[{"name":"example.test.","type":5,"TTL":300,"data":"edge.example.test."},
                {"name":"edge.example.test.","type":1,"TTL":60,"data":"192.0.2.10"},{"name":"edge.example.test.","type":1,"TTL":60,"data":"192.0.2.11"}]})")
            << QString() << QStringList{"CNAME edge.example.test. 300 -", "A 192.0.2.10 60 -", "A 192.0.2.11 60 -"};
        QTest::newRow("unknown code dropped, later entries read")
            << QByteArray(R"({"Answer":[{"type":46,"data":"sig"},{"type":28,"data":"2001:db8::1"}]})") << QString()
            << QStringList{"AAAA 2001:db8::1 - -"};
        QTest::newRow("type as text, entry not an object, TTL as text: each dropped alone")
            << QByteArray(
                   R"({"Answer":[{"type":"1","data":"x"},7,{"type":1,"data":"a","TTL":"5"},{"type":1,"data":"b"}]})")
            << QString() << QStringList{"A b - -"};
        QTest::newRow("MX data kept whole, priority only from its member") << QByteArray(
            R"({"Answer":[{"type":15,"data":"10 mail.example.test."},{"type":15,"data":"20 b.","priority":20}]})")
                                                                           << QString()
                                                                           << QStringList{
                                                                                  "MX 10 mail.example.test. - -",
                                                                                  "MX 20 b. - 20"};
        QTest::newRow("no Answer: success without records")
            << QByteArray(R"({"Status":0})") << QString() << QStringList{};
        QTest::newRow("Answer null") << QByteArray(R"({"Answer":null})") << QString() << QStringList{};
        QTest::newRow("NXDOMAIN is an error") << QByteArray(R"({"Status":3,"Question":[]})")
                                              << QStringLiteral("DNS 应答状态 3 (NXDOMAIN)") << QStringList{};
        QTest::newRow("SERVFAIL is an error, even with entries")
            << QByteArray(R"({"Status":2,"Answer":[{"type":1,"data":"x"}]})")
            << QStringLiteral("DNS 应答状态 2 (SERVFAIL)") << QStringList{};
        QTest::newRow("status past the known names")
            << QByteArray(R"({"Status":23})") << QStringLiteral("DNS 应答状态 23 (RCODE23)") << QStringList{};
        QTest::newRow("Status not an integer")
            << QByteArray(R"({"Status":"0"})") << QStringLiteral("应答的 Status 不是整数") << QStringList{};
        QTest::newRow("Answer not a list")
            << QByteArray(R"({"Answer":{"type":1}})") << QStringLiteral("应答的 Answer 不是列表") << QStringList{};
        QTest::newRow("not an object") << QByteArray("[]") << QStringLiteral("应答不是 JSON 对象") << QStringList{};
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringLiteral("应答不是 JSON") << QStringList{};
    }
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        QFETCH(QStringList, records);
        const auto parsed = parseDnsAnswer(std::string_view(answer.constData(), std::size_t(answer.size())));
        if (!error.isEmpty()) {
            QVERIFY(!parsed);
            QVERIFY2(parsed.error().startsWith(error), qPrintable(parsed.error()));
            return;
        }
        QVERIFY2(parsed.has_value(), parsed ? "" : qPrintable(parsed.error()));
        QStringList got;
        for (const DnsRecord& r : *parsed)
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(dnsWireName(r.type), r.value, r.ttl ? QString::number(*r.ttl) : QStringLiteral("-"),
                            r.priority ? QString::number(*r.priority) : QStringLiteral("-"));
        QCOMPARE(got, records);
    }

    // All keys written (absent values as null), numbers with a fraction cut, strict types.
    void recordJson()
    {
        DnsQueryResult r;
        r.domain = QStringLiteral("example.test");
        r.queryType = DnsRecordType::a;
        r.records = {
            {DnsRecordType::cname, QStringLiteral("example.test."), QStringLiteral("edge."), 300, std::nullopt}};
        r.responseTime = 42;
        r.dnsServer = QStringLiteral("127.0.0.1 (127.0.0.1)");
        r.timestamp = WallTime(std::chrono::milliseconds(1'765'000'000'000));
        const json::Json j = r.toJson();
        QCOMPARE(
            QString::fromStdString(j["records"][0].dump()),
            QStringLiteral(R"({"type":"CNAME","name":"example.test.","value":"edge.","ttl":300,"priority":null})"));
        QVERIFY(j["error"].is_null());
        QVERIFY(QString::fromStdString(j["timestamp"].get<std::string>()).endsWith(QStringLiteral(".000")));
        QCOMPARE(DnsQueryResult::fromJson(json::Reader(j)), r);

        json::Json fraction = j;
        fraction["responseTime"] = 42.9;
        fraction["records"][0]["ttl"] = 300.5;
        QCOMPARE(DnsQueryResult::fromJson(json::Reader(fraction)), r);

        for (const char* bad : {R"({"queryType":null})", R"({"records":{}})", R"({"responseTime":"1"})",
                                R"({"error":5})", R"({"domain":null})"}) {
            json::Json broken = j;
            broken.update(json::parseText(bad));
            QVERIFY_THROWS_EXCEPTION(json::JsonError, DnsQueryResult::fromJson(json::Reader(broken)));
        }
    }

    void timeText()
    {
        const WallTime t = WallTime(std::chrono::milliseconds(1'765'000'000'120));
        QVERIFY(toolTimeText(t).endsWith(QStringLiteral(".120")));
        const WallTime micro = t + std::chrono::microseconds(250);
        QVERIFY(toolTimeText(micro).endsWith(QStringLiteral(".120250")));
        QCOMPARE(parseToolTime(toolTimeText(micro)), micro);
        QCOMPARE(parseToolTime(toolTimeText(t)), t);
        QVERIFY(!parseToolTime(QStringLiteral("2026-13-45T99:00:00")));
    }
};

QTEST_GUILESS_MAIN(TestDnsRecords)
#include "tst_dns_records.moc"
