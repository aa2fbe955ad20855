// The speed test in the real program, offscreen, against the service stand-in and its tools
// host: the user opens "/speed-test" (no face B screen links to it yet, so the route is pushed),
// runs the test, sees 40 samples whose download and upload figures add up to what the stand-in
// served and its sink took,
// finds the run in the records, runs the diagnostics against an open and a closed loopback
// port and reads this machine's facts. After a restart with the test endpoints unreachable, the
// record is still listed and a run ends in "测速失败". One run takes about 12 s of real time.
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSysInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/program_suite.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::kHelperPort;
using tavrel::test::portOpen;
using json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

class TestSpeedTestEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    // The second start (tst_speed_test_e2e_restart) runs in a process of its own on the first
    // one's folder: the program keeps one instance per folder for the life of a process.
    const bool m_restart = qEnvironmentVariableIsSet("TAVREL_SPEED_E2E_RESTART");

    /// The speed test page's controller, read as the page reads it (a child of the page item).
    static QObject* controllerIn(QQuickItem* item)
    {
        for (QObject* o : item->children())
            if (QString::fromLatin1(o->metaObject()->className()).endsWith("SpeedTestPageController")) return o;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = controllerIn(child)) return found;
        return nullptr;
    }
    QObject* controller() const { return controllerIn(m_program.root()); }

    static QQuickItem* namedIn(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name && tavrel::test::ProgramWindow::shown(item)) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = namedIn(child, name)) return found;
        return nullptr;
    }
    QQuickItem* named(const QString& name) const { return namedIn(m_program.root(), name); }

    bool type(const QString& objectName, const QString& text)
    {
        if (!m_program.clickNamed(objectName)) return false;
        QQuickItem* field = named(objectName);
        if (!field) return false;
        field->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(m_program.window(), c.toLatin1());
        const bool typed = QTest::qWaitFor([&] { return field->property("text").toString() == text; }, kSettleLimitMs);
        if (!typed) qWarning() << objectName << "reads" << field->property("text").toString();
        return typed;
    }

    /// A count the stand-in keeps: `key` of what GET `path` answers on its plain listener.
    qint64 standInCount(const char* path, const char* key)
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_backend.toolsPlain() + QLatin1String(path))));
        QTest::qWaitFor([&] { return reply->isFinished(); }, kSettleLimitMs);
        const json answer = json::parse(reply->readAll().toStdString(), nullptr, false);
        reply->deleteLater();
        return answer.is_object() ? answer.value(key, qint64(-1)) : -1;
    }
    /// Every byte the stand-in's upload sink has taken.
    qint64 uploadedBytes() { return standInCount("/speed-test/upload", "received"); }
    /// Every download byte the stand-in has handed to a connection.
    qint64 servedBytes() { return standInCount("/speed-test/served", "served"); }

    static quint16 closedPort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const quint16 port = server.serverPort();
        server.close();
        return port;
    }

    /// Opens the program signed in and pushes the speed test's route.
    void openSpeedTest()
    {
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/speed-test')")));
        QVERIFY2(waitForText(QStringLiteral("网速检测")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("开始测速")), qPrintable(allTexts()));
    }

    /// The speed test page's phases (its controller's `View`) that the runs go through.
    static constexpr int kPreparing = 1;
    static constexpr int kError = 4;
    /// The page watched for runs, the runs it started (each shows "正在准备..." first) and the
    /// phase it was in.
    QPointer<QObject> m_speedPage;
    int m_runsStarted = 0;
    int m_lastView = 0;
    int speedView() const { return m_speedPage ? m_speedPage->property("view").toInt() : -1; }

public:
    TestSpeedTestEndToEnd() : ProgramSuite("TAVREL_SPEED_E2E_HOME") { }

public slots:
    void speedPageChanged()
    {
        const int view = speedView();
        if (view == kPreparing && m_lastView != kPreparing) ++m_runsStarted;
        m_lastView = view;
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        json endpoints = m_backend.toolEndpoints();
        if (m_restart) {
            // The test endpoints unreachable: a port nothing listens on.
            const QString dead = QStringLiteral("https://127.0.0.1:%1/speed-test/").arg(closedPort());
            for (auto& [name, url] : endpoints.items())
                if (QString::fromStdString(name).startsWith("speedTest"))
                    url = (dead + QString::fromStdString(name)).toStdString();
        } else {
            QDir(m_home).removeRecursively();
            QDir().mkpath(m_home);
        }
        // The stand-in of this process does not know the first one's session: the stored runs
        // are carried into a fresh signed-in store, as the first start left them on disk.
        json records;
        const QString prefs = tavrel::test::ProgramWindow::findFile(m_home, QStringLiteral("preferences.json"));
        if (m_restart) {
            QFile file(prefs);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const json stored = json::parse(file.readAll().toStdString(), nullptr, false);
            QVERIFY(stored.is_object() && stored.contains("speed_test_records"));
            records = stored["speed_test_records"];
            file.close();
            QVERIFY(QFile::remove(prefs));
        }
        const QString folder = storeSession(m_backend.issueToken(7), QStringLiteral("7"), endpoints);
        QVERIFY(!folder.isEmpty());
        if (m_restart) {
            QFile file(folder + QStringLiteral("/preferences.json"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            json stored = json::parse(file.readAll().toStdString(), nullptr, false);
            file.close();
            stored["speed_test_records"] = records;
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::fromStdString(stored.dump()));
        }
    }

    void cleanupTestCase() { endProgram(); }

    // A run against the stand-in: preparing, the three phases, 40 samples, the result, and
    // the upload's figures add up to what the sink took (within one request and the windows).
    void runsAgainstTheStandIn()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        openSpeedTest();
        const qint64 before = uploadedBytes();
        const qint64 servedBefore = servedBytes();
        QVERIFY(before >= 0 && servedBefore >= 0);
        QVERIFY(m_program.click(QStringLiteral("开始测速")));
        QVERIFY2(waitForText(QStringLiteral("正在准备...")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("测试延迟"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("测试下载速度"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("测试上传速度"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("测速完成"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("实时速度曲线")));
        QVERIFY(waitForText(QStringLiteral("综合测速服务器")));

        QObject* page = controller();
        QVERIFY(page);
        QCOMPARE(page->property("sampleCount").toInt(), 40);
        const QVariantMap chart = page->property("chart").toMap();
        const QVariantList down = chart["download"].toList();
        const QVariantList up = chart["upload"].toList();
        double uploadedByWindows = 0, downloadedByWindows = 0;
        double previousX = 0;
        int downloadWindows = 0;
        for (int i = 0; i < 40; ++i) {
            const double x = up[i].toMap()["x"].toDouble();
            QVERIFY(x <= chart["xMax"].toDouble());
            if (i < 20) {
                // A window may see nothing while a loaded machine stalls the stand-in: that is
                // measured too.
                if (down[i].toMap()["y"].toDouble() > 0) ++downloadWindows;
                downloadedByWindows += down[i].toMap()["y"].toDouble() * 1e6 / 8 * (x - previousX);
                QCOMPARE(up[i].toMap()["y"].toDouble(), 0.0);
            } else {
                QCOMPARE(down[i].toMap()["y"].toDouble(), 0.0);
                // Megabits per second over the window's own length.
                uploadedByWindows += up[i].toMap()["y"].toDouble() * 1e6 / 8 * (x - previousX);
            }
            previousX = x;
        }
        QVERIFY2(downloadWindows >= 10, qPrintable(QString::number(downloadWindows)));
        // What the stand-in served and the client did not count is what was still on its way
        // when the phase ended: Qt's and the kernel's buffers on both ends, a few megabytes.
        const qint64 served = servedBytes() - servedBefore;
        QVERIFY2(served > 0 && downloadedByWindows <= double(served) * 1.1
                     && downloadedByWindows >= double(served) * 0.9 - double(16 << 20),
                 qPrintable(QStringLiteral("measured %1, stand-in served %2").arg(downloadedByWindows).arg(served)));
        const qint64 taken = uploadedBytes() - before;
        const double chunk = 2 << 20;
        QVERIFY2(taken > 0, qPrintable(QString::number(taken)));
        QVERIFY2(std::abs(uploadedByWindows - double(taken)) <= double(taken) * 0.1 + 2 * chunk,
                 qPrintable(QStringLiteral("measured %1, sink took %2").arg(uploadedByWindows).arg(taken)));

        // The records page lists the run.
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-history")));
        QVERIFY2(waitForText(QStringLiteral("平均数据 (1/300 条记录)")), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("综合测速")).isEmpty());
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-back")));
        QVERIFY(gone(QStringLiteral("测速记录")));
    }

    // Diagnostics: an open loopback port rates "优秀" with no loss, a closed one loses all.
    void diagnosticsOnLoopback()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-diagnostics")));
        QVERIFY2(waitForText(QStringLiteral("网络诊断工具")), qPrintable(allTexts()));
        const QUrl tools(m_backend.toolsPlain());
        QVERIFY(type(QStringLiteral("diagnostics-server"), QStringLiteral("127.0.0.1:%1").arg(tools.port())));
        QVERIFY(m_program.click(QStringLiteral("开始诊断")));
        QVERIFY2(waitForText(QStringLiteral("诊断结果"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY2(gone(QStringLiteral("诊断中...")), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("0.00%")).isEmpty());
        QVERIFY(m_program.itemsWithText(QStringLiteral("优秀")).size() >= 2);

        // A closed port's refusal is the host's answer: no loss.
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        QVERIFY(type(QStringLiteral("diagnostics-server"), closed));
        QVERIFY(m_program.click(QStringLiteral("开始诊断")));
        // The new result names the closed port as its server and its address.
        QVERIFY2(QTest::qWaitFor([&] { return m_program.itemsWithText(closed).size() >= 2; }, kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY2(gone(QStringLiteral("诊断中...")), qPrintable(allTexts()));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("100.00%")).isEmpty(), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("0.00%")).isEmpty());
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-back")));
        QVERIFY(gone(QStringLiteral("网络诊断工具")));
    }

    // System information: this machine's OS, and "-" where a desktop has no cellular network.
    void systemInformation()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-system-info")));
        QVERIFY2(waitForText(QStringLiteral("设备信息")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QSysInfo::prettyProductName()), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("移动网络")));
        QVERIFY(m_program.itemsWithText(QStringLiteral("-")).size() >= 4);
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-back")));
    }

    // After a restart the run is still listed; with the test endpoints unreachable a run ends
    // in "测速失败" with its reason.
    void afterARestartWithTheEndpointsUnreachable()
    {
        if (!m_restart) QSKIP("runs as a start of its own: tst_speed_test_e2e_restart");
        openSpeedTest();
        // The start-up's offers may still be on their way in over the page.
        QVERIFY2(
            QTest::qWaitFor([&] { return m_program.clickNamed(QStringLiteral("speed-test-history")); }, kSettleLimitMs),
            qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("平均数据 (1/300 条记录)")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-back")));
        QVERIFY(gone(QStringLiteral("测速记录")));

        QVERIFY(m_program.click(QStringLiteral("开始测速")));
        QVERIFY2(waitForText(QStringLiteral("测速失败"), kSettleLimitMs), qPrintable(allTexts()));
        // A refused probe proves the host answered: the run gets as far as the download, which
        // fails with the reason in the client's words.
        QVERIFY2(waitForText(QStringLiteral("下载失败: 连接被拒绝"), kSettleLimitMs), qPrintable(allTexts()));

        // "重新测试" tests again: a double click on it starts one run, which fails as the first
        // did; a click of its own afterwards starts the next. A run shows "正在准备..." first.
        m_speedPage = controller();
        QVERIFY(m_speedPage);
        m_lastView = speedView();
        QVERIFY(connect(m_speedPage, SIGNAL(changed()), this, SLOT(speedPageChanged())));
        const auto ranAndFailed = [&](int expected) {
            return QTest::qWaitFor([&] { return m_runsStarted >= expected && speedView() == kError; }, kSettleLimitMs);
        };
        QVERIFY(m_program.doubleClick(QStringLiteral("重新测试")));
        QVERIFY2(ranAndFailed(1), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("下载失败: 连接被拒绝")));
        QCOMPARE(m_runsStarted, 1);
        QVERIFY(m_program.click(QStringLiteral("重新测试")));
        QVERIFY2(ranAndFailed(2), qPrintable(allTexts()));
        QCOMPARE(m_runsStarted, 2);
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestSpeedTestEndToEnd>(argc, argv);
}
#include "tst_speed_test_e2e.moc"
