// The password pages without a service: the account and password rules, both strength meters
// with their colours, the recovery code filter, each page's field checks in their order, and
// the disclaimer's section records.
#include <QColor>
#include <QTest>

#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/router/router_a.h"
#include "app/feature/auth/model/password_rules.h"
#include "app/feature/account/notifier/change_password_page_controller.h"
#include "app/feature/account/notifier/forgot_password_page_controller.h"
#include "app/feature/account/notifier/register_page_controller.h"
#include "app/feature/legal/model/legal_texts.h"
#include "app/feature/legal/notifier/legal_page_texts.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::auth;

class TestPasswordRules : public QObject {
    Q_OBJECT

private slots:
    void accountRule_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("valid");
        QTest::newRow("mobile 13") << "13800138000" << true;
        QTest::newRow("mobile 19, spaces around") << " 19912345678 " << true;
        QTest::newRow("second digit 0") << "10800138000" << false;
        QTest::newRow("second digit 1") << "11800138000" << false;
        QTest::newRow("second digit 2") << "12800138000" << false;
        QTest::newRow("10 digits") << "1380013800" << false;
        QTest::newRow("12 digits") << "138001380001" << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("13٨٠٠١٣٨٠٠٠") << false;
        QTest::newRow("fullwidth digits") << QString::fromUtf8("１３８００１３８０００") << false;
        QTest::newRow("e-mail") << "demo@tavrel.test" << true;
        QTest::newRow("e-mail with plus") << "a.b+c@mail.example.cn" << true;
        QTest::newRow("e-mail, one-letter top level") << "a@b.c" << false;
        QTest::newRow("e-mail, no at") << "demo.tavrel.test" << false;
        QTest::newRow("e-mail then more text") << "demo@tavrel.test x" << false;
        QTest::newRow("e-mail then newline and text") << "demo@tavrel.test\nx" << false;
        QTest::newRow("empty") << "" << false;
    }
    void accountRule()
    {
        QFETCH(QString, account);
        QFETCH(bool, valid);
        QCOMPARE(isValidAccount(account), valid);
    }

    // The password rule, the score and both meters' words and colours, on the same texts.
    void passwordRuleAndMeters_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("recoveryColor");
        QTest::addColumn<QString>("changeColor");
        QTest::newRow("empty") << "" << false << 0 << "弱"
                               << "#dc2626"
                               << "#ef4444";
        QTest::newRow("short lower") << "abc" << false << 25 << "弱"
                                     << "#dc2626"
                                     << "#ef4444";
        QTest::newRow("eight lower") << "abcdefgh" << false << 50 << "中"
                                     << "#d97706"
                                     << "#f59e0b";
        QTest::newRow("eight digits") << "12345678" << false << 50 << "中"
                                      << "#d97706"
                                      << "#f59e0b";
        QTest::newRow("seven, all three kinds") << "Abcde12" << false << 75 << "强"
                                                << "#059669"
                                                << "#10b981";
        QTest::newRow("seven lower and a digit") << "abcdefg1" << true << 75 << "强"
                                                 << "#059669"
                                                 << "#10b981";
        QTest::newRow("eight, all three kinds") << "Abcdef12" << true << 100 << "很强"
                                                << "#202636"
                                                << "#2563eb";
        QTest::newRow("with a hash") << "abcdefg1#" << false << 75 << "强"
                                     << "#059669"
                                     << "#10b981";
        QTest::newRow("with a space") << "abcd efg1" << false << 75 << "强"
                                      << "#059669"
                                      << "#10b981";
        QTest::newRow("with a full stop") << "abcdefg1." << false << 75 << "强"
                                          << "#059669"
                                          << "#10b981";
        QTest::newRow("with an ideograph") << QString::fromUtf8("abcdefg1密") << false << 75 << "强"
                                           << "#059669"
                                           << "#10b981";
        QTest::newRow("allowed symbols") << "a1@$!%*?&" << true << 75 << "强"
                                         << "#059669"
                                         << "#10b981";
        QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("abcdefg٣") << false << 50 << "中"
                                            << "#d97706"
                                            << "#f59e0b";
        QTest::newRow("trailing newline") << "abcdefg1\n"
                                          << false << 75 << "强"
                                          << "#059669"
                                          << "#10b981";
    }
    void passwordRuleAndMeters()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QFETCH(int, score);
        QFETCH(QString, word);
        QCOMPARE(isValidPassword(password), valid);
        QCOMPARE(passwordStrengthScore(password), score);

        ForgotPasswordPageController recovery;
        ChangePasswordPageController change;
        // Both meters read their neutral grey (the theme's hint colour on the page) until the
        // field first changes.
        for (QObject* page : {static_cast<QObject*>(&recovery), static_cast<QObject*>(&change)}) {
            QCOMPARE(page->property("strengthText").toString(), QStringLiteral("密码强度"));
            QCOMPARE(page->property("strengthColor").value<QColor>().name(), QStringLiteral("#94a3b8"));
            QVERIFY(!page->property("strengthRated").toBool());
        }
        // Typing something first, so that an empty text is a change as well.
        recovery.setNewPassword(QStringLiteral("x"));
        change.setNewPassword(QStringLiteral("x"));
        recovery.setNewPassword(password);
        change.setNewPassword(password);
        QCOMPARE(recovery.strengthScore(), score);
        QCOMPARE(change.strengthScore(), score);
        QCOMPARE(recovery.strengthText(), word);
        QCOMPARE(change.strengthText(), word);
        QTEST(recovery.strengthColor().name(), "recoveryColor");
        QTEST(change.strengthColor().name(), "changeColor");
        QVERIFY(recovery.strengthRated() && change.strengthRated());
    }

    void recoveryCodeKeepsFourDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("four") << "2468"
                              << "2468";
        QTest::newRow("six") << "123456"
                             << "1234";
        QTest::newRow("letters dropped") << "1a2b3"
                                         << "123";
        QTest::newRow("letters then digits") << "ab12cd3456"
                                             << "1234";
        QTest::newRow("fullwidth and Arabic-Indic digits") << QString::fromUtf8("１٢3") << "3";
        QTest::newRow("spaces") << " 2 4 "
                                << "24";
        QTest::newRow("empty") << ""
                               << "";
    }
    void recoveryCodeKeepsFourDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ForgotPasswordPageController page;
        page.setCode(typed);
        QCOMPARE(page.code(), kept);
    }

    // Registration: emptiness (account trimmed, the rest as typed), the password rule on the
    // password as sent (trimmed), equality as typed, then the agreement. A row that passes
    // reaches the request, which has no service here: no toast.
    void registerChecks_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("toast");
        QTest::newRow("account of spaces") << "   "
                                           << "2468"
                                           << "secret12"
                                           << "secret12" << false << "请填写完整信息";
        QTest::newRow("no code") << "a"
                                 << ""
                                 << "secret12"
                                 << "secret12" << true << "请填写完整信息";
        QTest::newRow("no password") << "a"
                                     << "2468"
                                     << ""
                                     << "secret12" << true << "请填写完整信息";
        QTest::newRow("no confirmation") << "a"
                                         << "2468"
                                         << "secret12"
                                         << "" << true << "请填写完整信息";
        // One rule for every new password: "1" is no password to create an account with.
        QTest::newRow("one character") << "13800138000"
                                       << "2468"
                                       << "1"
                                       << "1" << true << "密码至少8位，且需包含字母和数字";
        QTest::newRow("no digit, before equality") << "a"
                                                   << "2468"
                                                   << "abcdefgh"
                                                   << "other" << true << "密码至少8位，且需包含字母和数字";
        QTest::newRow("differ in spaces") << "a"
                                          << "2468"
                                          << "secret12 "
                                          << "secret12" << false << "两次输入的密码不一致";
        QTest::newRow("differ") << "a"
                                << "2468"
                                << "secret12"
                                << "secret13" << true << "两次输入的密码不一致";
        QTest::newRow("not agreed, after the fields") << "a"
                                                      << "2468"
                                                      << "secret12"
                                                      << "secret12" << false << "请同意服务条款和隐私政策";
        QTest::newRow("same trailing spaces pass") << "any text"
                                                   << "1"
                                                   << "secret12  "
                                                   << "secret12  " << true << "";
    }
    void registerChecks()
    {
        QFETCH(QString, account);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, agreed);
        QFETCH(QString, toast);
        test::ToastRecorder toasts;
        RegisterPageController page;
        page.setAccount(account);
        page.setCode(code);
        page.setPassword(password);
        page.setConfirmation(confirmation);
        page.setAgreed(agreed);
        page.handleRegister();
        QCOMPARE(toasts.errors(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(!page.registering());
    }

    void recoveryChecks_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no account") << "  "
                                    << ""
                                    << ""
                                    << ""
                                    << "请输入手机号或邮箱";
        QTest::newRow("bad account before no code") << "12800138000"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "账号格式不正确";
        QTest::newRow("no code") << "13800138000"
                                 << ""
                                 << ""
                                 << ""
                                 << "请输入验证码";
        QTest::newRow("no password") << " demo@tavrel.test "
                                     << "2468"
                                     << ""
                                     << "x"
                                     << "请输入新密码";
        QTest::newRow("rule before equality") << "13800138000"
                                              << "2468"
                                              << "abcdefgh"
                                              << "other"
                                              << "密码至少8位，且需包含字母和数字";
        QTest::newRow("spaces fail the rule") << "13800138000"
                                              << "2468"
                                              << " abcdefg1"
                                              << " abcdefg1"
                                              << "密码至少8位，且需包含字母和数字";
        QTest::newRow("confirmation differs") << "13800138000"
                                              << "2468"
                                              << "abcdefg1"
                                              << "abcdefg2"
                                              << "两次输入的密码不一致";
        QTest::newRow("empty confirmation") << "13800138000"
                                            << "2468"
                                            << "abcdefg1"
                                            << ""
                                            << "两次输入的密码不一致";
        QTest::newRow("passes") << "13800138000"
                                << "2468"
                                << "abcdefg1"
                                << "abcdefg1"
                                << "";
    }
    void recoveryChecks()
    {
        QFETCH(QString, account);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, toast);
        test::ToastRecorder toasts;
        ForgotPasswordPageController page;
        page.setAccount(account);
        page.setCode(code);
        page.setNewPassword(password);
        page.setConfirmation(confirmation);
        page.submit();
        QCOMPARE(toasts.errors(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(!page.submitting());
    }

    // The recovery send button checks the account before anything else goes out.
    void recoverySendChecks()
    {
        test::ToastRecorder toasts;
        // A page each: one page's clicks this close together are one gesture.
        ForgotPasswordPageController page, other;
        page.sendCode();
        other.setAccount(QStringLiteral("11800138000"));
        other.sendCode();
        QCOMPARE(toasts.errors(),
                 (QStringList{QStringLiteral("请输入手机号或邮箱"), QStringLiteral("账号格式不正确")}));
        QVERIFY(!page.sending() && !other.sending());
    }

    // Registration's send button: no code for text that is neither a phone number nor an
    // e-mail address, and no countdown.
    void registerSendChecks()
    {
        test::ToastRecorder toasts;
        for (const char* account : {"12345", "abc", "139abc", "a@b.c"}) {
            RegisterPageController page;
            page.setAccount(QString::fromLatin1(account));
            page.getVerificationCode();
            QVERIFY(page.canSendCode());
        }
        QCOMPARE(toasts.errors(), QStringList(4, QStringLiteral("账号格式不正确")));
    }

    // "确认修改" has an action only with everything filled (account and code trimmed).
    void recoverySubmitEnabled()
    {
        ForgotPasswordPageController page;
        QVERIFY(!page.canSubmit());
        page.setAccount(QStringLiteral(" "));
        page.setCode(QStringLiteral("1"));
        page.setNewPassword(QStringLiteral(" "));
        page.setConfirmation(QStringLiteral(" "));
        QVERIFY(!page.canSubmit());
        page.setAccount(QStringLiteral("x"));
        QVERIFY(page.canSubmit());
    }

    // Change password: the five checks on the texts as typed, in order.
    void changeChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no current") << ""
                                    << ""
                                    << ""
                                    << "请输入当前密码";
        QTest::newRow("current of spaces counts") << "  "
                                                  << ""
                                                  << ""
                                                  << "请输入新密码";
        QTest::newRow("rule: no digit") << "old"
                                        << "abcdefgh"
                                        << "abcdefgh"
                                        << "新密码至少8位，且需包含字母和数字";
        QTest::newRow("rule: no letter") << "old"
                                         << "12345678"
                                         << "12345678"
                                         << "新密码至少8位，且需包含字母和数字";
        QTest::newRow("rule: too short") << "old"
                                         << "Abcde12"
                                         << "Abcde12"
                                         << "新密码至少8位，且需包含字母和数字";
        QTest::newRow("rule before equality") << "abc1"
                                              << "abc1"
                                              << "abc1"
                                              << "新密码至少8位，且需包含字母和数字";
        QTest::newRow("rule: a hash") << "old"
                                      << "Abcdef12#"
                                      << "Abcdef12#"
                                      << "新密码至少8位，且需包含字母和数字";
        QTest::newRow("same as current") << "Abcdef12"
                                         << "Abcdef12"
                                         << "Abcdef12"
                                         << "新密码不能与当前密码相同";
        QTest::newRow("confirmation differs") << "old"
                                              << "Abcdef12"
                                              << "Abcdef13"
                                              << "两次输入的新密码不一致";
        QTest::newRow("empty confirmation") << "old"
                                            << "Abcdef12"
                                            << ""
                                            << "两次输入的新密码不一致";
        QTest::newRow("passes") << "old"
                                << "Abcdef12"
                                << "Abcdef12"
                                << "";
    }
    void changeChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, again);
        QFETCH(QString, toast);
        test::ToastRecorder toasts;
        ChangePasswordPageController page;
        QVERIFY(page.offline());
        page.setCurrentPassword(current);
        page.setNewPassword(next);
        page.setConfirmation(again);
        page.submit();
        QCOMPARE(toasts.errors(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(!page.busy());
    }

    // Both faces show the built pages on the password and legal routes, and the legal and
    // recovery routes are public (open while signed out).
    void pagesOnTheirRoutes_data()
    {
        QTest::addColumn<bool>("faceA");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        for (const char* path : {"/terms", "/privacy", "/disclaimer"}) {
            const QString page = QString::fromLatin1(path).mid(1, 1).toUpper() + QString::fromLatin1(path).mid(2)
                + QStringLiteral("Page");
            QTest::addRow("face B %s", path) << false << path << page;
            QTest::addRow("face A %s", path) << true << path << page;
        }
        QTest::newRow("register") << false << "/register"
                                  << "RegisterPage";
        QTest::newRow("forgot password") << false << "/forgot-password"
                                         << "ForgotPasswordPage";
        QTest::newRow("change password") << false << "/change-password"
                                         << "ChangePasswordPage";
    }
    void pagesOnTheirRoutes()
    {
        QFETCH(bool, faceA);
        QFETCH(QString, path);
        QFETCH(QString, page);
        Router router({"/", faceA ? routesA() : appRoutes(), {}, 5, true});
        router.go(path);
        QCOMPARE(router.pages().constLast().toMap()["url"].toString(),
                 QStringLiteral("qrc:/Tavrel/App/%1.qml").arg(page));
        QCOMPARE(AppRoutes::isPublicPage(path), path != QStringLiteral("/change-password"));
    }

    // The disclaimer's records: seven sections in order, the last two without bullets, and the
    // page's model marks them so that no bullet block is laid out for them.
    void disclaimerSections()
    {
        const auto& sections = legal::disclaimerSections();
        QCOMPARE(int(sections.size()), 7);
        QCOMPARE(sections.front().title, QStringLiteral("1. 服务可用性"));
        QCOMPARE(sections.back().title, QStringLiteral("7. 其他声明"));
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(sections[i].bullets.has_value(), i < 5);
            if (i < 5) QCOMPARE(int(sections[i].bullets->size()), 4);
            for (const auto& clause : sections[i].clauses)
                QVERIFY2(clause.startsWith(QString::number(i + 1) + QLatin1Char('.')), qPrintable(clause));
        }
        legal::LegalPageTexts texts;
        const QVariantList model = texts.disclaimerSections();
        QCOMPARE(model.size(), 7);
        QCOMPARE(model[4].toMap()["hasBullets"].toBool(), true);
        QCOMPARE(model[5].toMap()["hasBullets"].toBool(), false);
        QCOMPARE(model[6].toMap()["bullets"].toStringList(), QStringList());
    }
};

QTEST_MAIN(TestPasswordRules)
#include "tst_password_rules.moc"
