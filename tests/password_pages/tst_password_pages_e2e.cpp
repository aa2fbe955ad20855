// The real program, end to end and offscreen, against the service stand-in: a signed-out user
// reads the legal pages from the agreement links and comes back to what was typed, registers
// with a code, signs out from the drawer, recovers the password and signs in with the new one
// (the old one is refused), then changes the password with the other devices signed out: a rule
// error first, then a success that ends the session here and the second device's. Every
// send-code button sends one code for a double click.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/program_suite.h"

using Json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

const QString kAccount = QStringLiteral("pages-e2e@tavrel.test");
const QString kFirstPassword = QStringLiteral("First1234");
const QString kRecoveredPassword = QStringLiteral("Second5678");
const QString kChangedPassword = QStringLiteral("Third9012");

} // namespace

class TestPasswordPagesEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    bool waitForText(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return m_program.waitForText(text, timeoutMs);
    }
    bool gone(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return m_program.waitForNoText(text, timeoutMs);
    }

    /// The shown item named `objectName`, or null.

    /// Clicks the field named `objectName` and types `text` into it, as a user does.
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

    bool tokenValid(const std::string& token)
    {
        const Json answer = m_backend.control(QStringLiteral("/control/account/token-valid"), Json{{"token", token}});
        return answer.is_object() && answer.value("valid", false);
    }

    /// Waits for a toast with `text`.
    bool waitForToast(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        const bool seen = QTest::qWaitFor([&] { return m_program.toastTexts().contains(text); }, timeoutMs);
        if (!seen) qWarning() << "toasts:" << m_program.toastTexts();
        return seen;
    }

    /// Signs in on the sign-in page's password form.
    bool signInWith(const QString& password)
    {
        return type(QStringLiteral("accountField"), kAccount) && type(QStringLiteral("passwordField"), password)
            && m_program.clickNamed(QStringLiteral("loginButton"));
    }

    /// The legal page behind `link` opens with the date line above its introduction, and its
    /// back arrow returns to the page below.
    void readLegalPage(const QString& link, const QString& title, const QString& intro)
    {
        QVERIFY(m_program.click(link));
        QVERIFY2(waitForText(title), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("更新日期：2025年9月15日")), qPrintable(allTexts()));
        const auto date = m_program.itemsWithText(QStringLiteral("更新日期：2025年9月15日"));
        const auto introItems = m_program.itemsWithText(intro);
        QVERIFY(!date.isEmpty() && !introItems.isEmpty());
        QVERIFY(date.first()->mapToScene(QPointF()).y() < introItems.first()->mapToScene(QPointF()).y());
        QVERIFY(m_program.clickNamed(QStringLiteral("legalBackButton")));
        QVERIFY(gone(QStringLiteral("更新日期：2025年9月15日")));
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_backend.control(QStringLiteral("/control/account/restore"));
        // The program's settings, and no stored session: the user starts signed out.
        QVERIFY(!storeSession(QString(), QString()).isEmpty());
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("欢迎回来"), kSettleLimitMs), qPrintable(allTexts()));
    }

    void cleanupTestCase() { endProgram(); }

    // The agreement links open the legal pages while signed out; back keeps what was typed on
    // the sign-in and the registration pages.
    void legalPagesFromTheAgreementLinks()
    {
        QVERIFY(type(QStringLiteral("accountField"), QStringLiteral("13800138000")));
        readLegalPage(QStringLiteral("服务条款"), QStringLiteral("服务条款"),
                      QStringLiteral("请您仔细阅读以下条款，使用我们的服务即表示您已经阅读并同意本服务条款。"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(named(QStringLiteral("accountField"))->property("text").toString(), QStringLiteral("13800138000"));
        readLegalPage(
            QStringLiteral("隐私政策"), QStringLiteral("隐私政策"),
            QStringLiteral("我们非常重视您的隐私保护。本隐私政策说明了我们如何收集、使用和保护您的个人信息。"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(named(QStringLiteral("accountField"))->property("text").toString(), QStringLiteral("13800138000"));

        QVERIFY(m_program.click(QStringLiteral("立即注册")));
        QVERIFY2(waitForText(QStringLiteral("创建账号")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("registerAccountField"), kAccount));
        readLegalPage(
            QStringLiteral("免责声明"), QStringLiteral("免责声明"),
            QStringLiteral("请您仔细阅读本免责声明的所有内容。使用我们的服务即表示您已接受本声明的所有条款。"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(named(QStringLiteral("registerAccountField"))->property("text").toString(), kAccount);
        QVERIFY(m_program.clickNamed(QStringLiteral("registerLoginLink")));
        QVERIFY2(waitForText(QStringLiteral("欢迎回来")), qPrintable(allTexts()));
    }

    /// Double clicks the send-code button named `button` while the service takes its time with
    /// the first code: one POST /api/send_code, one code sent.
    void doubleClickSendsOneCode(const QString& button)
    {
        const int before = m_backend.count("/api/send_code");
        m_backend.failNext(Json{{"path", "/api/send_code"}, {"status", 0}, {"delayMs", 1500}});
        QVERIFY(m_program.doubleClickNamed(button));
        QVERIFY(waitForToast(QStringLiteral("验证码已发送")));
        QCOMPARE(m_backend.count("/api/send_code"), before + 1);
    }

    // A double click on 获取验证码 of the code tab sends one code.
    void codeTabSendsOneCodePerDoubleClick()
    {
        QVERIFY(m_program.click(QStringLiteral("验证码登录")));
        QVERIFY(type(QStringLiteral("codeAccountField"), QStringLiteral("13800138000")));
        doubleClickSendsOneCode(QStringLiteral("sendCodeButton"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(m_program.click(QStringLiteral("密码登录")));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs));
    }

    // Registration with a code lands on the home page; the drawer signs out; recovery sets a
    // new password and returns to the sign-in page; the new password signs in, the old one not.
    void registerSignOutRecoverSignIn()
    {
        QVERIFY(m_program.click(QStringLiteral("立即注册")));
        QVERIFY2(waitForText(QStringLiteral("创建账号")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("registerAccountField"), kAccount));
        doubleClickSendsOneCode(QStringLiteral("registerSendCodeButton"));
        if (QTest::currentTestFailed()) return;
        QVERIFY2(waitForText(QStringLiteral("60秒后"), 5000) || waitForText(QStringLiteral("59秒后"), 1000),
                 qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("registerCodeField"), QStringLiteral("2468")));
        QVERIFY(type(QStringLiteral("registerPasswordField"), kFirstPassword));
        QVERIFY(type(QStringLiteral("registerConfirmField"), kFirstPassword));
        QVERIFY(m_program.clickNamed(QStringLiteral("registerButton")));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_backend.count("/api/register_code") == 1);

        // Sign out from the drawer (a gift offer may come first for a new user).
        QVERIFY(m_program.takeGiftIfOffered(5000));
        QVERIFY(m_program.click(QStringLiteral("菜单")));
        QVERIFY(m_program.click(QStringLiteral("退出登录")));
        QVERIFY(m_program.click(QStringLiteral("确认退出")));
        QVERIFY2(waitForText(QStringLiteral("欢迎回来"), kSettleLimitMs), qPrintable(allTexts()));

        // Recovery.
        QVERIFY(m_program.click(QStringLiteral("忘记密码？")));
        QVERIFY2(waitForText(QStringLiteral("重置登录密码")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("forgotAccountField"), kAccount));
        doubleClickSendsOneCode(QStringLiteral("forgotSendCodeButton"));
        if (QTest::currentTestFailed()) return;
        QVERIFY(type(QStringLiteral("forgotCodeField"), QStringLiteral("2468")));
        QVERIFY(type(QStringLiteral("forgotPasswordField"), kRecoveredPassword));
        QVERIFY2(waitForText(QStringLiteral("很强")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("forgotConfirmField"), kRecoveredPassword));
        QVERIFY(m_program.clickNamed(QStringLiteral("forgotSubmitButton")));
        QVERIFY(waitForToast(QStringLiteral("密码已重置，请登录")));
        QElapsedTimer sinceReset;
        sinceReset.start();
        QVERIFY2(waitForText(QStringLiteral("欢迎回来"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(gone(QStringLiteral("重置登录密码")));
        QVERIFY2(sinceReset.elapsed() >= 1000, qPrintable(QString::number(sinceReset.elapsed())));

        // The old password is refused, the new one signs in.
        QVERIFY(signInWith(kFirstPassword));
        QVERIFY(waitForToast(QStringLiteral("登录失败: 账号或密码错误")));
        QVERIFY(signInWith(kRecoveredPassword));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
    }

    // Change password: a rule error is told by a toast; a success with "退出所有其他设备" on ends
    // the session here (back on the sign-in page) and the second device's token is refused.
    void changePasswordSignsOutEverywhere()
    {
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        const Json device = m_backend.control(QStringLiteral("/control/account/add-device"), Json{{"userId", 2001}});
        QVERIFY2(device.contains("token"), device.dump().c_str());
        const std::string otherToken = device["token"].get<std::string>();
        QVERIFY(tokenValid(otherToken));

        QVERIFY(m_program.openSettingsRow(QStringLiteral("修改密码")));
        QVERIFY2(waitForText(QStringLiteral("修改登录密码")), qPrintable(allTexts()));
        QVERIFY(type(QStringLiteral("changeCurrentField"), kRecoveredPassword));
        QVERIFY(type(QStringLiteral("changeNewField"), QStringLiteral("onlyletters")));
        QVERIFY(type(QStringLiteral("changeConfirmField"), QStringLiteral("onlyletters")));
        QVERIFY(m_program.clickNamed(QStringLiteral("changeSubmitButton")));
        QVERIFY(waitForToast(QStringLiteral("新密码至少8位，且需包含字母和数字")));
        QCOMPARE(m_backend.count("/api/reset_pwd"), 0);

        QVERIFY(type(QStringLiteral("changeNewField"), kChangedPassword));
        QVERIFY(type(QStringLiteral("changeConfirmField"), kChangedPassword));
        QVERIFY(m_program.clickNamed(QStringLiteral("changeSubmitButton")));
        QVERIFY(waitForToast(QStringLiteral("密码修改成功，请重新登录")));
        QVERIFY2(waitForText(QStringLiteral("欢迎回来"), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(m_backend.count("/api/login_out"), 2);
        QVERIFY(!tokenValid(otherToken));

        QVERIFY(signInWith(kChangedPassword));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestPasswordPagesEndToEnd>(argc, argv);
}
#include "tst_password_pages_e2e.moc"
