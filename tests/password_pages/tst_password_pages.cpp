// The password pages' controllers against the service stand-in on loopback, time on a fake
// clock: both send countdowns (and what a page that went meanwhile starts: nothing), the
// registration, the recovery with its delayed return, and the password change with its
// sign-out, also when the logout request fails or the page closed before the answer.
#include <QPointer>
#include <QTest>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/settings/build_settings.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/account/notifier/change_password_page_controller.h"
#include "app/feature/account/notifier/forgot_password_page_controller.h"
#include "app/feature/account/notifier/register_page_controller.h"
#include "app/feature/auth/notifier/sign_in_controllers.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "app/feature/splash/data/splash_services.h"
#include "base/platform/data_protection.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"
#include "app/core/widgets/action_gate.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::auth;
using Json = nlohmann::ordered_json;

class TestPasswordPages : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;

    std::unique_ptr<di::Container> makeContainer()
    {
        return test::makeStandInContainer(m_backend, {.deviceId = QString(64, QLatin1Char('c')), .clock = &m_clock});
    }

    std::shared_ptr<AuthDataRepository> repo(di::Container& c) { return c.read(authDataRepositoryProvider); }

    void signIn(di::Container& c, const QString& account, const QString& password)
    {
        const auto r = test::await(repo(c)->userLogin(account, password), 15000);
        QVERIFY(r);
        QVERIFY(c.read(loginStateProvider));
    }

    /// The request bodies the stand-in saw for `path`, in order.
    QStringList bodies(const std::string& path)
    {
        QStringList out;
        for (const auto& e : m_backend.log())
            if (e["server"] == "api" && e["path"] == path && e.contains("body") && e["body"].is_string())
                out << QString::fromStdString(e["body"].get<std::string>());
        return out;
    }

    /// The next answer on `path` comes `ms` later than usual.
    void delayNext(const char* path, int ms = 800)
    {
        m_backend.failNext(Json{{"path", path}, {"status", 0}, {"delayMs", ms}});
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init()
    {
        m_backend.reset();
        m_backend.control(QStringLiteral("/control/account/restore"));
    }

    // "获取验证码" with an account no code can go to says so once per gesture: the rest of a
    // double click adds no second toast, a click after the gesture says it again; nothing is
    // sent. The same on every page that sends a code.
    void refusedSendSaysSoOncePerGesture_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("toast");
        QTest::newRow("registration, empty") << "registration"
                                             << ""
                                             << "请输入手机号/邮箱";
        QTest::newRow("registration, neither phone nor e-mail") << "registration"
                                                                << "12345"
                                                                << "账号格式不正确";
        QTest::newRow("recovery, empty") << "recovery"
                                         << " "
                                         << "请输入手机号或邮箱";
        QTest::newRow("recovery, bad number") << "recovery"
                                              << "11800138000"
                                              << "账号格式不正确";
        QTest::newRow("sign-in by code, bad number") << "sign-in"
                                                     << "12345"
                                                     << "";
    }
    void refusedSendSaysSoOncePerGesture()
    {
        QFETCH(QString, page);
        QFETCH(QString, account);
        QFETCH(QString, toast);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        RegisterPageController registration;
        ForgotPasswordPageController recovery;
        AuthPageController signIn;
        registration.setContainer(c.get());
        recovery.setContainer(c.get());
        signIn.setContainer(c.get());
        registration.setAccount(account);
        recovery.setAccount(account);
        signIn.setAccount(account);
        const auto click = [&] {
            if (page == u"registration") registration.getVerificationCode();
            if (page == u"recovery") recovery.sendCode();
            if (page == u"sign-in") signIn.sendCode();
        };
        const Millis gesture(widgets::gestureIntervalMs());
        click();
        m_clock.advance(gesture / 3);
        click();
        QCOMPARE(toasts.errors().size(), 1);
        if (!toast.isEmpty()) QCOMPARE(toasts.errors().first(), toast);
        m_clock.advance(gesture * 2);
        click();
        QCOMPARE(toasts.errors(), QStringList(2, toasts.errors().first()));
        QCOMPARE(m_backend.count("/api/send_code"), 0);
    }

    // Registration: 60 right after the send, 0 after 60 ticks, enabled on the tick after; the
    // account goes out trimmed. Its timer is the page's: it goes with the page.
    void registerCountdown()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        auto* page = new RegisterPageController;
        page->setContainer(c.get());
        page->setAccount(QStringLiteral(" 13800138000 "));
        page->getVerificationCode();
        QVERIFY(QTest::qWaitFor([&] { return !page->canSendCode(); }, 15000));
        QCOMPARE(toasts.all(), QStringList{QStringLiteral("success: 验证码已发送")});
        QCOMPARE(bodies("/api/send_code"), QStringList{QStringLiteral(R"({"account":"13800138000"})")});
        QCOMPARE(page->sendCodeLabel(), QStringLiteral("60秒后"));
        m_clock.advance(Millis(1000));
        QCOMPARE(page->sendCodeLabel(), QStringLiteral("59秒后"));
        m_clock.advance(Millis(59'000));
        QCOMPARE(page->countdown(), 0);
        QVERIFY(!page->canSendCode());
        m_clock.advance(Millis(1000));
        QVERIFY(page->canSendCode());
        QCOMPARE(page->sendCodeLabel(), QStringLiteral("获取验证码"));

        // A second countdown, then the page goes: its timer is cancelled with it.
        page->getVerificationCode();
        QVERIFY(QTest::qWaitFor([&] { return !page->canSendCode(); }, 15000));
        const int pending = m_clock.pending();
        delete page;
        QCOMPARE(m_clock.pending(), pending - 1);
        m_clock.advance(Millis(61'000));
    }

    // A code answer that arrives after the registration page went starts no timer and says
    // nothing; the recovery page likewise.
    void codeAnswerAfterThePageWent_data()
    {
        QTest::addColumn<bool>("recovery");
        QTest::newRow("registration") << false;
        QTest::newRow("recovery") << true;
    }
    void codeAnswerAfterThePageWent()
    {
        QFETCH(bool, recovery);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        delayNext("/api/send_code");
        const int pending = m_clock.pending();
        if (recovery) {
            auto* page = new ForgotPasswordPageController;
            page->setContainer(c.get());
            page->setAccount(QStringLiteral("13800138000"));
            page->sendCode();
            QVERIFY(page->sending());
            QCOMPARE(page->sendCodeLabel(), QStringLiteral("发送中"));
            delete page;
        } else {
            auto* page = new RegisterPageController;
            page->setContainer(c.get());
            page->setAccount(QStringLiteral("13800138000"));
            page->getVerificationCode();
            delete page;
        }
        QVERIFY(m_backend.waitForCount("/api/send_code", 1));
        QTest::qWait(1200);
        QCOMPARE(toasts.all(), QStringList());
        QCOMPARE(m_clock.pending(), pending);
    }

    // Recovery: "发送中" while the request runs, then 60 down to 1 and idle 60 s after the send;
    // a tap while counting sends nothing.
    void recoveryCountdown()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        ForgotPasswordPageController page;
        page.setContainer(c.get());
        page.setAccount(QStringLiteral(" demo@tavrel.test "));
        page.sendCode();
        QVERIFY(page.sending());
        page.sendCode();
        QVERIFY(QTest::qWaitFor([&] { return page.countdown() == 60; }, 15000));
        QVERIFY(!page.sending());
        QCOMPARE(toasts.all(), QStringList{QStringLiteral("success: 验证码已发送")});
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("60s 后"));
        QVERIFY(!page.canSendCode());
        page.sendCode();
        m_clock.advance(Millis(59'000));
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("1s 后"));
        m_clock.advance(Millis(1000));
        QCOMPARE(page.countdown(), 0);
        QVERIFY(page.canSendCode());
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("获取验证码"));
        QTest::qWait(200);
        QCOMPARE(bodies("/api/send_code"), QStringList{QStringLiteral(R"({"account":"demo@tavrel.test"})")});

        // A countdown that runs goes with its page.
        auto* other = new ForgotPasswordPageController;
        other->setContainer(c.get());
        other->setAccount(QStringLiteral("13800138000"));
        other->sendCode();
        QVERIFY(QTest::qWaitFor([&] { return other->countdown() == 60; }, 15000));
        const int pending = m_clock.pending();
        delete other;
        QCOMPARE(m_clock.pending(), pending - 1);
    }

    // A failed send: the page's own text with a full-width colon replaces the client's toast.
    void recoverySendFailure()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        ForgotPasswordPageController page;
        page.setContainer(c.get());
        page.setAccount(QStringLiteral("13800138000"));
        m_backend.failNext(Json{{"path", "/api/send_code"},
                                {"status", 200},
                                {"body", Json{{"errCode", 1005}, {"msg", "发送太频繁"}, {"data", nullptr}}}});
        page.sendCode();
        QVERIFY(QTest::qWaitFor([&] { return !page.sending(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 发送失败：发送太频繁"));
        QVERIFY(page.canSendCode());
    }

    // Registration against the service: the new user is signed in; a page that its own saved
    // session took away (the router's redirect) still says "注册成功".
    void registers_data()
    {
        QTest::addColumn<bool>("takenAway");
        QTest::newRow("page stays") << false;
        QTest::newRow("page taken away by the redirect") << true;
    }
    void registers()
    {
        QFETCH(bool, takenAway);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        QPointer<RegisterPageController> page = new RegisterPageController;
        page->setContainer(c.get());
        const QString account = QStringLiteral("new%1@tavrel.test").arg(takenAway ? 1 : 2);
        QVERIFY(test::await(repo(*c)->sendSmsCode(account), 15000));
        auto redirect = c->listen(loginStateProvider, [&](bool signedIn) {
            if (signedIn && takenAway) delete page.data();
        });
        page->setAccount(account);
        page->setCode(QStringLiteral("2468"));
        page->setPassword(QStringLiteral("secret12 "));
        page->setConfirmation(QStringLiteral("secret12 "));
        page->handleRegister();
        QVERIFY(page->registering());
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 注册成功")); }, 15000));
        QVERIFY(c->read(loginStateProvider));
        QCOMPARE(bool(page), !takenAway);
        if (page) QVERIFY(!page->registering());
        QCOMPARE(bodies("/api/register_code").value(0),
                 QStringLiteral(R"({"account":"%1","pwd":"secret12","code":"2468"})").arg(account));
        delete page.data();
    }

    void registerFailure()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        RegisterPageController page;
        page.setContainer(c.get());
        page.setAccount(QStringLiteral("13800138000"));
        page.setCode(QStringLiteral("0000"));
        page.setPassword(QStringLiteral("secret12"));
        page.setConfirmation(QStringLiteral("secret12"));
        page.handleRegister();
        QVERIFY(QTest::qWaitFor([&] { return !page.registering(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 注册失败: 验证码错误"));
        QVERIFY(!c->read(loginStateProvider));
    }

    // Recovery: the reset goes out untrimmed, "密码已重置，请登录", the button keeps its spinner and
    // the back action is inert; 1200 ms later the page below shows. The new password signs in.
    void recoveryResets()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        auto keepRouter = c->listen(appRouterProvider, [](const auto&) {});
        const auto router = c->read(appRouterProvider);
        c->notifier(splashStateProvider)->hideSplash();
        router->go(QStringLiteral("/auth"));
        router->push(QStringLiteral("/forgot-password"));
        QCOMPARE(router->location(), QStringLiteral("/forgot-password"));

        ForgotPasswordPageController page;
        page.setContainer(c.get());
        QVERIFY(test::await(repo(*c)->sendSmsCode(QStringLiteral("13800138000")), 15000));
        page.setAccount(QStringLiteral(" 13800138000 "));
        page.setCode(QStringLiteral("2468"));
        page.setNewPassword(QStringLiteral("Newpass12"));
        page.setConfirmation(QStringLiteral("Newpass12"));
        page.submit();
        QVERIFY(page.submitting());
        QVERIFY(!page.canSubmit());
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 密码已重置，请登录")); },
                                15000));
        QVERIFY(page.submitting());
        page.goBack();
        QCOMPARE(router->location(), QStringLiteral("/forgot-password"));
        m_clock.advance(Millis(1199));
        QCOMPARE(router->location(), QStringLiteral("/forgot-password"));
        m_clock.advance(Millis(1));
        QCOMPARE(router->location(), QStringLiteral("/auth"));
        QCOMPARE(bodies("/api/forget_pwd").value(0),
                 QStringLiteral(R"({"account":"13800138000","pwd":"Newpass12","code":"2468"})"));
        signIn(*c, QStringLiteral("13800138000"), QStringLiteral("Newpass12"));
    }

    // A refused reset ends the busy state with the page's text; an answer after the page went
    // says nothing and moves nothing.
    void recoveryFailureAndPageGone()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        auto keepRouter = c->listen(appRouterProvider, [](const auto&) {});
        const auto router = c->read(appRouterProvider);
        c->notifier(splashStateProvider)->hideSplash();
        router->go(QStringLiteral("/auth"));
        router->push(QStringLiteral("/forgot-password"));
        auto* page = new ForgotPasswordPageController;
        page->setContainer(c.get());
        page->setAccount(QStringLiteral("13800138000"));
        page->setCode(QStringLiteral("1357"));
        page->setNewPassword(QStringLiteral("Newpass12"));
        page->setConfirmation(QStringLiteral("Newpass12"));
        page->submit();
        QVERIFY(QTest::qWaitFor([&] { return !page->submitting(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 重置失败：验证码错误"));
        QVERIFY(page->canSubmit());

        QVERIFY(test::await(repo(*c)->sendSmsCode(QStringLiteral("13800138000")), 15000));
        page->setCode(QStringLiteral("2468"));
        const int before = toasts.all().size();
        delayNext("/api/forget_pwd");
        // A click of a gesture of its own: the one that failed has ended.
        m_clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page->submit();
        delete page;
        QVERIFY(m_backend.waitForCount("/api/forget_pwd", 2));
        QTest::qWait(1200);
        m_clock.advance(Millis(1200));
        QCOMPARE(toasts.all().size(), before);
        QCOMPARE(router->location(), QStringLiteral("/forgot-password"));
    }

    // Change password: "offline" goes as a boolean (true unless switched off); busy blocks a
    // second tap and the back arrow; after the success toast and 1200 ms the session ends here,
    // also when the logout request fails.
    void changeSignsOut_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("logoutFails");
        QTest::newRow("offline, logout answered") << true << false;
        QTest::newRow("switched off, logout fails") << false << true;
    }
    void changeSignsOut()
    {
        QFETCH(bool, offline);
        QFETCH(bool, logoutFails);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        signIn(*c, QStringLiteral("13800138000"), QStringLiteral("123456"));
        auto keepRouter = c->listen(appRouterProvider, [](const auto&) {});
        const auto router = c->read(appRouterProvider);
        c->notifier(splashStateProvider)->hideSplash();
        router->go(QStringLiteral("/"));
        router->push(QStringLiteral("/change-password"));

        ChangePasswordPageController page;
        page.setContainer(c.get());
        page.setCurrentPassword(QStringLiteral("123456"));
        page.setNewPassword(QStringLiteral("Changed12"));
        page.setConfirmation(QStringLiteral("Changed12"));
        if (!offline) page.toggleOffline();
        // Every host refuses the logout, so that request fails for good.
        if (logoutFails) m_backend.failNext(Json{{"path", "/api/login_out"}, {"status", 503}, {"times", 10}});
        delayNext("/api/reset_pwd", 300);
        page.submit();
        QVERIFY(page.busy());
        page.submit();
        page.goBack();
        QCOMPARE(router->location(), QStringLiteral("/change-password"));
        QVERIFY(QTest::qWaitFor(
            [&] { return toasts.all().contains(QStringLiteral("success: 密码修改成功，请重新登录")); }, 15000));
        QVERIFY(page.busy());
        QVERIFY(c->read(loginStateProvider));
        QCOMPARE(m_backend.count("/api/reset_pwd"), 1);
        QCOMPARE(
            bodies("/api/reset_pwd").value(0),
            QStringLiteral(R"({"old_pwd":"123456","new_pwd":"Changed12","new_pwd_again":"Changed12","offline":%1})")
                .arg(offline ? "true" : "false"));
        m_clock.advance(Millis(1199));
        QTest::qWait(100);
        QCOMPARE(m_backend.count("/api/login_out"), 0);
        m_clock.advance(Millis(1));
        QVERIFY(QTest::qWaitFor([&] { return !c->read(loginStateProvider); }, 15000));
        QVERIFY(m_backend.count("/api/login_out") >= 1);
        QVERIFY(!c->read(AuthService::accessToken));
        QVERIFY(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/auth"); }, 5000));
    }

    // The page closed before the answer: a refusal does nothing; a success still ends the
    // session as the page promised, without a toast.
    void changeAnswerAfterThePageClosed_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("refused") << false;
        QTest::newRow("changed") << true;
    }
    void changeAnswerAfterThePageClosed()
    {
        QFETCH(bool, succeeds);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        signIn(*c, QStringLiteral("13800138000"), QStringLiteral("123456"));
        auto* page = new ChangePasswordPageController;
        page->setContainer(c.get());
        page->setCurrentPassword(succeeds ? QStringLiteral("123456") : QStringLiteral("wrong1"));
        page->setNewPassword(QStringLiteral("Changed12"));
        page->setConfirmation(QStringLiteral("Changed12"));
        delayNext("/api/reset_pwd");
        page->submit();
        delete page;
        QVERIFY(m_backend.waitForCount("/api/reset_pwd", 1));
        if (succeeds) {
            QVERIFY(QTest::qWaitFor([&] { return !c->read(loginStateProvider); }, 15000));
            QCOMPARE(m_backend.count("/api/login_out"), 1);
        } else {
            QTest::qWait(1500);
            QVERIFY(c->read(loginStateProvider));
            QCOMPARE(m_backend.count("/api/login_out"), 0);
        }
        for (const QString& t : toasts.all())
            QVERIFY2(!t.startsWith(QStringLiteral("success")) && !t.contains(QStringLiteral("修改失败")),
                     qPrintable(t));
    }

    void changeFailure()
    {
        auto c = makeContainer();
        test::ToastRecorder toasts;
        signIn(*c, QStringLiteral("13800138000"), QStringLiteral("123456"));
        ChangePasswordPageController page;
        page.setContainer(c.get());
        page.setCurrentPassword(QStringLiteral("wrong1"));
        page.setNewPassword(QStringLiteral("Changed12"));
        page.setConfirmation(QStringLiteral("Changed12"));
        page.submit();
        QVERIFY(QTest::qWaitFor([&] { return !page.busy(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 修改失败：原密码错误"));
        QVERIFY(c->read(loginStateProvider));
    }
};

QTEST_MAIN(TestPasswordPages)
#include "tst_password_pages.moc"
