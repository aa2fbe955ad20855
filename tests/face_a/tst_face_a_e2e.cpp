// Face A, the real program end to end and offscreen, against the service stand-in and its tools
// host. Started with the face switch's environment override while the service is unreachable:
// the no-network overlay shows with "重试", the shell follows once the service is back. Then, by
// clicks: the hub's cards, the DNS tool (records, errors, history), the HTTP tester's POST
// template against the echo, and the theme over a restart. Real clock: about 20 s in all.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QTemporaryDir>
#include <QTest>

#include "tests/fixtures/backend_fixture.h"
#include "tests/support/program_window.h"

using tavrel::test::findNamed;

class TestFaceAEndToEnd : public QObject {
    Q_OBJECT

    tavrel::test::BackendFixture m_backend;
    QTemporaryDir m_home;
    tavrel::test::ProgramWindow m_program;
    QString m_folder;

    bool waitForText(const QString& text, int timeoutMs = 15000, bool partial = false) const
    {
        return m_program.waitForText(text, timeoutMs, partial);
    }
    QString allTexts() const { return m_program.allTexts(); }
    void hosts(const char* state)
    {
        for (int i = 0; i < 3; ++i) m_backend.control(QStringLiteral("/control/host/%1/%2").arg(i).arg(QLatin1String(state)));
    }
    bool settle() { return QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, 5000); }
    void type(const QString& field, const QString& text)
    {
        QVERIFY2(m_program.clickNamed(field), qPrintable(field));
        QQuickItem* item = findNamed(m_program.root(), field);
        QVERIFY(item);
        item->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(m_program.window(), c.toLatin1());
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* item = findNamed(m_program.root(), name);
        return item ? item->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        m_folder = tavrel::test::prepareSignedInHome(m_home.path(), m_backend.apiBaseUrls(), m_backend.caFile(),
                                                     m_backend.issueToken(7), QStringLiteral("7"),
                                                     m_backend.toolEndpoints());
        QVERIFY(!m_folder.isEmpty());
        qputenv("TAVREL_FACE", "A");
    }

    // Offline at start: the first frame is out with the overlay and its "重试"; once the service
    // answers again, "重试" leads on to the shell.
    void startsOfflineThenRecovers()
    {
        hosts("down");
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("需要网络权限"), 30000), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("重试")));
        QVERIFY(!waitForText(QStringLiteral("核心功能"), 1000));
        hosts("up");
        QVERIFY(m_program.click(QStringLiteral("重试")));
        QVERIFY2(waitForText(QStringLiteral("核心功能"), 15000), qPrintable(allTexts()));
        for (const char* tab : {"首页", "HTTP", "DNS", "Ping"}) QVERIFY(waitForText(QString::fromUtf8(tab), 1000));
    }

    // Every card pushes its page above the shell; back finds the hub where it was scrolled to.
    void hubCardsPushTheirPages()
    {
        QQuickItem* scroll = findNamed(m_program.root(), QStringLiteral("toolsHubScroll"));
        QVERIFY(scroll);
        const struct {
            const char* card;
            const char* shows;
        } cards[] = {{"HTTP 测试", "➤ 发送请求"}, {"DNS 查询", "🔍 开始查询"}, {"Ping 测试", "即将推出"},
                     {"端口扫描", "即将推出"}, {"Whois", "即将推出"}, {"网络信息", "即将推出"}, {"IP 查询", "即将推出"}};
        for (const auto& c : cards) {
            scroll->setProperty("contentY", 0);
            QVERIFY2(m_program.click(QString::fromUtf8(c.card)), c.card);
            QVERIFY2(waitForText(QString::fromUtf8(c.shows)), qPrintable(allTexts()));
            QVERIFY(settle());
            const qreal scrolled = scroll->property("contentY").toReal();
            QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
            QVERIFY(waitForText(QStringLiteral("核心功能")));
            QVERIFY(settle());
            QCOMPARE(scroll->property("contentY").toReal(), scrolled);
        }
        // Scrolled down, pushed and back: the same position.
        scroll->setProperty("contentY", 120);
        QVERIFY(m_program.click(QStringLiteral("IP 查询")));
        QVERIFY(waitForText(QStringLiteral("即将推出")));
        QVERIFY(settle());
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(settle());
        QCOMPARE(scroll->property("contentY").toReal(), 120.0);
        scroll->setProperty("contentY", 0);
    }

    void dnsTool()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(waitForText(QStringLiteral("开始查询"), 15000, true));
        type(QStringLiteral("dnsDomainField"), QStringLiteral("  example.test "));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("edge.example.test.")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("192.0.2.10")));
        QCOMPARE(textOf(QStringLiteral("dnsResultCount")), QStringLiteral("记录数量: 3"));

        // A failing name is an error, not "no records" as a success.
        for (const char* name : {"servfail.example.test", "nxdomain.example.test"}) {
            type(QStringLiteral("dnsDomainField"), QString::fromUtf8(name));
            QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
            const QString title = QStringLiteral("✖ ") + QString::fromUtf8(name);
            QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("dnsResultTitle")) == title; }, 15000),
                     qPrintable(allTexts()));
            QVERIFY(textOf(QStringLiteral("dnsResultError")).contains(QStringLiteral("DNS 应答状态")));
            QVERIFY(!waitForText(QStringLiteral("ℹ 未找到相关DNS记录"), 500));
        }
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        QVERIFY(waitForText(QStringLiteral("清空")));
    }

    // The history outlives a restart of the program; "清空" clears it.
    void dnsHistorySurvivesRestartAndClears()
    {
        m_program.close();
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能"), 30000), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(waitForText(QStringLiteral("开始查询"), 15000, true));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        QVERIFY(waitForText(QStringLiteral("servfail.example.test")));
        QVERIFY(waitForText(QStringLiteral("example.test")));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsClearHistory")));
        QVERIFY(waitForText(QStringLiteral("历史记录已清空")));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        QVERIFY(waitForText(QStringLiteral("📥 暂无历史记录")));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // The POST template against the echo: status, time and the re-indented JSON body.
    void httpPostTemplate()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QVERIFY(waitForText(QStringLiteral("发送请求"), 15000, true));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpTemplatesButton")));
        QVERIFY(m_program.click(QStringLiteral("HTTPBin POST"), true));
        QVERIFY(waitForText(QStringLiteral("Request Body")));
        QVERIFY(textOf(QStringLiteral("httpUrlField")).startsWith(m_backend.tools()));
        type(QStringLiteral("httpBodyField"), QStringLiteral("{\"key\":\"value\"}"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpAddHeader")));
        type(QStringLiteral("httpHeaderKey"), QStringLiteral("Content-Type"));
        type(QStringLiteral("httpHeaderValue"), QStringLiteral("application/json"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpHeaderAdd")));
        QVERIFY(waitForText(QStringLiteral("Content-Type: application/json")));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        QVERIFY(textOf(QStringLiteral("httpResultLine")).startsWith(QStringLiteral("响应时间: ")));
        const QString body = textOf(QStringLiteral("httpResultBody"));
        QVERIFY2(body.contains(QStringLiteral("\n  \"method\": \"POST\"")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("\"key\": \"value\"")));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // Light once toggled, and still light after a restart.
    void themeSurvivesRestart()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QCOMPARE(textOf(QStringLiteral("faceAThemeButton")), QStringLiteral("☀"));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceAThemeButton")));
        QCOMPARE(textOf(QStringLiteral("faceAThemeButton")), QStringLiteral("☾"));
        m_program.close();
        QVERIFY(m_program.open());
        QVERIFY(waitForText(QStringLiteral("核心功能"), 30000));
        QCOMPARE(textOf(QStringLiteral("faceAThemeButton")), QStringLiteral("☾"));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestFaceAEndToEnd>(argc, argv);
}
#include "tst_face_a_e2e.moc"
