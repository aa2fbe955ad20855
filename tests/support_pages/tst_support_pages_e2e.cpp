// The real program, end to end and offscreen, against the service stand-in, in a zone eight
// hours from UTC: the drawer's unread badge, "系统公告" listing and marking read (the badge gone
// at the next opening) with pull to refresh on the list, error and empty views, and one load
// for a double click on the error view's "重新加载"; "问题反馈"
// sending a connection problem, the page closing, the list showing it unreplied and, after the
// service's reply and a pull, replied with the reply's local time; the support chat sending
// to the service; the toast test page's toasts and HUD. Everything by clicks and keys.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

#include <unistd.h>

#include "tests/support/program_suite.h"

using Json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

class TestSupportPagesEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    bool toastsGone()
    {
        return QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs);
    }
    /// The drawer's badge on "系统公告", empty when none shows.
    QString badge() const
    {
        QQuickItem* b = named(QStringLiteral("menu-badge"));
        if (!b) return {};
        const auto texts = tavrel::test::findItems(b, [](QQuickItem* i) { return i->inherits("QQuickText"); });
        return texts.isEmpty() ? QString() : texts.first()->property("text").toString();
    }
    /// Clicks the shown field named `name` and types `text` (plain ASCII) into it.
    bool type(const QString& name, const QString& text)
    {
        if (!m_program.clickNamed(name)) return false;
        QTest::qWait(50);
        for (const QChar ch : text) QTest::keyClick(window(), ch.toLatin1());
        return true;
    }
    /// Pulls the page's content down past a quarter of the window's height and lets go.
    void pull()
    {
        QPoint at(200, 150);
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 50; ++i) {
            at.ry() += 10;
            QTest::mouseMove(window(), at, 16);
        }
        QTest::qWait(50);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    }
    /// Pulls and waits for one more request of `path`.
    bool pullReloads(const std::string& path)
    {
        const int before = m_backend.count(path);
        QTest::qWait(1200); // the page at rest, the last pull's indicator gone
        pull();
        return m_backend.waitForCount(path, before + 1);
    }
    /// The bodies the stand-in received for `path`, oldest first.
    QStringList bodies(const std::string& path)
    {
        QStringList out;
        for (const auto& entry : m_backend.log())
            if (entry["server"] == "api" && entry["path"] == path)
                out << QString::fromStdString(entry["body"].get<std::string>());
        return out;
    }

    /// The shown page's controller of class `cls`, and whether it shows its error view.
    QObject* controller(const char* cls) const
    {
        QObject* found = nullptr;
        tavrel::test::findItems(m_program.root(), [&](QQuickItem* i) {
            for (QObject* o : i->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
                if (o->inherits(cls) && tavrel::test::ProgramWindow::shown(i)) found = o;
            return false;
        });
        return found;
    }
    static bool showsError(const QObject* controller)
    {
        const QMetaObject* meta = controller->metaObject();
        const QMetaEnum views = meta->property(meta->indexOfProperty("view")).enumerator();
        return controller->property("view").toInt() == views.keyToValue("Error");
    }

    /// Opens the program once, on the signed-in home page with the start-up offer taken.
    bool openProgram()
    {
        return m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; })
            && toastsGone();
    }
    bool openDrawer() { return click(QStringLiteral("菜单")) && waitForText(QStringLiteral("退出登录")); }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_backend.control(QStringLiteral("/control/account/restore"));
        QVERIFY(!storeSession(m_backend.issueToken(1001), QStringLiteral("1001")).isEmpty());
    }

    void cleanupTestCase() { endProgram(); }

    // The badge, the list marked read and gone from the badge, a pull on each view.
    void announcementsMarkReadAndRefresh()
    {
        QVERIFY(openProgram());
        QVERIFY(openDrawer());
        QVERIFY2(QTest::qWaitFor([&] { return badge() == QStringLiteral("2"); }, kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("menu-announcement")));
        QVERIFY2(waitForText(QStringLiteral("新增东京高速线路")), qPrintable(allTexts()));
        QVERIFY(shows(QStringLiteral("服务升级公告")));
        QVERIFY(shows(QStringLiteral("2026-12-10 09:00:00")));
        QVERIFY(m_backend.waitForCount("/api/bulletin_read", 1));
        QCOMPARE(bodies("/api/bulletin_read").first(), QStringLiteral(R"({"bulletin_ids":[2,1]})"));

        // The list view pulls; the whole list is sent as read again.
        QVERIFY(pullReloads("/api/bulletin_list"));
        QVERIFY(m_backend.waitForCount("/api/bulletin_read", 2));

        // The error view pulls, and the list replaces it.
        m_backend.failNext({{"path", "/api/bulletin_list"},
                            {"status", 200},
                            {"body", {{"errCode", 1001}, {"msg", "公告服务繁忙"}, {"data", nullptr}}}});
        QVERIFY(pullReloads("/api/bulletin_list"));
        QVERIFY2(waitForText(QStringLiteral("请检查网络连接后重试")), qPrintable(allTexts()));
        QVERIFY(toastsGone());
        {
            // A double click on "重新加载" whose second click lands once the first one's load has
            // failed at once again (a slow double click, so that the machine's delays stay within
            // one gesture): one load.
            tavrel::test::DoubleClickInterval slowDoubleClick(60000);
            QObject* page = controller("tavrel::announcement::AnnouncementPageController");
            QVERIFY(page);
            QQuickItem* reload = m_program.itemsWithText(QStringLiteral("重新加载")).value(0);
            QVERIFY(reload);
            const QPoint onReload = tavrel::test::ProgramWindow::middleOf(reload);
            const int before = m_backend.count("/api/bulletin_list");
            m_backend.failNext({{"path", "/api/bulletin_list"},
                                {"status", 200},
                                {"body", {{"errCode", 1001}, {"msg", "公告服务繁忙"}, {"data", nullptr}}}});
            m_program.clickAt(onReload);
            QVERIFY(
                QTest::qWaitFor([&] { return m_backend.count("/api/bulletin_list") == before + 1; }, kSettleLimitMs));
            QVERIFY(QTest::qWaitFor([&] { return showsError(page); }, kSettleLimitMs));
            QVERIFY2(waitForText(QStringLiteral("重新加载")), qPrintable(allTexts()));
            m_program.clickAt(onReload);
            QVERIFY2(showsError(page), "the second click loaded again");
            QVERIFY(toastsGone());
            QCOMPARE(m_backend.count("/api/bulletin_list"), before + 1);
        }
        QVERIFY(pullReloads("/api/bulletin_list"));
        QVERIFY2(waitForText(QStringLiteral("新增东京高速线路")), qPrintable(allTexts()));

        // The empty view pulls too.
        m_backend.control(QStringLiteral("/control/bulletin/items"), {{"items", Json::array()}});
        QVERIFY(pullReloads("/api/bulletin_list"));
        QVERIFY2(waitForText(QStringLiteral("暂无系统公告")), qPrintable(allTexts()));
        QVERIFY(pullReloads("/api/bulletin_list"));
        QVERIFY(waitForText(QStringLiteral("暂无系统公告")));

        // Back on the main screen, the drawer opens without a badge.
        QVERIFY(m_program.clickNamed(QStringLiteral("announcementBack")));
        QVERIFY(gone(QStringLiteral("暂无系统公告")));
        const int counts = m_backend.count("/api/bulletin_unread_count");
        QVERIFY(openDrawer());
        QVERIFY(m_backend.waitForCount("/api/bulletin_unread_count", counts + 1));
        QTest::qWait(500);
        QCOMPARE(badge(), QString());
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(gone(QStringLiteral("退出登录")));
    }

    // A connection problem: sent as type 3 with the text trimmed, the page closes a second
    // later; the list shows it unreplied, then replied with the reply's local time.
    void feedbackIsSentAndReplied()
    {
        QVERIFY(openProgram());
        QVERIFY(openDrawer());
        QVERIFY(m_program.clickNamed(QStringLiteral("menu-feedback")));
        QVERIFY2(waitForText(QStringLiteral("提交服务反馈")), qPrintable(allTexts()));
        // The device box shows facts, not fixed texts.
        QVERIFY(waitForText(QStringLiteral("v1.0.2")));
        QVERIFY(!shows(QStringLiteral("Unknown Device")));
        QVERIFY(click(QStringLiteral("连接问题")));
        QVERIFY(type(QStringLiteral("feedbackDescription"), QStringLiteral("  VPN drops every hour  ")));
        // A triple click whose later clicks land after the first one's feedback was taken: one
        // feedback is sent.
        QQuickItem* submit = named(QStringLiteral("feedbackSubmit"));
        QVERIFY(submit);
        QVERIFY(m_program.clickNamed(QStringLiteral("feedbackSubmit")));
        const QPoint onSubmit = tavrel::test::ProgramWindow::middleOf(submit);
        QVERIFY(m_backend.waitForCount("/api/feedback_commit", 1));
        QCOMPARE(bodies("/api/feedback_commit").first(),
                 QStringLiteral(R"({"type":3,"content":"VPN drops every hour"})"));
        QVERIFY2(waitForToast(QStringLiteral("反馈提交成功，感谢您的建议！")),
                 qPrintable(m_program.toastTexts().join('|')));
        m_program.clickAt(onSubmit);
        m_program.clickAt(onSubmit);
        QVERIFY(gone(QStringLiteral("提交服务反馈"), kSettleLimitMs));
        QCOMPARE(m_backend.count("/api/feedback_commit"), 1);
        QVERIFY(toastsGone());

        QVERIFY(openDrawer());
        QVERIFY(m_program.clickNamed(QStringLiteral("menu-feedback")));
        QVERIFY(waitForText(QStringLiteral("提交服务反馈")));
        QVERIFY(m_program.clickNamed(QStringLiteral("feedbackMine")));
        QVERIFY2(waitForText(QStringLiteral("VPN drops every hour")), qPrintable(allTexts()));
        QCOMPARE(m_program.itemsWithText(QStringLiteral("VPN drops every hour")).size(), 1);
        QVERIFY(shows(QStringLiteral("未回复")));
        QVERIFY(shows(QStringLiteral("连接问题")));

        const Json replied = m_backend.control(QStringLiteral("/control/feedback/reply"),
                                               {{"id", 1}, {"reply", "We moved you to a steadier line"}});
        QVERIFY2(replied.value("ok", false), replied.dump().c_str());
        QVERIFY(pullReloads("/api/feedback_list"));
        QVERIFY2(waitForText(QStringLiteral("已回复")), qPrintable(allTexts()));
        QVERIFY(shows(QStringLiteral("We moved you to a steadier line")));
        // The service's UTC time, shown as this machine's local time (UTC+8 here).
        const QDateTime at = QDateTime::fromString(
            QString::fromStdString(replied["item"]["replied_at"].get<std::string>()), Qt::ISODate);
        QVERIFY(at.isValid());
        QCOMPARE(at.timeSpec(), Qt::UTC);
        const QString local = at.toLocalTime().toString(QStringLiteral("HH:mm"));
        QVERIFY(local != at.toString(QStringLiteral("HH:mm")));
        QVERIFY2(shows(local), qPrintable(local + " not in " + allTexts()));

        QVERIFY(m_program.runScript(QStringLiteral("Navigator.go('/')")));
        QVERIFY(gone(QStringLiteral("我的反馈")));
    }

    // The chat sends each message as feedback; the reply follows only a taken one, and a
    // refused one stays in the field.
    void supportChatSendsToTheService()
    {
        QVERIFY(openProgram());
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/support')")));
        QVERIFY2(waitForText(QStringLiteral("当前在线，快速回复")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("我想咨询一下SVIP套餐的详细信息")));
        // The opening caption is today's date, not a fixed one.
        QVERIFY2(
            !m_program.itemsWithText(QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")), true).isEmpty(),
            qPrintable(allTexts()));
        QVERIFY(!shows(QStringLiteral("2023年9月13日 10:30")));

        const int before = m_backend.count("/api/feedback_commit");
        QVERIFY(type(QStringLiteral("supportInput"), QStringLiteral("hello support")));
        QVERIFY(m_program.clickNamed(QStringLiteral("supportSend")));
        QVERIFY(m_backend.waitForCount("/api/feedback_commit", before + 1));
        QCOMPARE(bodies("/api/feedback_commit").last(), QStringLiteral(R"({"type":4,"content":"hello support"})"));
        QVERIFY2(waitForText(QStringLiteral("hello support")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("感谢您的咨询！我会为您详细解答这个问题。"), kSettleLimitMs));
        QCOMPARE(named(QStringLiteral("supportInput"))->property("text").toString(), QString());

        m_backend.failNext({{"path", "/api/feedback_commit"},
                            {"status", 200},
                            {"body", {{"errCode", 1001}, {"msg", "服务繁忙"}, {"data", nullptr}}}});
        QVERIFY(type(QStringLiteral("supportInput"), QStringLiteral("second")));
        QVERIFY(m_program.clickNamed(QStringLiteral("supportSend")));
        QVERIFY2(waitForToast(QStringLiteral("发送失败，请稍后重试")), qPrintable(m_program.toastTexts().join('|')));
        QCOMPARE(named(QStringLiteral("supportInput"))->property("text").toString(), QStringLiteral("second"));
        QCOMPARE(m_program.itemsWithText(QStringLiteral("感谢您的咨询！我会为您详细解答这个问题。")).size(), 1);
        QVERIFY(toastsGone());
        QVERIFY(m_program.clickNamed(QStringLiteral("supportBack")));
        QVERIFY(gone(QStringLiteral("当前在线，快速回复")));
    }

    // Each toast kind and the HUD.
    void toastTestPageShowsEveryKind()
    {
        QVERIFY(openProgram());
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/toast-test')")));
        QVERIFY2(waitForText(QStringLiteral("Toast & Loading 测试")), qPrintable(allTexts()));
        const QList<QPair<QString, QString>> toasts{
            {QStringLiteral("成功提示"), QStringLiteral("操作成功")},
            {QStringLiteral("错误提示"), QStringLiteral("操作失败")},
            {QStringLiteral("信息提示"), QStringLiteral("正在处理中...")},
            {QStringLiteral("警告提示"), QStringLiteral("请注意安全")},
            {QStringLiteral("Loading Toast"), QStringLiteral("正在连接服务器...")},
        };
        for (const auto& [button, message] : toasts) {
            QVERIFY(click(button));
            QVERIFY2(waitForToast(message), qPrintable(button));
            QVERIFY2(toastsGone(), qPrintable(button)); // the loading toast goes after 3 s
        }
        QVERIFY(click(QStringLiteral("显示 Loading HUD")));
        QVERIFY(waitForText(QStringLiteral("正在加载数据...")));
        QVERIFY(gone(QStringLiteral("正在加载数据..."), kSettleLimitMs));
        QVERIFY(click(QStringLiteral("可点击关闭的 Loading")));
        QVERIFY(waitForText(QStringLiteral("点击背景关闭")));
        // A tap on the background once the overlay has faded in.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto shown = m_program.itemsWithText(QStringLiteral("点击背景关闭"));
                return !shown.isEmpty() && tavrel::test::ProgramWindow::opaque(shown.first());
            },
            kSettleLimitMs));
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(20, 700));
        QVERIFY(gone(QStringLiteral("点击背景关闭"), kSettleLimitMs));
        QVERIFY(m_program.clickNamed(QStringLiteral("toastTestBack")));
        QVERIFY(gone(QStringLiteral("Toast & Loading 测试")));
    }
};

int main(int argc, char** argv)
{
    // Local time is checked for real: a zone eight hours from UTC.
    qputenv("TZ", "Asia/Shanghai");
    ::tzset();
    return tavrel::test::runProgramSuite<TestSupportPagesEndToEnd>(argc, argv);
}
#include "tst_support_pages_e2e.moc"
