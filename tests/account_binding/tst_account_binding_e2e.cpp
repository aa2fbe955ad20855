// The guest's road to a bound account in the real program, offscreen, against the service
// stand-in: a guest signs in with "游客登录", opens the account security page and sees two
// unbound rows; the offer after an order shows the guest bind dialog, whose "立即绑定" opens the
// bind-account page; back on the security page the guest binds a phone number with the code
// the service sent, and the row turns bound without leaving the page; the next offer finds a
// bound user and shows nothing. Everything on screen is done by clicks and typing: the account
// security page is reached through the drawer, my account and the settings; the offer is
// called as the order flow calls it.
#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/program_suite.h"

using Json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

const QString kDialogTitle = QStringLiteral("绑定账号，永久保存会员权益");

} // namespace

class TestAccountBindingEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    bool shows(const QString& text, bool partial = false) const
    {
        return !m_program.itemsWithText(text, partial).isEmpty();
    }

    /// Runs `script` in the program's QML, in the scope of one of its own items (so the
    /// application's singletons, `Navigator` and `GuestBinding`, are in reach).
    bool runInWindow(const QString& script) { return m_program.runScript(script); }

    /// Clicks the shown field named `name` and types `text` into it.
    bool type(const QString& name, const QString& text)
    {
        if (!m_program.clickNamed(name)) return false;
        QTest::qWait(50);
        for (const QChar ch : text) QTest::keyClick(m_program.window(), ch.toLatin1());
        return true;
    }

    /// Waits until the toasts on screen are gone, so that the next click reaches its target.
    bool toastsGone()
    {
        return QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        // Signed out: the program opens on the sign-in page.
        QVERIFY(!storeSession(QString(), QString()).isEmpty());
    }

    void cleanupTestCase() { m_program.close(); }

    void guestBindsAPhoneNumber()
    {
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("游客登录"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.click(QStringLiteral("游客登录")));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        // A new account may be offered the free membership first; take it out of the way.
        QVERIFY(m_program.takeGiftIfOffered(5000));
        QVERIFY(toastsGone());

        // Account security: two unbound rows.
        QVERIFY(m_program.openSettingsRow(QStringLiteral("账号安全")));
        QVERIFY2(waitForText(QStringLiteral("账号安全")), qPrintable(allTexts()));
        QVERIFY2(QTest::qWaitFor([&] { return m_program.itemsWithText(QStringLiteral("未绑定")).size() == 2; },
                                 kSettleLimitMs),
                 qPrintable(allTexts()));
        QCOMPARE(m_program.itemsWithText(QStringLiteral("去绑定")).size(), 2);

        // The offer while a guest: the dialog shows; "立即绑定" opens the bind-account page on top.
        const int loads = m_backend.count("/api/get_userinfo");
        QVERIFY(runInWindow(QStringLiteral("GuestBinding.offerGuestBinding()")));
        QVERIFY2(waitForText(kDialogTitle), qPrintable(allTexts()));
        QVERIFY(m_backend.count("/api/get_userinfo") > loads);
        QVERIFY(shows(QStringLiteral("保存会员权益")) && shows(QStringLiteral("提升账号安全")));
        // Neither a tap outside it nor Escape closes it.
        QTest::mouseClick(m_program.window(), Qt::LeftButton, {}, QPoint(12, 12));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
        QTest::qWait(300);
        QVERIFY(shows(kDialogTitle));
        QVERIFY(m_program.click(QStringLiteral("立即绑定")));
        QVERIFY2(waitForText(QStringLiteral("绑定后可在更换设备、App 重装或多设备登录时恢复会员权益。")),
                 qPrintable(allTexts()));
        QVERIFY(!shows(kDialogTitle));
        QVERIFY(m_program.clickNamed(QStringLiteral("bindAccountBack")));
        QVERIFY(m_program.waitForNoText(QStringLiteral("绑定后可在更换设备、App 重装或多设备登录时恢复会员权益。")));
        QVERIFY2(waitForText(QStringLiteral("账号安全")), qPrintable(allTexts()));

        // The email sheet closed by a double click on its barrier over the phone row: the rest of
        // the gesture reaches nothing, though the sheet's panel goes with its first click.
        QVERIFY(m_program.clickNamed(QStringLiteral("emailBindCard")));
        QVERIFY2(waitForText(QStringLiteral("绑定邮箱")), qPrintable(allTexts()));
        QQuickItem* phoneRow = named(QStringLiteral("phoneBindCard"));
        QVERIFY(phoneRow);
        {
            tavrel::test::DoubleClickInterval slowly(1500);
            const QPoint overPhone = tavrel::test::ProgramWindow::middleOf(phoneRow);
            m_program.clickAt(overPhone);
            m_program.clickAt(overPhone);
        }
        QVERIFY(m_program.waitForNoText(QStringLiteral("绑定邮箱")));
        QVERIFY2(!shows(QStringLiteral("绑定手机号")), "the barrier's second click opened the phone sheet");
        // The next click on the row is a gesture of its own once that one is over.
        QObject* guard = m_program.window()->findChild<QObject*>(QStringLiteral("windowGestureGuard"));
        QVERIFY(guard);
        QVERIFY(QTest::qWaitFor([&] { return !guard->property("holding").toBool(); }, kSettleLimitMs));

        // Bind a phone number on the security page.
        QVERIFY(m_program.clickNamed(QStringLiteral("phoneBindCard")));
        QVERIFY2(waitForText(QStringLiteral("绑定手机号")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("bindAccountField"), QStringLiteral("13911112222")));
        QVERIFY(type(QStringLiteral("bindPasswordField"), QStringLiteral("guestpw1")));
        // A double click while the service takes its time with the code: one code sent.
        m_backend.failNext(Json{{"path", "/api/send_code"}, {"status", 0}, {"delayMs", 1500}});
        QVERIFY(m_program.doubleClick(QStringLiteral("发送验证码")));
        QVERIFY2(waitForText(QStringLiteral("60s")), qPrintable(allTexts()));
        QCOMPARE(m_backend.count("/api/send_code"), 1);
        QVERIFY(type(QStringLiteral("bindCodeField"), QStringLiteral("2468")));
        QVERIFY(toastsGone());
        QVERIFY(m_program.click(QStringLiteral("确认绑定")));
        QVERIFY2(waitForText(QStringLiteral("已绑定：139****2222"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.waitForNoText(QStringLiteral("绑定手机号")));
        QVERIFY(shows(QStringLiteral("账号安全")));
        QCOMPARE(m_program.itemsWithText(QStringLiteral("未绑定")).size(), 1);
        QVERIFY(m_backend.count("/api/yk_bind") == 1);

        // The next offer finds a bound user: the user reloads, no dialog.
        const int before = m_backend.count("/api/get_userinfo");
        QVERIFY(runInWindow(QStringLiteral("GuestBinding.offerGuestBinding()")));
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", before + 1));
        QTest::qWait(1000);
        QVERIFY2(!shows(kDialogTitle), qPrintable(allTexts()));
        QVERIFY(shows(QStringLiteral("已绑定：139****2222")));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestAccountBindingEndToEnd>(argc, argv);
}
#include "tst_account_binding_e2e.moc"
