// The real program, end to end and offscreen, against the service stand-in: the account pages
// as a signed-in user reaches them by clicks. The drawer's header opens "我的账户", whose user id
// copies bare and whose device list (loading view at least a second) signs another device out;
// the settings page's rows follow a new theme and close behaviour, its DNS row opens the DNS
// page, and "退出账号" with every API host down still signs out; signed in again, a sign-out
// from the drawer is the only one while it runs; signed in again, "注销账号" sends the
// cancellation, after which the account's sign-in is refused.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QClipboard>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/program_suite.h"

using tavrel::test::kSettleLimitMs;

class TestAccountPagesEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    /// From the home page: the drawer, then its header.
    bool openMyAccount()
    {
        if (!click(QStringLiteral("菜单"))) return false;
        if (!waitForText(QStringLiteral("退出登录"))) return false;
        return m_program.clickNamed(QStringLiteral("drawer-header")) && waitForText(QStringLiteral("我的账户"));
    }

    /// Types `text` (plain ASCII) into the window's focused field.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c) QTest::keyClick(m_program.window(), *c);
    }
    /// Types the sample account's number and password into the sign-in page and taps "登录".
    void signInOnThePage()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("accountField")));
        type("13800138000");
        QVERIFY(m_program.clickNamed(QStringLiteral("passwordField")));
        type("123456");
        QVERIFY(m_program.clickNamed(QStringLiteral("loginButton")));
    }

    QQuickItem* firstWithText(const QString& text) const
    {
        const auto items = m_program.itemsWithText(text);
        return items.isEmpty() ? nullptr : items.first();
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_backend.control(QStringLiteral("/control/account/restore"));
        QVERIFY(!storeSession(m_backend.issueToken(1001)).isEmpty());
    }

    void cleanupTestCase()
    {
        endProgram();
        if (m_backend.apiBaseUrls().size() == 3) m_backend.control(QStringLiteral("/control/account/restore"));
    }

    // Drawer header → my account: the bare id is copied; "踢出" on the second device leaves one;
    // the list showed its loading view for at least a second.
    void myAccountCopiesAndSignsAnotherDeviceOut()
    {
        QVERIFY(openProgram());
        // The program has reported its own device by now; a second one joins the account.
        QVERIFY(m_backend.waitForCount("/api/report_device", 1, kSettleLimitMs));
        const auto added = m_backend.control(QStringLiteral("/control/account/add-device"), {{"userId", 1001}});
        QVERIFY2(added.contains("deviceId"), added.dump().c_str());

        // The list answers on loopback within a few milliseconds, and without the minimum its
        // loading view would go with the answer; it stays a second from its appearance, which
        // the tap's release makes (the page is built inside the release, so the time counts from
        // the press). The spare allows for coarse timers on a loaded machine.
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY(waitForText(QStringLiteral("退出登录")));
        QElapsedTimer sinceTap;
        QVERIFY(m_program.clickNamed(QStringLiteral("drawer-header"), [&] { sinceTap.start(); }));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("my-account-devices-loading")) != nullptr; },
                                kSettleLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("my-account-devices-loading")) == nullptr; },
                                kSettleLimitMs));
        QVERIFY2(sinceTap.elapsed() >= 900, qPrintable(QString::number(sinceTap.elapsed())));
        QVERIFY2(waitForText(QStringLiteral("Pixel 8")), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("当前")).isEmpty());

        QVERIFY(waitForText(QStringLiteral("1001")));
        QVERIFY(m_program.clickNamed(QStringLiteral("copy-用户ID")));
        QVERIFY(waitForToast(QStringLiteral("已复制")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1001"));

        // Only the other device has the button. A double click asks once, and the rest of the
        // gesture that opened the question is no tap on its barrier: the question stays.
        QCOMPARE(m_program.itemsWithText(QStringLiteral("踢出")).size(), 1);
        {
            tavrel::test::DoubleClickInterval slowly(1500);
            QVERIFY(m_program.doubleClick(QStringLiteral("踢出")));
        }
        QVERIFY2(waitForText(QStringLiteral("确定要踢出设备「Pixel 8」吗？")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("踢出")));
        QVERIFY(waitForToast(QStringLiteral("已踢出设备")));
        QVERIFY(m_backend.waitForCount("/api/revoke_device", 1));
        QVERIFY2(gone(QStringLiteral("Pixel 8")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("当前")));
        QVERIFY(m_program.itemsWithText(QStringLiteral("踢出")).isEmpty());
    }

    // Settings: the theme and close-behaviour rows follow a new choice; the DNS row opens the
    // DNS page; "退出账号" with every API host down still signs out and lands on the sign-in page.
    void settingsRowsAndOfflineSignOut()
    {
        QVERIFY(openProgram());
        if (m_program.itemsWithText(QStringLiteral("我的账户")).isEmpty()) QVERIFY(openMyAccount());
        QVERIFY(m_program.clickNamed(QStringLiteral("my-account-settings")));
        QVERIFY2(waitForText(QStringLiteral("修改密码")), qPrintable(allTexts()));

        // Opened by a double click: the sheet stays for the choice.
        QVERIFY(waitForText(QStringLiteral("浅色")));
        {
            tavrel::test::DoubleClickInterval slowly(1500);
            QVERIFY(m_program.doubleClick(QStringLiteral("主题模式")));
        }
        QVERIFY(click(QStringLiteral("深色模式")));
        QVERIFY2(waitForText(QStringLiteral("深色")), qPrintable(allTexts()));
        QVERIFY(m_program.itemsWithText(QStringLiteral("浅色")).isEmpty());

        QVERIFY(waitForText(QStringLiteral("收起到系统托盘")));
        QVERIFY(click(QStringLiteral("关闭窗口时")));
        QVERIFY(m_program.clickNamed(QStringLiteral("close-behavior-0")));
        QVERIFY2(waitForText(QStringLiteral("退出应用")), qPrintable(allTexts()));
        // Back to the tray, so that the run's own end does not quit through it.
        QVERIFY(click(QStringLiteral("关闭窗口时")));
        QVERIFY(m_program.clickNamed(QStringLiteral("close-behavior-1")));
        QVERIFY(waitForText(QStringLiteral("收起到系统托盘")));

        QVERIFY(click(QStringLiteral("DNS 设置")));
        QVERIFY2(QTest::qWaitFor([&] { return named(QStringLiteral("dns-reset")) != nullptr; }, kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("dns-title-bar-back")));
        QVERIFY2(waitForText(QStringLiteral("退出账号")), qPrintable(allTexts()));

        for (int host = 0; host < 3; ++host) m_backend.hostDown(host);
        QVERIFY(click(QStringLiteral("退出账号")));
        QVERIFY2(waitForText(QStringLiteral("确认退出登录")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("确认退出")));
        QVERIFY2(waitForToast(QStringLiteral("已退出登录（离线）："), 60000), qPrintable(allTexts()));
        QVERIFY2(QTest::qWaitFor([&] { return named(QStringLiteral("loginButton")) != nullptr; }, kSettleLimitMs),
                 qPrintable(allTexts()));
        for (int host = 0; host < 3; ++host)
            m_backend.control(QStringLiteral("/control/host/%1/up").arg(host), nlohmann::ordered_json::object());
    }

    // Signed in again: a sign-out from the drawer whose service call is slow is the only one.
    // Meanwhile the window beneath takes no click: one question, one login_out.
    void oneSignOutAtATime()
    {
        QVERIFY(openProgram());
        if (named(QStringLiteral("loginButton"))) signInOnThePage();
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.takeGiftIfOffered(8000));

        const int before = m_backend.count("/api/login_out");
        // Refused, late (within the client's wait for an answer): the sign-out ends offline.
        m_backend.failNext({{"path", "/api/login_out"},
                            {"status", 200},
                            {"body", {{"errCode", 1001}, {"msg", "稍后再试"}}},
                            {"delayMs", 13000}});
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY(waitForText(QStringLiteral("退出登录")));
        QVERIFY(click(QStringLiteral("退出登录")));
        QVERIFY2(waitForText(QStringLiteral("确认退出登录")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("确认退出")));
        QVERIFY(m_backend.waitForCount("/api/login_out", before + 1));

        // While it runs the window beneath takes no click: the drawer the question came from
        // lies under the ending's barrier, and a click on its header (the way to the settings
        // page and its "退出账号") opens nothing, so no other place can start a second ending.
        QPointer<QQuickItem> header = named(QStringLiteral("drawer-header"));
        QVERIFY2(header && header->isVisible(), qPrintable(allTexts()));
        m_program.clickAt(tavrel::test::ProgramWindow::middleOf(header));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("我的账户")).isEmpty(), qPrintable(allTexts()));
        QVERIFY2(named(QStringLiteral("loginButton")) == nullptr, "the first sign-out is still under way");

        QVERIFY2(waitForToast(QStringLiteral("已退出登录（离线）：稍后再试"), 60000), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("loginButton")) != nullptr; }, kSettleLimitMs));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("确认退出登录")).isEmpty(), qPrintable(allTexts()));
        QCOMPARE(m_backend.count("/api/login_out"), before + 1);
    }

    // Signed in again: settings → "注销账号" → "确认注销" → the closing page; with the three ticks
    // the cancellation is sent, the user lands on the sign-in page and the account is refused.
    void accountClosingIsSentAndRefusesSignIn()
    {
        QVERIFY(openProgram());
        if (!named(QStringLiteral("loginButton"))) QSKIP("needs the sign-in page the previous scenario ends on");
        signInOnThePage();
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        // A fresh sign-in may be offered the membership gift: taking it clears the home page.
        QVERIFY(m_program.takeGiftIfOffered(8000));

        QVERIFY2(openMyAccount(), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("my-account-settings")));
        QVERIFY(click(QStringLiteral("注销账号")));
        QVERIFY2(waitForText(QStringLiteral("注销后您的账户数据将被永久清空，请谨慎操作。")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("确认注销")));
        QVERIFY2(waitForText(QStringLiteral("注销前请确认")), qPrintable(allTexts()));
        QCOMPARE(m_backend.count("/api/revoke_account"), 0);

        // The confirmations lie below the window's fold: scrolled into view as the user would.
        QQuickItem* scroll = named(QStringLiteral("account-delete-scroll"));
        QVERIFY(scroll);
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
        // Two ticks: the button does nothing.
        QVERIFY(m_program.clickNamed(QStringLiteral("account-delete-confirm-0")));
        QVERIFY(m_program.clickNamed(QStringLiteral("account-delete-confirm-1")));
        QVERIFY(m_program.clickNamed(QStringLiteral("account-delete-submit")));
        QTest::qWait(500);
        QCOMPARE(m_backend.count("/api/revoke_account"), 0);

        QVERIFY(m_program.clickNamed(QStringLiteral("account-delete-confirm-2")));
        QVERIFY(m_program.clickNamed(QStringLiteral("account-delete-submit")));
        QVERIFY(m_backend.waitForCount("/api/revoke_account", 1));
        QVERIFY2(waitForToast(QStringLiteral("注销申请已提交，我们将在7个工作日内处理")), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("loginButton")) != nullptr; }, kSettleLimitMs));

        // The closed account's sign-in is refused by the service, and the page says so.
        signInOnThePage();
        QVERIFY2(waitForToast(QStringLiteral("账号已注销")), qPrintable(allTexts()));
        QVERIFY(named(QStringLiteral("loginButton")));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestAccountPagesEndToEnd>(argc, argv);
}
#include "tst_account_pages_e2e.moc"
