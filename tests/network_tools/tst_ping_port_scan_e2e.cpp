// Face A's ping and port-scan tools in the real program, offscreen, driven by clicks against
// listeners this test opens on loopback (the probe ports come from the settings, since 80 and
// 443 cannot be bound here). Ping: five probes with no loss, their chart points and cards, a
// history card; a cancelled run keeps the probes it made; a host with a port is refused and a
// name that does not resolve fails without a record. Port scan:
// open, refused and silent (full accept queue) ports, progress by batches of ten, and a scan
// that stops when its page goes. Real clock: about 40 s.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "tests/network_tools/loopback_listeners.h"
#include "tests/support/program_suite.h"
#include "tests/support/rendered_contrast.h"

using tavrel::test::findNamed;
using tavrel::test::kSettleLimitMs;

class TestPingPortScanEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QTcpServer m_pingTarget;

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
    int shownCount(const QString& name) const
    {
        return int(tavrel::test::findItems(m_program.root(), [&](QQuickItem* i) {
                       return i->objectName() == name && tavrel::test::ProgramWindow::shown(i);
                   }).size());
    }
    /// The busy mark `name` draws while its run goes: some pixel of its box stands 3:1 from what
    /// lies around it (a mark that draws nothing measures 1).
    void holdBusyMark(const QString& name)
    {
        QQuickItem* mark = findNamed(m_program.root(), name);
        QVERIFY2(mark && tavrel::test::ProgramWindow::shown(mark), qPrintable(name));
        const QImage image = m_program.window()->grabWindow();
        const auto ink = tavrel::test::drawnInk(image, tavrel::test::imageBox(mark, mark->boundingRect(), image));
        QVERIFY2(ink && ink->ratio >= 3.0,
                 qPrintable(QStringLiteral("%1: %2 on %3")
                                .arg(name)
                                .arg(ink ? ink->ratio : 0, 0, 'f', 2)
                                .arg(ink ? ink->background.name() : QString())));
    }
    /// The cards the history sheet shows once it has some (every caller expects at least one).
    int historyCards(const QString& button, const QString& card)
    {
        if (!m_program.clickNamed(button)) return -1;
        if (QTest::qWaitFor([&] { return shownCount(card) > 0; }, kSettleLimitMs))
            QTest::qWait(400); // the rest of the list, when it has more than one
        const int n = shownCount(card);
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
        QTest::qWait(300);
        return n;
    }
    /// `count` consecutive loopback ports that nothing listens on.
    static quint16 freeRun(int count)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const quint16 base = tavrel::test::refusingPort();
            if (base == 0 || base > 65535 - count) continue;
            bool free = true;
            for (int i = 0; i < count && free; ++i) {
                QTcpServer s;
                free = s.listen(QHostAddress::LocalHost, quint16(base + i));
            }
            if (free) return base;
        }
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        QVERIFY(m_pingTarget.listen(QHostAddress::LocalHost, 0));
        const QString folder = storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints());
        QVERIFY(!folder.isEmpty());
        // The probe ports: the test's listener, then one that refuses.
        const QString settingsPath = QString::fromUtf8(qgetenv("TAVREL_SETTINGS"));
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto settings = nlohmann::ordered_json::parse(file.readAll().toStdString());
        file.close();
        settings["pingProbePorts"] = {int(m_pingTarget.serverPort()), int(tavrel::test::refusingPort())};
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(settings.dump()));
        file.close();
        qputenv("TAVREL_FACE", "A");
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能"), kSettleLimitMs), qPrintable(allTexts()));
    }

    void pingLoopback()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_Ping")));
        QVERIFY(waitForText(QStringLiteral("开始测试"), kSettleLimitMs, true));
        QCOMPARE(textOf(QStringLiteral("pingCountText")), QStringLiteral("10 次"));
        // The slider's left end: 5 probes.
        QQuickItem* slider = findNamed(m_program.root(), QStringLiteral("pingCountSlider"));
        QVERIFY(slider);
        const QPoint left =
            slider->mapToScene(QPointF(slider->property("leftPadding").toReal() + 1, slider->height() / 2)).toPoint();
        QTest::mousePress(m_program.window(), Qt::LeftButton, {}, left);
        QTest::mouseRelease(m_program.window(), Qt::LeftButton, {}, left);
        QTRY_COMPARE(textOf(QStringLiteral("pingCountText")), QStringLiteral("5 次"));

        type(QStringLiteral("pingHostField"), QStringLiteral("127.0.0.1"));
        QVERIFY(m_program.clickNamed(QStringLiteral("pingStartButton")));
        QVERIFY2(waitForText(QStringLiteral("测试中"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("重新测试"), kSettleLimitMs, true), qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("pingSent")), QStringLiteral("5"));
        QCOMPARE(textOf(QStringLiteral("pingReceived")), QStringLiteral("5"));
        QCOMPARE(textOf(QStringLiteral("pingLoss")), QStringLiteral("0.0%"));
        QCOMPARE(textOf(QStringLiteral("pingStatsAddress")), QStringLiteral("127.0.0.1"));
        QCOMPARE(shownCount(QStringLiteral("pingChartPoint")), 5);
        QCOMPARE(shownCount(QStringLiteral("pingResultCard")), 5);
        // The chart counts the probes as their cards do: from 1.
        QQuickItem* chart = findNamed(m_program.root(), QStringLiteral("pingChart"));
        QVERIFY(chart);
        QStringList labels;
        for (QQuickItem* point :
             tavrel::test::findItems(chart, [](QQuickItem* i) { return i->objectName() == u"pingChartPoint"; }))
            for (QQuickItem* child : point->childItems()) labels << child->property("text").toString();
        QCOMPARE(labels, (QStringList{"1", "2", "3", "4", "5"}));
        QVERIFY(waitForText(QStringLiteral("Ping #1"), kSettleLimitMs));
        // The port that answered, not a made-up TTL.
        QVERIFY(waitForText(QStringLiteral("端口 %1").arg(m_pingTarget.serverPort()), kSettleLimitMs));
        QVERIFY(!waitForText(QStringLiteral("TTL"), 200, true));
        QCOMPARE(historyCards(QStringLiteral("pingHistoryButton"), QStringLiteral("pingHistoryCard")), 1);
    }

    // "取消" keeps the probes made on screen, said to be cut short (no green mark); a run cut
    // short enters no history.
    void pingCancelKeepsWhatWasMeasured()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("pingAgainButton")));
        QVERIFY(waitForText(QStringLiteral("开始测试"), kSettleLimitMs, true));
        QCOMPARE(textOf(QStringLiteral("pingCountText")), QStringLiteral("5 次"));
        QVERIFY(m_program.clickNamed(QStringLiteral("pingStartButton")));
        QVERIFY(waitForText(QStringLiteral("测试中 1 / 5"), kSettleLimitMs));
        holdBusyMark(QStringLiteral("pingBusy"));
        QVERIFY(m_program.clickNamed(QStringLiteral("pingCancelButton")));
        QVERIFY2(waitForText(QStringLiteral("重新测试"), kSettleLimitMs, true), qPrintable(allTexts()));
        const int sent = textOf(QStringLiteral("pingSent")).toInt();
        QVERIFY2(sent >= 1 && sent < 5, qPrintable(textOf(QStringLiteral("pingSent"))));
        QCOMPARE(textOf(QStringLiteral("pingReceived")), QString::number(sent));
        QCOMPARE(textOf(QStringLiteral("pingLoss")), QStringLiteral("0.0%"));
        QCOMPARE(textOf(QStringLiteral("pingStatsNote")),
                 QStringLiteral("已取消：完成 %1 / 5 次，未发送的不计入").arg(sent));
        QQuickItem* mark = findNamed(m_program.root(), QStringLiteral("pingStatsMark"));
        QVERIFY(mark);
        QVERIFY2(!mark->property("assetName").toString().endsWith(QStringLiteral("check.svg")),
                 qPrintable(mark->property("assetName").toString()));
        QCOMPARE(historyCards(QStringLiteral("pingHistoryButton"), QStringLiteral("pingHistoryCard")), 1);
    }

    // A host that is no host is refused before anything is sent; a name without an address
    // is a failure, not "5 sent / 0 received", and enters no history.
    void pingUnresolvable()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("pingAgainButton")));
        QVERIFY(waitForText(QStringLiteral("开始测试"), kSettleLimitMs, true));
        type(QStringLiteral("pingHostField"), QStringLiteral("127.0.0.1:36381"));
        QQuickItem* start = findNamed(m_program.root(), QStringLiteral("pingStartButton"));
        QVERIFY(start);
        const QPointF startAt = start->mapToScene(QPointF(0, 0));
        QVERIFY(m_program.clickNamed(QStringLiteral("pingStartButton")));
        QVERIFY2(waitForText(QStringLiteral("不要带端口号"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY(!waitForText(QStringLiteral("测试中"), 300, true));
        // The words came without moving the button under the pointer, and go once the host
        // is put right, again without moving it.
        QCOMPARE(start->mapToScene(QPointF(0, 0)), startAt);
        QVERIFY(m_program.clickNamed(QStringLiteral("pingHostField")));
        QTest::keyClick(m_program.window(), Qt::Key_End);
        QTest::keyClick(m_program.window(), Qt::Key_Backspace);
        QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("pingFormFailure")).isEmpty(); }, kSettleLimitMs),
                 qPrintable(textOf(QStringLiteral("pingFormFailure"))));
        QCOMPARE(start->mapToScene(QPointF(0, 0)), startAt);

        type(QStringLiteral("pingHostField"), QStringLiteral("no-such-host.invalid"));
        QVERIFY(m_program.clickNamed(QStringLiteral("pingStartButton")));
        QVERIFY2(waitForText(QStringLiteral("测试失败: "), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("开始测试"), kSettleLimitMs, true));
        QCOMPARE(shownCount(QStringLiteral("pingSent")), 0);
        QCOMPARE(shownCount(QStringLiteral("pingChartPoint")), 0);
        QCOMPARE(historyCards(QStringLiteral("pingHistoryButton"), QStringLiteral("pingHistoryCard")), 1);
    }

    // Twelve ports: two open, two silent (one in each batch), eight refused.
    void portScanRange()
    {
        const quint16 base = freeRun(30);
        QVERIFY(base != 0);
        QTcpServer open1, open2;
        QVERIFY(open1.listen(QHostAddress::LocalHost, quint16(base + 1)));
        QVERIFY(open2.listen(QHostAddress::LocalHost, quint16(base + 4)));
        tavrel::test::FullBacklogListener silent1(quint16(base + 6)), silent2(quint16(base + 11));
        QVERIFY(silent1.ok() && silent2.ok());

        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QVERIFY(m_program.clickNamed(QStringLiteral("toolCard_端口扫描")));
        QVERIFY(waitForText(QStringLiteral("开始扫描"), kSettleLimitMs, true));
        QVERIFY(waitForText(QStringLiteral("端口扫描工具")));
        type(QStringLiteral("portScanHostField"), QStringLiteral("127.0.0.1"));
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanMode_2")));
        type(QStringLiteral("portScanStartField"), QString::number(base));
        type(QStringLiteral("portScanEndField"), QString::number(base + 11));

        // A bad range is refused before anything is tried.
        type(QStringLiteral("portScanEndField"), QStringLiteral("70000"));
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanButton")));
        QVERIFY(waitForText(QStringLiteral("扫描失败: 端口须在 1 到 65535 之间"), kSettleLimitMs));
        QTest::qWait(4200);
        type(QStringLiteral("portScanEndField"), QString::number(base + 11));

        QVERIFY(m_program.clickNamed(QStringLiteral("portScanButton")));
        QStringList seen;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kSettleLimitMs) {
            const QString percent = textOf(QStringLiteral("portScanPercent"));
            const bool scanning = findNamed(m_program.root(), QStringLiteral("portScanPercent"))->isVisible();
            if (!scanning && !seen.isEmpty()) break;
            if (scanning && (seen.isEmpty() || seen.last() != percent)) seen << percent;
            QTest::qWait(20);
        }
        // Progress comes by batches: nothing between none and the first ten.
        QCOMPARE(seen, (QStringList{"0.0%", "83.3%"}));
        QVERIFY2(waitForText(QStringLiteral("开放端口 (2)"), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("portScanTotal")), QStringLiteral("12"));
        QCOMPARE(textOf(QStringLiteral("portScanOpen")), QStringLiteral("2"));
        QCOMPARE(textOf(QStringLiteral("portScanClosed")), QStringLiteral("8")); // the two silent ones count in neither
        QCOMPARE(shownCount(QStringLiteral("portScanPortCard")), 2);
        QVERIFY(waitForText(QStringLiteral("端口 %1").arg(base + 1), kSettleLimitMs));
        QVERIFY(waitForText(QStringLiteral("未知服务"), kSettleLimitMs));
        QCOMPARE(historyCards(QStringLiteral("portScanHistoryButton"), QStringLiteral("portScanHistoryCard")), 1);

        // Start "abc" with an empty end is refused with a message, nothing scanned.
        type(QStringLiteral("portScanStartField"), QStringLiteral("abc"));
        QQuickItem* endField = findNamed(m_program.root(), QStringLiteral("portScanEndField"));
        QVERIFY(endField);
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanEndField")));
        QTest::keyClick(m_program.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_program.window(), Qt::Key_Backspace);
        QTRY_COMPARE(endField->property("text").toString(), QString());
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanButton")));
        QVERIFY2(waitForText(QStringLiteral("请输入结束端口"), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(historyCards(QStringLiteral("portScanHistoryButton"), QStringLiteral("portScanHistoryCard")), 1);
        type(QStringLiteral("portScanStartField"), QString::number(base));

        // "停止" ends a scan: the third batch is never tried and nothing is stored.
        QTcpServer stopped;
        QVERIFY(stopped.listen(QHostAddress::LocalHost, quint16(base + 27)));
        int stoppedConnections = 0;
        connect(&stopped, &QTcpServer::newConnection, this, [&] { ++stoppedConnections; });
        type(QStringLiteral("portScanEndField"), QString::number(base + 29));
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanButton")));
        QVERIFY(waitForText(QStringLiteral("扫描中... 端口 -"), kSettleLimitMs, true));
        holdBusyMark(QStringLiteral("portScanBusy"));
        // The summary tells of this scan, not of the twelve ports before.
        QCOMPARE(textOf(QStringLiteral("portScanTotal")), QStringLiteral("0"));
        QCOMPARE(textOf(QStringLiteral("portScanOpen")), QStringLiteral("0"));
        QCOMPARE(textOf(QStringLiteral("portScanSummaryNote")), QStringLiteral("扫描中：已完成 0 / 30 个端口"));
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanStopButton")));
        QVERIFY2(waitForText(QStringLiteral("扫描已停止"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("开始扫描"), kSettleLimitMs, true));
        QVERIFY2(textOf(QStringLiteral("portScanSummaryNote")).startsWith(QStringLiteral("已停止：只扫描了 ")),
                 qPrintable(textOf(QStringLiteral("portScanSummaryNote"))));
        QVERIFY(textOf(QStringLiteral("portScanTotal")) != u"12");
        QTest::qWait(6000); // what the stopped scan's later batches would have taken
        QCOMPARE(stoppedConnections, 0);
        QCOMPARE(historyCards(QStringLiteral("portScanHistoryButton"), QStringLiteral("portScanHistoryCard")), 1);

        // Thirty ports, three batches; leaving during the first stops the scan: the listener in
        // the third batch never sees a connection and the history keeps only the first scan.
        QTcpServer late;
        QVERIFY(late.listen(QHostAddress::LocalHost, quint16(base + 25)));
        int lateConnections = 0;
        connect(&late, &QTcpServer::newConnection, this, [&] { ++lateConnections; });
        type(QStringLiteral("portScanEndField"), QString::number(base + 29));
        QVERIFY(m_program.clickNamed(QStringLiteral("portScanButton")));
        QVERIFY(waitForText(QStringLiteral("扫描中... 端口 -"), kSettleLimitMs, true));
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(waitForText(QStringLiteral("核心功能"), kSettleLimitMs));
        QTest::qWait(6000);
        QCOMPARE(lateConnections, 0);
        QVERIFY(m_program.clickNamed(QStringLiteral("toolCard_端口扫描")));
        QVERIFY(waitForText(QStringLiteral("端口扫描工具"), kSettleLimitMs));
        QCOMPARE(historyCards(QStringLiteral("portScanHistoryButton"), QStringLiteral("portScanHistoryCard")), 1);
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestPingPortScanEndToEnd>(argc, argv);
}
#include "tst_ping_port_scan_e2e.moc"
