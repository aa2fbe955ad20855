// Face A, the real program end to end and offscreen, against the service stand-in and its tools
// host. Started with the face switch's environment override while the service is unreachable:
// the no-network overlay shows with "重试", the shell follows once the service is back. Then, by
// clicks: the DNS tool (records and errors), the HTTP tester's POST
// template against the echo, and the theme switch. Real clock: about 20 s in all.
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

    // Light once toggled, and stored for the next start.
    void themeToggles()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QCOMPARE(textOf(QStringLiteral("faceAThemeButton")), QStringLiteral("☀"));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceAThemeButton")));
        QCOMPARE(textOf(QStringLiteral("faceAThemeButton")), QStringLiteral("☾"));
        const QString prefs = m_folder + QStringLiteral("/preferences.json");
        static const QRegularExpression stored(QStringLiteral("\"face_a_theme_mode\"\\s*:\\s*\"light\""));
        QVERIFY(QTest::qWaitFor([&] {
            QFile file(prefs);
            return file.open(QIODevice::ReadOnly) && stored.match(QString::fromUtf8(file.readAll())).hasMatch();
        }, 5000));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestFaceAEndToEnd>(argc, argv);
}
#include "tst_face_a_e2e.moc"
