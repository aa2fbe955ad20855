// Guest binding without a server: the bind sheet's texts, its checks and their order, its one
// countdown on the fake clock, answers that arrive after the sheet went, the guest bind
// dialog's decision and actions, and the binding rows of the two pages by what they show.
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/core/session/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/feature/account/notifier/bind_account_sheet_controller.h"
#include "app/feature/account/notifier/guest_bind_dialog.h"
#include "app/core/session/user_display_info.h"
#include "app/core/session/user_info_notifier.h"
#include "base/time/clock.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/qml_items.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::account;

namespace {

using Answer = api::Result<api::Done>;

Answer ok()
{
    return api::Done{};
}
Answer apiFailure(const char* message)
{
    return std::unexpected(api::ResponseFailure::api(1008, QString::fromUtf8(message)));
}
Answer transportFailure()
{
    api::HttpFailure f;
    f.kind = api::HttpFailureKind::connectionError;
    f.message = QStringLiteral("connection refused");
    return std::unexpected(api::ResponseFailure::dioError(f));
}

QCoro::Task<Answer> answerAfter(Clock* clock, Millis after, Answer answer)
{
    co_await clock->sleep(after);
    co_return answer;
}

/// The service's two calls, answering on the fake clock in the order they were set up; an
/// answer not set up is a success after 100 ms.
struct FakeCalls {
    FakeClock* clock = nullptr;
    struct Reply {
        Millis after;
        Answer answer;
    };
    QList<Reply> sendReplies;
    QList<Reply> bindReplies;
    QStringList sent;
    QStringList binds;

    BindAccountCalls calls()
    {
        BindAccountCalls c;
        c.sendCode = [this](QString account) {
            sent << account;
            const Reply r = sendReplies.isEmpty() ? Reply{Millis(100), ok()} : sendReplies.takeFirst();
            return answerAfter(clock, r.after, r.answer);
        };
        c.bindAccount = [this](QString account, QString code, QString password) {
            binds << account + '|' + code + '|' + password;
            const Reply r = bindReplies.isEmpty() ? Reply{Millis(100), ok()} : bindReplies.takeFirst();
            return answerAfter(clock, r.after, r.answer);
        };
        return c;
    }
};

UserInfo user(const QString& tel, const QString& email, bool guest)
{
    UserInfo u;
    u.uid = QStringLiteral("2001");
    u.tel = tel;
    if (!email.isEmpty()) u.email = email;
    u.isGuest = guest;
    return u;
}

} // namespace

class TestAccountBinding : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    FakeCalls m_fake;
    int m_userBuilds = 0;

    /// A container whose clock is the fake one, whose bind calls are the fakes, and whose
    /// current user (signed out) counts its builds.
    std::unique_ptr<di::Container> container(std::vector<di::Override> extra = {})
    {
        m_fake = FakeCalls{};
        m_fake.clock = &m_clock;
        m_userBuilds = 0;
        std::vector<di::Override> overrides{
            clockProvider.overrideWithValue(&m_clock),
            bindAccountCallsProvider.overrideWithValue(m_fake.calls()),
            loginStateProvider.overrideWithValue(false),
            userInfoNotifierProvider.overrideWith([this](di::Ref& ref) {
                ++m_userBuilds;
                return std::make_shared<UserInfoNotifier>(ref.container(), false);
            }),
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
        };
        for (auto& o : extra) overrides.push_back(std::move(o));
        return std::make_unique<di::Container>(std::move(overrides));
    }

    /// Moves the fake clock in small steps, letting the event loop run between them.
    void advance(Millis total)
    {
        for (Millis done(0); done < total; done += Millis(50)) {
            QCoreApplication::processEvents();
            m_clock.advance(Millis(50));
        }
        QCoreApplication::processEvents();
    }

private slots:
    void cleanup()
    {
        // Every fake answer still waiting ends here, so no suspended call outlives its test.
        advance(Millis(5000));
    }

    void sheetTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("hint");
        QTest::newRow("phone") << "phone"
                               << "绑定手机号"
                               << "用于找回密码和恢复账号权益"
                               << "请输入手机号";
        QTest::newRow("email") << "email"
                               << "绑定邮箱"
                               << "用于接收验证码和账号安全提醒"
                               << "请输入邮箱地址";
        QTest::newRow("any other type") << "wechat"
                                        << "绑定邮箱"
                                        << "用于接收验证码和账号安全提醒"
                                        << "请输入邮箱地址";
    }
    void sheetTexts()
    {
        QFETCH(QString, type);
        BindAccountSheetController sheet;
        sheet.setType(type);
        QTEST(sheet.title(), "title");
        QTEST(sheet.subtitle(), "subtitle");
        QTEST(sheet.accountHint(), "hint");
        QCOMPARE(sheet.sendCodeLabel(), QStringLiteral("发送验证码"));
        QVERIFY(sheet.canSendCode());
    }

    // Submit's checks, first failing one wins, all on trimmed texts; nothing is sent then.
    // Send code checks only the account.
    void checks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::newRow("submit, all empty") << "submit"
                                           << "phone"
                                           << ""
                                           << ""
                                           << ""
                                           << "info: 请输入手机号";
        QTest::newRow("submit, blank account, email") << "submit"
                                                      << "email"
                                                      << "  "
                                                      << "pw"
                                                      << "1"
                                                      << "info: 请输入邮箱地址";
        QTest::newRow("submit, no password, no code") << "submit"
                                                      << "phone"
                                                      << "13900001111"
                                                      << ""
                                                      << ""
                                                      << "info: 请输入密码";
        QTest::newRow("submit, blank password") << "submit"
                                                << "phone"
                                                << "13900001111"
                                                << " \t"
                                                << "2468"
                                                << "info: 请输入密码";
        QTest::newRow("submit, no code") << "submit"
                                         << "email"
                                         << "a@b.cn"
                                         << "secret12"
                                         << " "
                                         << "info: 请输入验证码";
        QTest::newRow("send, empty account") << "send"
                                             << "phone"
                                             << " "
                                             << "pw"
                                             << "2468"
                                             << "info: 请输入手机号";
        QTest::newRow("send, empty account, email") << "send"
                                                    << "email"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "info: 请输入邮箱地址";
        // Only an address of the sheet's kind gets a code or a binding.
        QTest::newRow("send, five digits") << "send"
                                           << "phone"
                                           << "12345"
                                           << ""
                                           << ""
                                           << "error: 手机号格式不正确";
        QTest::newRow("send, digits and letters") << "send"
                                                  << "phone"
                                                  << "139abc"
                                                  << ""
                                                  << ""
                                                  << "error: 手机号格式不正确";
        QTest::newRow("send, no address") << "send"
                                          << "email"
                                          << "abc"
                                          << ""
                                          << ""
                                          << "error: 邮箱格式不正确";
        QTest::newRow("send, a phone number to the e-mail form") << "send"
                                                                 << "email"
                                                                 << "13900001111"
                                                                 << ""
                                                                 << ""
                                                                 << "error: 邮箱格式不正确";
        QTest::newRow("submit, bad number") << "submit"
                                            << "phone"
                                            << "139abc"
                                            << "secret12"
                                            << "2468"
                                            << "error: 手机号格式不正确";
        // The password becomes the account's: the rule of every new password.
        QTest::newRow("submit, one-character password") << "submit"
                                                        << "phone"
                                                        << "13900001111"
                                                        << "1"
                                                        << "2468"
                                                        << "error: 密码至少8位，且需包含字母和数字";
        QTest::newRow("submit, letters only") << "submit"
                                              << "email"
                                              << "a@b.cn"
                                              << "abcdefgh"
                                              << "2468"
                                              << "error: 密码至少8位，且需包含字母和数字";
    }
    void checks()
    {
        QFETCH(QString, action);
        auto c = container();
        test::ToastRecorder toasts;
        BindAccountSheetController sheet;
        sheet.setContainer(c.get());
        QFETCH(QString, type);
        sheet.setType(type);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, code);
        sheet.setAccount(account);
        sheet.setPassword(password);
        sheet.setCode(code);
        action == QStringLiteral("submit") ? sheet.submit() : sheet.sendCode();
        advance(Millis(500));
        QFETCH(QString, toast);
        QCOMPARE(toasts.all(), QStringList{toast});
        QVERIFY(m_fake.sent.isEmpty());
        QVERIFY(m_fake.binds.isEmpty());
        QVERIFY(!sheet.submitting());
    }

    // What the two calls' answers show: the service's message after the prefix, "请求失败" for
    // any other failure; a successful send starts the countdown, a failed one does not.
    void answers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer"); // 0 success, 1 service refusal, 2 transport failure
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("closes");
        QTest::newRow("send ok") << "send" << 0 << "success: 验证码已发送" << false;
        QTest::newRow("send refused") << "send" << 1 << "error: 发送失败：账号已存在" << false;
        QTest::newRow("send transport") << "send" << 2 << "error: 发送失败：请求失败" << false;
        QTest::newRow("bind ok") << "submit" << 0 << "success: 绑定成功" << true;
        QTest::newRow("bind refused") << "submit" << 1 << "error: 绑定失败：账号已存在" << false;
        QTest::newRow("bind transport") << "submit" << 2 << "error: 绑定失败：请求失败" << false;
    }
    void answers()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        auto c = container();
        auto keepUser = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QCOMPARE(m_userBuilds, 1);
        const Answer a = answer == 0 ? ok() : answer == 1 ? apiFailure("账号已存在") : transportFailure();
        const bool send = action == QStringLiteral("send");
        (send ? m_fake.sendReplies : m_fake.bindReplies) << FakeCalls::Reply{Millis(400), a};
        test::ToastRecorder toasts;
        BindAccountSheetController sheet;
        QSignalSpy closeSpy(&sheet, &BindAccountSheetController::closeRequested);
        sheet.setContainer(c.get());
        sheet.setType(QStringLiteral("phone"));
        sheet.setAccount(QStringLiteral(" 13900001111 "));
        sheet.setPassword(QStringLiteral(" secret12 "));
        sheet.setCode(QStringLiteral(" 2468 "));
        if (send) sheet.sendCode();
        else sheet.submit();
        QCoreApplication::processEvents();
        QCOMPARE(sheet.submitting(), !send);
        // A second tap on "确认绑定" while the first is in flight sends nothing.
        if (!send) sheet.submit();
        advance(Millis(500));
        QFETCH(QString, toast);
        QCOMPARE(toasts.all(), QStringList{toast});
        QVERIFY(!sheet.submitting());
        if (send) {
            QCOMPARE(m_fake.sent, QStringList{QStringLiteral("13900001111")});
            QCOMPARE(sheet.countdown(), answer == 0 ? 60 : 0);
            QCOMPARE(sheet.sendCodeLabel(), answer == 0 ? QStringLiteral("60s") : QStringLiteral("发送验证码"));
        } else {
            QCOMPARE(m_fake.binds, QStringList{QStringLiteral("13900001111|2468|secret12")});
        }
        QFETCH(bool, closes);
        QCOMPARE(closeSpy.count(), closes ? 1 : 0);
        // Only a binding reloads the current user.
        QCOMPARE(m_userBuilds, closes ? 2 : 1);
        // The sheet keeps its texts after a failure.
        QCOMPARE(sheet.account(), QStringLiteral(" 13900001111 "));
    }

    // 60 right after the send, 1 after 59 s, enabled with "发送验证码" at 60 s; then no timer.
    void countdown()
    {
        auto c = container();
        test::ToastRecorder toasts;
        BindAccountSheetController sheet;
        sheet.setContainer(c.get());
        sheet.setType(QStringLiteral("phone"));
        sheet.setAccount(QStringLiteral("13900001111"));
        m_fake.sendReplies << FakeCalls::Reply{Millis(0), ok()};
        sheet.sendCode();
        QCoreApplication::processEvents();
        m_clock.advance(Millis(0));
        QCoreApplication::processEvents();
        QCOMPARE(sheet.countdown(), 60);
        QVERIFY(!sheet.canSendCode());
        m_clock.advance(Millis(59'000));
        QCOMPARE(sheet.countdown(), 1);
        QCOMPARE(sheet.sendCodeLabel(), QStringLiteral("1s"));
        QVERIFY(!sheet.canSendCode());
        m_clock.advance(Millis(1000));
        QCOMPARE(sheet.countdown(), 0);
        QVERIFY(sheet.canSendCode());
        QCOMPARE(sheet.sendCodeLabel(), QStringLiteral("发送验证码"));
        QVERIFY(!sheet.countdownRunning());
        QCOMPARE(m_clock.pending(), 0);
    }

    // Two taps before the first answer (a double click): one code is sent, and its countdown
    // drops one a second.
    void twoQuickSendsCountAtNormalPace()
    {
        auto c = container();
        test::ToastRecorder toasts;
        BindAccountSheetController sheet;
        sheet.setContainer(c.get());
        sheet.setType(QStringLiteral("phone"));
        sheet.setAccount(QStringLiteral("13900001111"));
        m_fake.sendReplies << FakeCalls::Reply{Millis(300), ok()};
        sheet.sendCode();
        sheet.sendCode();
        QCOMPARE(m_fake.sent.size(), 1);
        advance(Millis(300));
        QCOMPARE(sheet.countdown(), 60);
        QCOMPARE(m_clock.pending(), 1); // one timer
        m_clock.advance(Millis(1000));
        QCOMPARE(sheet.countdown(), 59);
        m_clock.advance(Millis(10'000));
        QCOMPARE(sheet.countdown(), 49);
        m_clock.advance(Millis(49'000));
        QVERIFY(sheet.canSendCode());
        QCOMPARE(m_clock.pending(), 0);
    }

    // The countdown is the account's: a sheet opened again mid-count goes on counting and sends
    // nothing until the 60 s are over; signing out ends the count.
    void countdownOutlivesTheSheet()
    {
        bool signedIn = true;
        auto c = container({loginStateProvider.overrideWith([&signedIn](di::Ref&) { return signedIn; })});
        test::ToastRecorder toasts;
        auto* sheet = new BindAccountSheetController;
        sheet->setContainer(c.get());
        sheet->setAccount(QStringLiteral("a@b.cn"));
        sheet->sendCode();
        advance(Millis(200));
        QCOMPARE(sheet->countdown(), 60);
        m_clock.advance(Millis(5000));
        QCOMPARE(sheet->countdown(), 55);
        delete sheet;

        BindAccountSheetController again;
        again.setContainer(c.get());
        again.setType(QStringLiteral("email"));
        QCOMPARE(again.countdown(), 55);
        QVERIFY(!again.canSendCode());
        QCOMPARE(again.sendCodeLabel(), QStringLiteral("55s"));
        again.setAccount(QStringLiteral("a@b.cn"));
        again.sendCode();
        advance(Millis(200));
        QCOMPARE(m_fake.sent.size(), 1);
        m_clock.advance(Millis(55'000));
        QVERIFY(again.canSendCode());
        QCOMPARE(m_clock.pending(), 0);

        // A new count, then a sign-out: the next account starts without one.
        again.sendCode();
        advance(Millis(200));
        QCOMPARE(m_fake.sent.size(), 2);
        QVERIFY(!again.canSendCode());
        signedIn = false;
        c->invalidate(loginStateProvider);
        BindAccountSheetController next;
        next.setContainer(c.get());
        QVERIFY(next.canSendCode());
    }

    // Answers after the sheet went show nothing; a code that went out still starts the
    // account's countdown, and a successful binding still reloads the current user.
    void answerAfterClose_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("success");
        QTest::newRow("send ok") << "send" << true;
        QTest::newRow("send failed") << "send" << false;
        QTest::newRow("bind ok") << "submit" << true;
        QTest::newRow("bind failed") << "submit" << false;
    }
    void answerAfterClose()
    {
        QFETCH(QString, action);
        QFETCH(bool, success);
        auto c = container();
        auto keepUser = c->listen(userInfoNotifierProvider, [](const auto&) {});
        const bool send = action == QStringLiteral("send");
        (send ? m_fake.sendReplies : m_fake.bindReplies)
            << FakeCalls::Reply{Millis(400), success ? ok() : apiFailure("账号已存在")};
        test::ToastRecorder toasts;
        auto* sheet = new BindAccountSheetController;
        sheet->setContainer(c.get());
        sheet->setType(QStringLiteral("phone"));
        sheet->setAccount(QStringLiteral("13900001111"));
        sheet->setPassword(QStringLiteral("secret12"));
        sheet->setCode(QStringLiteral("2468"));
        if (send) sheet->sendCode();
        else sheet->submit();
        QCoreApplication::processEvents();
        delete sheet;
        advance(Millis(1000));
        QCOMPARE(toasts.all(), QStringList{});
        QCOMPARE(m_clock.pending(), send && success ? 1 : 0);
        QCOMPARE(m_userBuilds, !send && success ? 2 : 1);
    }

    // The offer: only a refreshed record that exists and is a guest's.
    void dialogDecision_data()
    {
        QTest::addColumn<int>("state"); // 0 data, 1 loading, 2 error
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<bool>("offered");
        QTest::newRow("guest") << 0 << true << true << true;
        QTest::newRow("bound user") << 0 << true << false << false;
        QTest::newRow("no record (signed out, expired token)") << 0 << false << false << false;
        QTest::newRow("still loading") << 1 << false << false << false;
        QTest::newRow("refresh failed with an error") << 2 << false << false << false;
    }
    void dialogDecision()
    {
        QFETCH(int, state);
        QFETCH(bool, hasUser);
        QFETCH(bool, guest);
        using V = AsyncValue<std::optional<UserInfo>>;
        const V value = state == 1 ? V::loading()
            : state == 2           ? V::error(std::make_exception_ptr(std::runtime_error("x")))
                         : V::data(hasUser ? std::optional<UserInfo>(user(QString(), QString(), guest)) : std::nullopt);
        QTEST(shouldOfferGuestBinding(value), "offered");
    }

    // The dialog shows until one of its actions closes it; "稍后再说" opens nothing.
    void dialogActions()
    {
        auto c = container();
        GuestBindDialogController dialog;
        dialog.setContainer(c.get());
        QVERIFY(!dialog.open());
        showGuestBindDialog(*c);
        QVERIFY(dialog.open());
        dialog.later();
        QVERIFY(!dialog.open());
        QVERIFY(!c->read(guestBindDialogProvider));
    }

    // The rows of both pages: a bound value shows "已绑定：" with the check and ignores taps;
    // an empty one shows "未绑定", and for a guest "去绑定", which opens the sheet of its kind.
    void cardRows_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("guest");
        QTest::newRow("security, guest") << "AccountSecurityPage"
                                         << ""
                                         << "" << true;
        QTest::newRow("security, both bound") << "AccountSecurityPage"
                                              << "13812345678"
                                              << "me@tavrel.test" << false;
        // The service binds only a guest: an account with a phone number is offered no e-mail
        // binding that could only fail.
        QTest::newRow("security, phone only") << "AccountSecurityPage"
                                              << "13812345678"
                                              << "" << false;
        QTest::newRow("bind page, guest") << "BindAccountPage"
                                          << ""
                                          << "" << true;
        QTest::newRow("bind page, e-mail only") << "BindAccountPage"
                                                << ""
                                                << "me@tavrel.test" << false;
        QTest::newRow("security, long e-mail")
            << "AccountSecurityPage"
            << ""
            << "a.very.long.address.for.the.row@subdomain.example.tavrel.test" << false;
    }
    void cardRows()
    {
        QFETCH(QString, page);
        QFETCH(QString, tel);
        QFETCH(QString, email);
        QFETCH(bool, guest);
        const auto display =
            UserDisplayData::fromState(AsyncValue<std::optional<UserInfo>>::data(user(tel, email, guest)));
        auto c = container({userDisplayInfoProvider.overrideWith(
            [display](di::Ref&) { return std::make_shared<UserDisplayInfo>(display); })});
        test::ToastRecorder toasts;
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load(QStringLiteral("qrc:/Tavrel/App/%1.qml").arg(page));
        QVERIFY(root);
        QTest::qWait(50);
        qml.screenshot(QStringLiteral("binding-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        const QString shownPhone = tel.isEmpty() ? QString() : QStringLiteral("已绑定：138****5678");
        for (const auto& [name, value, kind, title] :
             {std::tuple{QStringLiteral("phoneBindCard"), shownPhone, QStringLiteral("phone"),
                         QStringLiteral("绑定手机号")},
              std::tuple{QStringLiteral("emailBindCard"),
                         email.isEmpty() ? QString() : QStringLiteral("已绑定：") + email, QStringLiteral("email"),
                         QStringLiteral("绑定邮箱")}}) {
            QQuickItem* card = test::findNamed(root, name);
            QVERIFY(card);
            const bool bound = !value.isEmpty();
            QQuickItem* status = test::findShownText(card, bound ? value : QStringLiteral("未绑定"));
            QVERIFY(status);
            // One line inside the card, cut with an ellipsis when too long.
            const QRectF statusBox = status->mapRectToItem(card, QRectF(0, 0, status->width(), status->height()));
            QVERIFY2(statusBox.right() <= card->width(), qPrintable(QString::number(statusBox.right())));
            const bool offered = !bound && guest;
            QCOMPARE(test::findShownText(card, QStringLiteral("去绑定")) != nullptr, offered);
            QTest::mouseClick(&qml.window(), Qt::LeftButton, {},
                              card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
            QTest::qWait(50);
            QQuickItem* overlay = qml.window().contentItem();
            QQuickItem* sheetTitle = test::findShownText(overlay, title);
            QCOMPARE(sheetTitle != nullptr, offered);
            if (offered) {
                qml.screenshot(
                    QStringLiteral("binding-sheet-%1-%2").arg(QString::fromLatin1(QTest::currentDataTag()), kind));
                auto* barrier = test::findNamed(overlay, QStringLiteral("modalBarrier"));
                QVERIFY(barrier);
                QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(10, 10));
                // The sheet slides away before it is gone.
                QTRY_VERIFY(!test::findShownText(overlay, title));
            }
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        QVERIFY(toasts.all().isEmpty());
    }
};

QTEST_MAIN(TestAccountBinding)
#include "tst_account_binding.moc"
