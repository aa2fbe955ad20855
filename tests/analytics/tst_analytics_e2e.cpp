// The usage dashboard and the sample server list in the real program, offscreen, against the
// service stand-in, the engine library stand-in and the real TavrelCli helper. With nothing
// recorded "今天" shows "暂无数据". The sample server list filters and sorts its eight samples
// and its connect runs the dialog's three steps to the detail page, recording no usage. Then the
// user connects for real, a known number of bytes is fetched through the engine's proxy, the
// user disconnects: "今天" shows one session of those bytes with its charts filled. After a
// restart (a process of its own on the same folder) the session is still there.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/drawn_sweep.h"
#include "tests/support/program_suite.h"
#include "tests/support/warning_capture.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::kHelperPort;
using tavrel::test::portOpen;
using json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

// What is fetched through the engine's proxy: 307 MiB shows as "0.3 GB" on the dashboard.
constexpr qint64 kFetched = 307LL * 1024 * 1024;
constexpr double kFetchedMb = double(kFetched) / (1024.0 * 1024.0);

// The stored usage that the restart carries into its fresh signed-in store.
const char* const kUsageKeys[] = {"analytics_sessions", "analytics_samples", "analytics_days", "connection_sessions"};

} // namespace

namespace {
// The key of a controller's `view` enum value ("Loaded").
QByteArray viewName(const QObject* controller)
{
    const QMetaObject* meta = controller->metaObject();
    const QMetaProperty view = meta->property(meta->indexOfProperty("view"));
    return view.enumerator().valueToKey(view.read(controller).toInt());
}
} // namespace

class TestAnalyticsEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    // The second start (tst_analytics_e2e_restart) runs in a process of its own on the first
    // one's folder: the program keeps one instance per folder for the life of a process.
    const bool m_restart = qEnvironmentVariableIsSet("TAVREL_ANALYTICS_E2E_RESTART");

    static QObject* objectIn(QQuickItem* item, const char* classSuffix)
    {
        for (QObject* o : item->children())
            if (QString::fromLatin1(o->metaObject()->className()).endsWith(QLatin1String(classSuffix))) return o;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = objectIn(child, classSuffix)) return found;
        return nullptr;
    }
    QObject* dashboard() const { return objectIn(m_program.root(), "AnalyticsDashboardController"); }

    static QQuickItem* namedIn(QQuickItem* item, const QString& name)
    {
        if (item->objectName() == name && tavrel::test::ProgramWindow::shown(item)) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = namedIn(child, name)) return found;
        return nullptr;
    }
    /// The text of the shown item `name` (a dashboard figure's `value`).
    QString textOf(const QString& name) const
    {
        QQuickItem* item = namedIn(m_program.root(), name);
        if (!item) return {};
        const QVariant text = item->property("text");
        return text.isValid() ? text.toString() : item->property("value").toString();
    }
    bool textBecomes(const QString& name, const QString& text) const
    {
        const bool done = QTest::qWaitFor([&] { return textOf(name) == text; }, kSettleLimitMs);
        if (!done) qWarning() << name << "reads" << textOf(name) << "not" << text;
        return done;
    }

    /// The names of the shown server cards, top to bottom.
    QStringList shownServers() const
    {
        static const QStringList names{"日本 - 东京", "美国 - 洛杉矶", "新加坡",          "香港",
                                       "韩国 - 首尔", "英国 - 伦敦",   "德国 - 法兰克福", "澳大利亚 - 悉尼"};
        QList<QPair<qreal, QString>> found;
        for (const QString& name : names)
            for (QQuickItem* item : m_program.itemsWithText(name))
                found.append({item->mapToScene(QPointF(0, 0)).y(), name});
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto& f : found) out << f.second;
        return out;
    }

    /// Opens the program signed in, once, with the start-up's gift offer out of the way.
    void openHome()
    {
        QVERIFY(m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; }));
    }

    /// Pushes the dashboard and chooses "今天"; waits for the loaded view.
    void openTodayOnTheDashboard()
    {
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/analytics')")));
        QVERIFY2(waitForText(QStringLiteral("测速数据分析")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("analyticsRangeButton")));
        QVERIFY(m_program.clickNamed(QStringLiteral("analyticsRange_today")));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QObject* c = dashboard();
                         return c && viewName(c) == QByteArrayLiteral("Loaded")
                             && m_program.itemsWithText(QStringLiteral("正在加载分析数据...")).isEmpty();
                     },
                     kSettleLimitMs),
                 qPrintable(allTexts()));
        const QVariantList ranges = dashboard()->property("timeRanges").toList();
        QVERIFY(std::any_of(ranges.begin(), ranges.end(), [](const QVariant& r) {
            return r.toMap()["name"] == "today" && r.toMap()["checked"].toBool();
        }));
    }

    /// While connected, the dashboard's live card shows the latest sample once one window has
    /// counted the transfer, and its texts (the 实时 badge on its tint among them) read on the
    /// window's pixels.
    void theLiveCardShowsTheTransfer()
    {
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/analytics')")));
        QVERIFY2(waitForText(QStringLiteral("测速数据分析")), qPrintable(allTexts()));
        const auto downloading = [&] {
            QObject* c = dashboard();
            const QVariantMap live = c ? c->property("live").toMap() : QVariantMap();
            // "12.3 Mbps"
            return live.value("shown").toBool()
                && live.value("download").toString().section(QLatin1Char(' '), 0, 0).toDouble() > 0.0
                && viewName(c) == QByteArrayLiteral("Loaded")
                && m_program.itemsWithText(QStringLiteral("正在加载分析数据...")).isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(downloading, 20000), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
        // The page on show's card (a page popped before may still be on its way out).
        QQuickItem* card = tavrel::test::findItem(m_program.root(), [&](QQuickItem* i) {
            return i->objectName() == QLatin1String("analyticsLiveCard")
                && tavrel::test::visibleWithin(i, m_program.root());
        });
        QVERIFY2(card, qPrintable(allTexts()));
        const QImage image = tavrel::test::settledImage(*m_program.window());
        const QStringList unreadable = tavrel::test::unreadableDrawnTexts(card, image, QStringLiteral("live card"));
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
        leaveThePage();
    }

    void leaveThePage()
    {
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.pop()")));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
    }

    /// Fetches `bytes` from the stand-in's tools host through the engine's mixed proxy, reading
    /// as it arrives; the number of body bytes read.
    qint64 fetchThroughTheProxy(qint64 bytes)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), kEngineProxyPort));
        QNetworkReply* reply =
            manager.get(QNetworkRequest(QUrl(m_backend.toolsPlain() + QStringLiteral("/bytes?n=%1").arg(bytes))));
        qint64 read = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { read += reply->readAll().size(); });
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 120000)) qWarning() << "fetch: no end in 120 s";
        read += reply->readAll().size();
        if (reply->error() != QNetworkReply::NoError) qWarning() << "fetch:" << reply->errorString();
        reply->deleteLater();
        return read;
    }

    /// The program's stored preferences.
    json storedPreferences() const
    {
        QFile file(tavrel::test::ProgramWindow::findFile(m_home, QStringLiteral("preferences.json")));
        if (!file.open(QIODevice::ReadOnly)) return json::object();
        return json::parse(file.readAll().toStdString(), nullptr, false);
    }

    /// The one recorded session of "今天" as the dashboard shows it.
    void theDashboardShowsTheSession()
    {
        openTodayOnTheDashboard();
        QVERIFY2(textBecomes(QStringLiteral("analyticsSummary_timeline"), QStringLiteral("1")), qPrintable(allTexts()));
        QVERIFY(textBecomes(QStringLiteral("analyticsSummary_data_usage"), QStringLiteral("0.3 GB")));
        QVERIFY2(waitForText(QStringLiteral("最近测速记录")), qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("analyticsSessionAmount_0")), QStringLiteral("0.3 GB"));
        QVERIFY(textOf(QStringLiteral("analyticsSessionAmount_1")).isEmpty());
        QVERIFY(!m_program.itemsWithText(QStringLiteral("日本")).isEmpty());

        // Every chart is drawn from what was recorded. The line's node answers nowhere here, so
        // no latency test measured anything: no average and no latency line, not 0 ms.
        QObject* c = dashboard();
        for (const char* chart : {"speedChart", "pie", "serverChart"})
            QVERIFY2(!c->property(chart).toMap()["empty"].toBool(), chart);
        QVERIFY(c->property("pingChart").toMap()["empty"].toBool());
        QCOMPARE(textOf(QStringLiteral("analyticsSummary_clock")), QStringLiteral("—"));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("暂无数据")).size() == 1, qPrintable(allTexts()));
        const QVariantList download = c->property("speedChart").toMap()["download"].toList();
        QVERIFY(std::any_of(download.begin(), download.end(), [](const QVariant& v) { return v.toDouble() > 0; }));

        // The line's bar is named as the connection named the line, and drawn so.
        const QVariantList bars = c->property("serverChart").toMap()["bars"].toList();
        QCOMPARE(bars.size(), 1);
        const QVariantMap bar = bars.front().toMap();
        const json sessions = json::parse(storedPreferences()["analytics_sessions"].get<std::string>(), nullptr, false);
        QCOMPARE(bar["label"].toString(), QString::fromStdString(sessions[0].value("serverName", "")));
        QVERIFY2(bar["label"].toString().startsWith(QStringLiteral("日本")), qPrintable(bar["label"].toString()));
        QVERIFY(bar["measured"].toBool());
        QVERIFY2(!m_program.itemsWithText(bar["label"].toString()).isEmpty(), qPrintable(allTexts()));
    }

public:
    TestAnalyticsEndToEnd() : ProgramSuite("TAVREL_ANALYTICS_E2E_HOME") { }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        // The stand-in of this process does not know the first one's session: the stored usage
        // is carried into a fresh signed-in store, as the first start left it on disk.
        json usage = json::object();
        if (m_restart) {
            const json stored = storedPreferences();
            QVERIFY(stored.is_object());
            for (const char* key : kUsageKeys) {
                QVERIFY2(stored.contains(key), key);
                usage[key] = stored[key];
            }
            QVERIFY(QFile::remove(tavrel::test::ProgramWindow::findFile(m_home, QStringLiteral("preferences.json"))));
        } else {
            QDir(m_home).removeRecursively();
            QDir().mkpath(m_home);
        }
        const QString folder = storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints());
        QVERIFY(!folder.isEmpty());
        if (m_restart) {
            QFile file(folder + QStringLiteral("/preferences.json"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            json stored = json::parse(file.readAll().toStdString(), nullptr, false);
            file.close();
            stored.update(usage);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray::fromStdString(stored.dump()));
        }
    }

    void cleanupTestCase() { endProgram(); }

    // Nothing recorded yet: "今天" has no session and every chart says "暂无数据".
    void anEmptyRangeShowsNoData()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        openHome();
        openTodayOnTheDashboard();
        QVERIFY(textBecomes(QStringLiteral("analyticsSummary_timeline"), QStringLiteral("0")));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("暂无数据")).size() >= 2, qPrintable(allTexts()));
        QVERIFY(m_program.itemsWithText(QStringLiteral("最近测速记录")).isEmpty());
        leaveThePage();
    }

    // The eight samples filtered, searched and sorted; connect runs the dialog's three steps and
    // opens the detail page, whose "断开" ends the demonstration. Nothing is recorded as usage.
    void theSampleServerListDemonstratesAConnection()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        openHome();
        // The page, its cards and its dialog say nothing wrong of themselves, the first
        // connect of the visit included (its dialog bound to a server not yet chosen did).
        tavrel::test::WarningCapture warnings;
        const auto pageWarnings = [&] {
            QStringList out;
            for (const QString& m : warnings.snapshot())
                for (const char* file :
                     {"/ServerList", "/ConnectionDialog.qml", "/ConnectionDetail", "/WallClimbingButton.qml"})
                    if (m.contains(QLatin1String(file)) && !out.contains(m)) out << m;
            return out;
        };
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/server-list')")));
        QVERIFY2(waitForText(QStringLiteral("服务器列表")), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
        QCOMPARE(shownServers(),
                 (QStringList{"日本 - 东京", "新加坡", "香港", "韩国 - 首尔", "美国 - 洛杉矶", "德国 - 法兰克福",
                              "英国 - 伦敦", "澳大利亚 - 悉尼"}));
        QCOMPARE(textOf("server-list-summary-0") + textOf("server-list-summary-1") + textOf("server-list-summary-2"),
                 QStringLiteral("823"));

        // Region "欧洲": DE before UK (the lower latency), summary 2, 0, 1.
        QVERIFY(m_program.click(QStringLiteral("地区: 全部")));
        QVERIFY(m_program.click(QStringLiteral("欧洲"), true));
        QVERIFY(textBecomes(QStringLiteral("server-list-summary-0"), QStringLiteral("2")));
        QCOMPARE(shownServers(), (QStringList{"德国 - 法兰克福", "英国 - 伦敦"}));
        QCOMPARE(textOf("server-list-summary-1") + textOf("server-list-summary-2"), QStringLiteral("01"));
        QVERIFY(m_program.click(QStringLiteral("地区: 欧洲")));
        QVERIFY(m_program.click(QStringLiteral("全部"), true));

        // Sort "负载": SG stays before DE (both 40 %).
        QVERIFY(m_program.click(QStringLiteral("排序: 推荐")));
        // The menu row, not a card's "负载 40%".
        QVERIFY(m_program.click(QStringLiteral("  负载")));
        QVERIFY(textBecomes(QStringLiteral("server-list-summary-0"), QStringLiteral("8")));
        QVERIFY(QTest::qWaitFor([&] { return shownServers().size() == 8; }, kSettleLimitMs));
        QTRY_COMPARE_WITH_TIMEOUT(shownServers(),
                                  (QStringList{"美国 - 洛杉矶", "日本 - 东京", "韩国 - 首尔", "新加坡",
                                               "德国 - 法兰克福", "英国 - 伦敦", "香港", "澳大利亚 - 悉尼"}),
                                  kSettleLimitMs);

        // A search that finds nothing shows the empty view with the summary at 0.
        QVERIFY(m_program.clickNamed(QStringLiteral("server-list-search")));
        QTest::keyClick(m_program.window(), 'x');
        QVERIFY2(waitForText(QStringLiteral("没有找到服务器")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("尝试调整筛选条件或搜索关键词")));
        QCOMPARE(textOf("server-list-summary-0") + textOf("server-list-summary-1") + textOf("server-list-summary-2"),
                 QStringLiteral("000"));
        QTest::keyClick(m_program.window(), Qt::Key_Backspace);
        QTest::keyClick(m_program.window(), 'j');
        QTest::keyClick(m_program.window(), 'p');
        QVERIFY(QTest::qWaitFor([&] { return shownServers() == QStringList{"日本 - 东京"}; }, kSettleLimitMs));

        // Connect: the three steps, the success, the dialog closes itself.
        QVERIFY(m_program.click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("验证服务器...")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("建立连接...")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("配置参数...")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("连接成功！")), qPrintable(allTexts()));
        QVERIFY2(gone(QStringLiteral("连接成功！")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("已连接到 日本 - 东京")), qPrintable(allTexts()));
        QVERIFY2(pageWarnings().isEmpty(), qPrintable(pageWarnings().join('\n')));

        // The detail page: zeros where nothing flows, "—" where nothing is known, the user's DNS.
        QVERIFY(m_program.click(QStringLiteral("查看详情")));
        QVERIFY2(waitForText(QStringLiteral("连接详情")), qPrintable(allTexts()));
        QVERIFY(m_program.itemsWithText(QStringLiteral("0.00 KB/s")).size() == 2);
        QVERIFY(m_program.itemsWithText(QStringLiteral("0.00 MB")).size() == 2);
        QCOMPARE(textOf(QStringLiteral("connection-detail-fact-协议")), QStringLiteral("—"));
        QCOMPARE(textOf(QStringLiteral("connection-detail-fact-加密")), QStringLiteral("—"));
        QCOMPARE(textOf(QStringLiteral("connection-detail-fact-IP地址")), QStringLiteral("—"));
        QCOMPARE(textOf(QStringLiteral("connection-detail-fact-DNS")), QStringLiteral("udp://8.8.4.4"));
        QCOMPARE(textOf(QStringLiteral("connection-detail-fact-服务器负载")), QStringLiteral("30%"));
        const QString elapsed = textOf(QStringLiteral("connection-detail-elapsed"));
        QVERIFY2(elapsed.startsWith(QStringLiteral("00:00:")), qPrintable(elapsed));
        QVERIFY(QTest::qWaitFor([&] { return textOf(QStringLiteral("connection-detail-elapsed")) != elapsed; },
                                kSettleLimitMs));

        // The button lies at the end of the page: scrolled to, as a user would.
        QQuickItem* scroll = namedIn(m_program.root(), QStringLiteral("connection-detail-scroll"));
        QVERIFY(scroll);
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
        QVERIFY(m_program.click(QStringLiteral("断开连接")));
        QVERIFY2(waitForText(QStringLiteral("确定要断开与 日本 - 东京 的连接吗？")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("断开")));
        QVERIFY2(waitForText(QStringLiteral("已断开连接")), qPrintable(allTexts()));
        QVERIFY(gone(QStringLiteral("连接详情")));
        QVERIFY(waitForText(QStringLiteral("服务器列表")));

        // The demonstration recorded no usage.
        const json stored = storedPreferences();
        for (const char* key : kUsageKeys) QVERIFY2(!stored.contains(key), key);
        leaveThePage();
        QVERIFY2(pageWarnings().isEmpty(), qPrintable(pageWarnings().join('\n')));
    }

    // A real connection, a known number of bytes through the engine's proxy, a disconnect:
    // "今天" shows that one session with those megabytes, and its charts are drawn.
    void aRealConnectionIsRecorded()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        openHome();
        // The drawer, the region list, a one-line region: the page closes itself.
        QVERIFY(m_program.click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("地区列表")), qPrintable(allTexts()));
        QVERIFY(m_program.click(QStringLiteral("地区列表")));
        QVERIFY2(waitForText(QStringLiteral("日本")), qPrintable(allTexts()));
        QVERIFY(m_program.click(QStringLiteral("日本")));
        QVERIFY2(waitForText(QStringLiteral("日本 · 免费线路"), kSettleLimitMs, true), qPrintable(allTexts()));

        QVERIFY(m_program.click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(portOpen(kEngineProxyPort));

        QCOMPARE(fetchThroughTheProxy(kFetched), kFetched);
        theLiveCardShowsTheTransfer();

        QVERIFY(m_program.click(QStringLiteral("已连接")));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([] { return !portOpen(kEngineProxyPort); }, kSettleLimitMs));

        // What was stored: one session whose bytes are those fetched, with the request and the
        // response's head on top (within one sample window's counting).
        QVERIFY(QTest::qWaitFor([&] { return storedPreferences().contains("analytics_sessions"); }, kSettleLimitMs));
        const json stored = storedPreferences();
        const json sessions = json::parse(stored["analytics_sessions"].get<std::string>(), nullptr, false);
        QVERIFY2(sessions.is_array() && sessions.size() == 1, stored.dump().c_str());
        const double recorded = sessions[0].value("dataTransferred", 0.0);
        QVERIFY2(recorded >= kFetchedMb && recorded < kFetchedMb + 0.1,
                 qPrintable(QStringLiteral("recorded %1 MB of %2").arg(recorded).arg(kFetchedMb)));
        QCOMPARE(stored["connection_sessions"].size(), std::size_t(1));

        theDashboardShowsTheSession();
    }

    // After a restart the session, its day and its samples are still there.
    void theSessionSurvivesARestart()
    {
        if (!m_restart) QSKIP("runs as a start of its own: tst_analytics_e2e_restart");
        openHome();
        theDashboardShowsTheSession();
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestAnalyticsEndToEnd>(argc, argv);
}
#include "tst_analytics_e2e.moc"
