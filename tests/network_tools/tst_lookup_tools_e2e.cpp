// Face A's WHOIS and network-information tools, the real program end to end and offscreen,
// against the stand-in's tools host, in one program start with the stand-in's WHOIS key (a
// wrong key's "HTTP 401" is the service test's). By clicks: a domain's registrar, dates and
// name servers; on the IP tab an address's location and the service's refusal of another; the
// network-information page with this machine's interfaces, the stand-in's public address and
// its location, one connectivity check that connects and one that is refused, and a refresh;
// last, "IP 查询" on the IP tab and the WHOIS tool's history without the page's own lookups,
// cleared after a question.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "tests/support/program_suite.h"

using tavrel::test::findNamed;
using tavrel::test::kSettleLimitMs;

class TestLookupToolsEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QString textOf(const QString& name) const
    {
        QQuickItem* item = findNamed(m_program.root(), name);
        return item ? item->property("text").toString() : QString();
    }
    void type(const QString& field, const QString& text)
    {
        QVERIFY2(m_program.clickNamed(field), qPrintable(field));
        QQuickItem* item = findNamed(m_program.root(), field);
        QVERIFY(item);
        item->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(m_program.window(), c.toLatin1());
    }
    // The settings the program reads at start, with `key` as the WHOIS API key.
    bool useWhoisKey(const QString& key)
    {
        QFile file(qEnvironmentVariable("TAVREL_SETTINGS"));
        if (!file.open(QIODevice::ReadOnly)) return false;
        auto settings = nlohmann::ordered_json::parse(file.readAll().toStdString());
        file.close();
        settings["whoisApiKey"] = key.toStdString();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return file.write(settings.dump().c_str()) > 0;
    }
    void openOnHub()
    {
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能"), kSettleLimitMs), qPrintable(allTexts()));
    }
    void openHubCard(const QString& title) { QVERIFY2(m_program.openHubCard(title), qPrintable(title)); }
    void lookUpDomain(const QString& domain)
    {
        type(QStringLiteral("whoisInputField"), domain);
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("whoisResultTitle")) == domain; }, kSettleLimitMs),
                 qPrintable(allTexts()));
    }

private slots:
    void initTestCase()
    {
        // The WHOIS dates given as seconds are shown in local time.
        qputenv("TZ", "UTC");
        QVERIFY(m_backend.start());
        QVERIFY(!storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints()).isEmpty());
        qputenv("TAVREL_FACE", "A");
    }

    void domainLookup()
    {
        QVERIFY(useWhoisKey(m_backend.whoisApiKey()));
        openOnHub();
        openHubCard(QStringLiteral("Whois"));
        QVERIFY(waitForText(QStringLiteral("Whois 查询")));
        lookUpDomain(QStringLiteral("example.test"));
        QVERIFY2(waitForText(QStringLiteral("Example Registrar, Inc.")), qPrintable(allTexts()));
        for (const char* shown :
             {"注册商", "注册人", "Example Holdings", "1995-08-14", "2026-08-07", "2024-08-15",
              "clientDeleteProhibited, clientTransferProhibited", "DNS服务器", "ns1.example.test", "ns2.example.test"})
            QVERIFY2(waitForText(QString::fromUtf8(shown), kSettleLimitMs), shown);
        QVERIFY(textOf(QStringLiteral("whoisResultTime")).endsWith(QStringLiteral("ms")));
    }

    // The IP tab: the stand-in's location of an address, and the service's own refusal.
    void ipLookup()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisTab_1")));
        QVERIFY(waitForText(QStringLiteral("输入IP地址开始查询")));
        // A click on the chosen segment leaves it chosen.
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisTab_1")));
        QVERIFY(findNamed(m_program.root(), QStringLiteral("whoisTab_1"))->property("checked").toBool());
        // Text that is no address is refused before anything is sent, in the client's words.
        for (const char* garbage : {"abc", "500.0.0.1"}) {
            type(QStringLiteral("whoisInputField"), QString::fromUtf8(garbage));
            QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
            QVERIFY2(waitForText(QStringLiteral("请输入有效的 IP 地址，例如 8.8.8.8"), kSettleLimitMs),
                     qPrintable(allTexts()));
            QVERIFY(waitForText(QStringLiteral("输入IP地址开始查询"), kSettleLimitMs));
        }
        type(QStringLiteral("whoisInputField"), QStringLiteral("192.0.2.53"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("United States (US)")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("37.4056, -122.0775"), kSettleLimitMs));
        type(QStringLiteral("whoisInputField"), QStringLiteral("10.0.0.1"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        // The service's refusal in the page's words, the service's own after them.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return textOf(QStringLiteral("whoisResultError"))
                             == u"这是内网（私有）地址，查不到地理位置（private range）";
                     },
                     kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(waitForText(QStringLiteral("核心功能")));
    }

    void networkInformation()
    {
        openHubCard(QStringLiteral("网络信息"));
        QVERIFY2(waitForText(QStringLiteral("203.0.113.45"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("Japan (JP)"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("Tokyo, Chiyoda"), kSettleLimitMs));
        QVERIFY(waitForText(QStringLiteral("Asia/Tokyo"), kSettleLimitMs));

        // This machine's interfaces as the system lists them, loopback left out.
        QStringList names;
        QString firstIpv4;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            if (i.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
            names << i.humanReadableName();
            for (const QNetworkAddressEntry& e : i.addressEntries())
                if (firstIpv4.isEmpty() && e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    firstIpv4 = e.ip().toString();
        }
        QCOMPARE(textOf(QStringLiteral("networkInfoInterfaceCount")), QStringLiteral("%1 个").arg(names.size()));
        for (const QString& name : names) QVERIFY2(waitForText(name, kSettleLimitMs), qPrintable(name));
        if (names.isEmpty()) QVERIFY(waitForText(QStringLiteral("未检测到网络接口"), kSettleLimitMs));
        QCOMPARE(textOf(QStringLiteral("networkInfoLocalIp")),
                 firstIpv4.isEmpty() ? QStringLiteral("未检测到IPv4地址") : firstIpv4);

        // The first target is the tools host's listener; the third a port where nothing listens (refused at once).
        QCOMPARE(textOf(QStringLiteral("networkInfoCheckResult_0")), QStringLiteral("点击测试"));
        QVERIFY(m_program.scrollIntoView(QStringLiteral("networkInfoCheck_0")));
        QVERIFY(m_program.clickNamed(QStringLiteral("networkInfoCheck_0")));
        QVERIFY(m_program.scrollIntoView(QStringLiteral("networkInfoCheck_2")));
        QVERIFY(m_program.clickNamed(QStringLiteral("networkInfoCheck_2")));
        QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("networkInfoCheckResult_0")).endsWith(u"ms"); },
                                 kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("networkInfoCheckResult_2")) == u"拒绝连接"; },
                                 kSettleLimitMs),
                 qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("networkInfoCheckResult_1")), QStringLiteral("点击测试"));

        // A refresh builds the items anew.
        QVERIFY(m_program.clickNamed(QStringLiteral("networkInfoRefresh")));
        QVERIFY(QTest::qWaitFor([&] { return textOf(QStringLiteral("networkInfoCheckResult_0")) == u"点击测试"; },
                                kSettleLimitMs));
        QVERIFY(waitForText(QStringLiteral("Japan (JP)"), kSettleLimitMs));
    }

    // "IP 查询" opens the IP tab. The page's own address lookups stayed out of the WHOIS
    // history; "清空" asks first.
    void historyKeepsTheUsersLookups()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(waitForText(QStringLiteral("核心功能")));
        openHubCard(QStringLiteral("IP 查询"));
        QVERIFY2(waitForText(QStringLiteral("输入IP地址开始查询")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisHistoryButton")));
        QVERIFY2(waitForText(QStringLiteral("IP (2)")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("域名 (1)"), kSettleLimitMs));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisClearHistory")));
        QVERIFY2(waitForText(QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("IP (2)"), kSettleLimitMs));
        QVERIFY(m_program.clickTopmost(QStringLiteral("清空")));
        QVERIFY2(waitForText(QStringLiteral("历史记录已清空")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisHistoryButton")));
        QVERIFY2(waitForText(QStringLiteral("IP (0)")), qPrintable(allTexts()));
    }

    void cleanupTestCase() { m_program.close(); }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestLookupToolsEndToEnd>(argc, argv);
}
#include "tst_lookup_tools_e2e.moc"
