// The real program, end to end and offscreen, against the service stand-in, the engine library
// stand-in and the real helper. A new user whom the service still owes its gift opens "/trial"
// (no screen links there: the route is pushed), claims it and sees the success page with the
// duration the service granted; a second visit is refused by the service. Then the user
// connects: the notification centre shows "连接成功" with its unread badge, marking it read
// clears the badge, the statistics match the list, and the "启用通知" switch is stored.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/program_suite.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::kSettleLimitMs;
using tavrel::test::portOpen;

class TestTrialNotificationsEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QString m_dataFolder;

    bool open(const QString& route) { return m_program.runScript(QStringLiteral("Navigator.push(\"%1\")").arg(route)); }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_dataFolder = storeSession(m_backend.issueToken(7));
        QVERIFY(!m_dataFolder.isEmpty());
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        // The home page offers the same gift in its dialog; the user closes it, so the service
        // still owes it when the trial page asks.
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 1, kSettleLimitMs));
        QVERIFY2(waitForText(QStringLiteral("立即领取"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("campaignDialogClose")));
        QVERIFY(gone(QStringLiteral("会员礼包")));
    }

    void cleanupTestCase() { endProgram(); }

    // The service's gift, claimed on the trial page: the success page states what was granted;
    // the next visit finds nothing owed and the claim fails with the page's failure text.
    void trialClaimsTheServicesGiftOnce()
    {
        QVERIFY(open(QStringLiteral("/trial")));
        QVERIFY2(waitForText(QStringLiteral("30分钟VIP会员体验"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 2));
        QVERIFY(m_program.clickNamed(QStringLiteral("trialClaimButton")));
        QVERIFY2(waitForText(QStringLiteral("恭喜！30分钟VIP会员已到账"), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(m_backend.count("/api/free_member_claim"), 1);
        QVERIFY2(waitForText(QStringLiteral("剩余时长：30分钟"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("恭喜您获得30分钟VIP会员体验特权")));
        QVERIFY(m_program.click(QStringLiteral("立即体验")));
        QVERIFY(gone(QStringLiteral("立即体验")));

        QVERIFY(open(QStringLiteral("/trial")));
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 3));
        QVERIFY2(waitForText(QStringLiteral("VIP会员体验"), kSettleLimitMs), qPrintable(allTexts()));
        // Claimed once: the page says the gift is not for this account, and its dimmed button offers nothing.
        QVERIFY2(waitForText(QStringLiteral("该账号不可领取此礼包（已领取过或已是会员）"), kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("不可领取")));
        QVERIFY(m_program.itemsWithText(QStringLiteral("立即体验")).isEmpty());
        QCOMPARE(m_backend.count("/api/free_member_claim"), 1);
        QVERIFY(m_program.clickNamed(QStringLiteral("trialBack")));
        QVERIFY(gone(QStringLiteral("新用户福利")));
    }

    void connectionShowsInTheNotificationCentre()
    {
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs));
        QVERIFY(m_program.click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(allTexts()));

        QVERIFY(open(QStringLiteral("/smart-notifications")));
        QVERIFY2(waitForText(QStringLiteral("智能通知中心")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("连接成功")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("欢迎使用")));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("smartNotificationsBadge")) != nullptr; },
                                kSettleLimitMs));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("1")).isEmpty());

        QVERIFY(m_program.clickNamed(QStringLiteral("smartNotificationMarkRead")));
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("smartNotificationsBadge")) == nullptr; },
                                kSettleLimitMs));

        // The statistics are those of the list: two notifications, both read.
        QVERIFY(m_program.clickNamed(QStringLiteral("smartNotificationsAction-menu")));
        QVERIFY(m_program.click(QStringLiteral("统计信息")));
        QVERIFY2(waitForText(QStringLiteral("通知统计")), qPrintable(allTexts()));
        QCOMPARE(named(QStringLiteral("smartNotificationsStat-总发送数"))->property("text").toString(),
                 QStringLiteral("2"));
        QCOMPARE(named(QStringLiteral("smartNotificationsStat-已读数量"))->property("text").toString(),
                 QStringLiteral("2"));
        QVERIFY(m_program.clickTopmost(QStringLiteral("关闭")));
        QVERIFY(gone(QStringLiteral("通知统计")));

        // "启用通知" off is stored among the preferences, where the next start reads it.
        QVERIFY(m_program.clickNamed(QStringLiteral("smartNotificationsAction-settings")));
        QVERIFY2(waitForText(QStringLiteral("通知设置")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("smartNotificationsSwitch-enableNotifications")));
        QVERIFY2(waitForText(QStringLiteral("设置已更新")), qPrintable(allTexts()));
        QVERIFY(!named(QStringLiteral("smartNotificationsSwitch-enableNotifications"))->property("checked").toBool());
        QFile prefs(m_dataFolder + QStringLiteral("/preferences.json"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!prefs.open(QIODevice::ReadOnly)) return false;
                const QByteArray text = prefs.readAll();
                prefs.close();
                return text.contains("\"smart_notification_enabled\":false")
                    || text.contains("\"smart_notification_enabled\": false");
            },
            kSettleLimitMs));
        QVERIFY(m_program.clickTopmost(QStringLiteral("关闭")));
        QVERIFY(m_program.clickNamed(QStringLiteral("smartNotificationsBack")));
        QVERIFY(gone(QStringLiteral("智能通知中心")));

        QVERIFY(m_program.click(QStringLiteral("已连接")));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(QTest::qWaitFor([] { return !portOpen(kEngineProxyPort); }, kSettleLimitMs));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestTrialNotificationsEndToEnd>(argc, argv);
}
#include "tst_trial_notifications_e2e.moc"
