// The real program with its hosted-page windows of the web engine, under Xvfb, against the
// service stand-in: the drawer's invitation entry resolves its redirect and opens the campaign
// window, whose page calls the bridge and reports the answers; "在线客服" opens its own window;
// nav.closePage and the bar's back
// button each close the window and take the page off once; a document of another origin gets
// no token and no requests; a page without the bridge is reloaded once and then given up,
// while a slow one opens normally. Everything the user does is a click on the main window;
// routes no screen links to are pushed by script.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/program_suite.h"

using Doc = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

class TestCampaignWindowEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QString m_token;

    bool waitForText(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return m_program.waitForText(text, timeoutMs);
    }

    /// Opens the program once, on the signed-in home page with the start-up offer taken.
    bool openProgram()
    {
        return m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; });
    }
    bool openDrawer() { return m_program.click(QStringLiteral("菜单")) && waitForText(QStringLiteral("退出登录")); }

    /// The shown windows of the web engine (their strip's title is the `heading` property).
    QList<QQuickWindow*> webWindows() const
    {
        QList<QQuickWindow*> out;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->property("heading").isValid())
                out << q;
        return out;
    }
    bool waitForWebWindow(int timeoutMs = kSettleLimitMs) const
    {
        return QTest::qWaitFor([&] { return webWindows().size() == 1; }, timeoutMs);
    }
    bool noWebWindow(int timeoutMs = kSettleLimitMs) const
    {
        return QTest::qWaitFor([&] { return webWindows().isEmpty(); }, timeoutMs);
    }
    QString location()
    {
        return m_program.evaluate(QStringLiteral("Navigator.location")).value_or(QVariant()).toString();
    }
    bool open(const QString& bizCode, const QString& url)
    {
        return m_program.runScript(QStringLiteral("Activities.open('%1', '%2')").arg(bizCode, url));
    }

    /// Requests the page host saw for `path`.
    int pageCount(const std::string& path)
    {
        int n = 0;
        for (const auto& entry : m_backend.log())
            if (entry.value("server", "") == "pages" && entry.value("path", "") == path) ++n;
        return n;
    }
    bool waitForPageCount(const std::string& path, int n, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return pageCount(path) >= n; }, timeoutMs);
    }

    /// The bodies the campaign pages reported, oldest first.
    std::vector<Doc> reports()
    {
        std::vector<Doc> out;
        for (const auto& entry : m_backend.log())
            if (entry.value("path", "") == "/pages/campaign-report" && entry.value("method", "") == "POST") {
                Doc body = Doc::parse(entry.value("body", ""), nullptr, false);
                if (!body.is_object())
                    QTest::qFail("a campaign page reported what is not a JSON object", __FILE__, __LINE__);
                out.push_back(body.is_object() ? std::move(body) : Doc::object());
            }
        return out;
    }
    /// The report after the first `before`, once it came.
    std::optional<Doc> reportAfter(std::size_t before, int timeoutMs = 60000)
    {
        std::optional<Doc> report;
        QTest::qWaitFor(
            [&] {
                const auto all = reports();
                if (all.size() > before) report = all[before];
                return report.has_value();
            },
            timeoutMs);
        return report;
    }
    static Doc answerOf(const Doc& report, const std::string& method, int nth = 0)
    {
        for (const auto& result : report.value("results", Doc::array()))
            if (result.is_object() && result.value("method", "") == method && nth-- == 0) return result;
        return Doc::object();
    }
    static int codeOf(const Doc& report, const std::string& method, int nth = 0)
    {
        return answerOf(report, method, nth).value("code", -1);
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_token = m_backend.issueToken(7);
        QVERIFY(!storeSession(m_token).isEmpty());
    }

    void cleanupTestCase() { endProgram(); }

    // The drawer's "邀请绑定": the redirect resolved, the campaign window opened on the page
    // host, the bridge's answers as the page saw them; the bar's back button closes it all.
    void inviteEntryOpensTheCampaignWindow()
    {
        QVERIFY(openProgram());
        const std::size_t before = reports().size();
        QVERIFY(openDrawer());
        QVERIFY(m_program.clickNamed(QStringLiteral("menu-invite")));
        QVERIFY(m_backend.waitForCount("/api/redirect/activity/invite", 1));
        QVERIFY2(waitForWebWindow(), qPrintable(allTexts()));
        const auto report = reportAfter(before);
        QVERIFY(report);
        QCOMPARE(QString::fromStdString(report->value("origin", "")), m_backend.pages());
        const Doc info = answerOf(*report, "app.getInfo");
        QCOMPARE(info.value("code", -1), 0);
        QVERIFY(info.contains("data") && info["data"].is_object() && !info["data"].empty());
        const Doc token = answerOf(*report, "user.getToken");
        QCOMPARE(token.value("code", -1), 0);
        QVERIFY(token.contains("data") && token["data"].is_object());
        QCOMPARE(QString::fromStdString(token["data"].value("token", "")), m_token);
        QCOMPARE(codeOf(*report, "http.request", 0), 0);
        QCOMPARE(codeOf(*report, "http.request", 1), 1001); // "//evil.example/x" refused
        QCOMPARE(codeOf(*report, "no.such.method"), 1002);
        QVERIFY2(waitForText(QStringLiteral("活动已在独立窗口打开")), qPrintable(allTexts()));

        QVERIFY(m_program.clickNamed(QStringLiteral("hostedBack")));
        QVERIFY(noWebWindow());
        QVERIFY(gone(QStringLiteral("活动已在独立窗口打开")));
        QCOMPARE(location(), QStringLiteral("/"));
    }

    // The drawer's "在线客服": its own window of 1080 × 760 on the service's page; closing
    // that window takes the page off.
    void customerServiceOpensItsOwnWindow()
    {
        QVERIFY(openProgram());
        QVERIFY(openDrawer());
        QVERIFY(m_program.clickNamed(QStringLiteral("menu-support")));
        QVERIFY2(waitForWebWindow(), qPrintable(allTexts()));
        QQuickWindow* window = webWindows().first();
        QCOMPARE(window->size(), QSize(1080, 760));
        QVERIFY2(waitForText(QStringLiteral("在线客服已在独立窗口打开")), qPrintable(allTexts()));

        window->close();
        QVERIFY(noWebWindow());
        QVERIFY(gone(QStringLiteral("在线客服已在独立窗口打开")));
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/"), kSettleLimitMs);
    }

    // nav.closePage answered: the window goes and the page leaves once (the page under it stays).
    void closePageClosesTheWindowOnce()
    {
        QVERIFY(openProgram());
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/support')")));
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/support"), kSettleLimitMs);
        const std::size_t before = reports().size();
        QVERIFY(open(QStringLiteral("campaign"), m_backend.pages() + QStringLiteral("/pages/campaign?close=1")));
        QVERIFY(waitForWebWindow());
        QVERIFY(reportAfter(before));
        QVERIFY(noWebWindow(20000));
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/support"), kSettleLimitMs);
        QTest::qWait(1000); // a second pop would come now
        QCOMPARE(location(), QStringLiteral("/support"));
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.go('/')")));
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/"), kSettleLimitMs);
    }

    // The window's document navigated to another origin: what needs the launched origin is
    // refused there.
    void foreignOriginGetsNoTokenAndNoRequests()
    {
        QVERIFY(openProgram());
        std::size_t before = reports().size();
        QVERIFY(open(QStringLiteral("campaign"), m_backend.pages() + QStringLiteral("/pages/campaign")));
        QVERIFY(waitForWebWindow());
        QVERIFY(reportAfter(before));

        QString foreign = m_backend.pages();
        foreign.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        QQuickItem* view = tavrel::test::findItem(webWindows().first()->contentItem(),
                                                  [](QQuickItem* i) { return i->inherits("QQuickWebEngineView"); });
        QVERIFY(view);
        before = reports().size();
        view->setProperty("url", QUrl(foreign + QStringLiteral("/pages/campaign")));
        const auto report = reportAfter(before);
        QVERIFY(report);
        QCOMPARE(QString::fromStdString(report->value("origin", "")), foreign);
        const std::pair<const char*, int> guarded[] = {{"user.getToken", 0}, {"http.request", 0}, {"http.request", 1}};
        for (const auto& [method, nth] : guarded) {
            const Doc answer = answerOf(*report, method, nth);
            QCOMPARE(answer.value("code", -1), 401);
            QCOMPARE(QString::fromStdString(answer.value("msg", "")), QStringLiteral("login required"));
            QVERIFY(!answer.contains("data"));
        }

        QVERIFY(m_program.clickNamed(QStringLiteral("hostedBack")));
        QVERIFY(noWebWindow());
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/"), kSettleLimitMs);
    }

    // A page that never starts the bridge is reloaded once, then given up with the window
    // closed; a page answered 3 s late opens normally. On the real clock: about 30 s.
    void silentPageIsGivenUpSlowPageOpens()
    {
        QVERIFY(openProgram());
        QVERIFY(open(QStringLiteral("plain"), m_backend.pages() + QStringLiteral("/pages/plain")));
        QVERIFY(waitForWebWindow());
        QVERIFY(waitForPageCount("/pages/plain", 1, kSettleLimitMs));
        QVERIFY(waitForPageCount("/pages/plain", 2, kSettleLimitMs));
        QVERIFY2(waitForText(QStringLiteral("活动页面初始化超时，请重新加载"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(noWebWindow());
        QCOMPARE(pageCount("/pages/plain"), 2);
        QVERIFY(m_program.clickNamed(QStringLiteral("hostedBack")));
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/"), kSettleLimitMs);

        const std::size_t before = reports().size();
        QVERIFY(open(QStringLiteral("slow"), m_backend.pages() + QStringLiteral("/pages/slow")));
        QVERIFY(waitForWebWindow());
        QVERIFY(reportAfter(before));
        QVERIFY2(waitForText(QStringLiteral("活动已在独立窗口打开")), qPrintable(allTexts()));
        QVERIFY(m_program.itemsWithText(QStringLiteral("活动页面初始化超时，请重新加载")).isEmpty());
        QVERIFY(m_program.clickNamed(QStringLiteral("hostedBack")));
        QVERIFY(noWebWindow());
    }
};

int main(int argc, char** argv)
{
    // Chromium as root runs only without its sandbox; the machine has no network and no GPU.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    // As the program does: the engine's library comes with the first page, but needs shared
    // OpenGL contexts and the OpenGL scene graph from before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return tavrel::test::runProgramSuite<TestCampaignWindowEndToEnd>(argc, argv);
}
#include "tst_campaign_window_e2e.moc"
