// The account against the real service stand-in on loopback (TLS verified through its CA):
// the three sign-in ways and their session saving, the current user with its cache fallback,
// the device report's throttle, the device list and revoke, logout, and both sign-in pages,
// their controllers' checks and an offscreen run of each page.
#include <QPointer>
#include <QRegularExpression>
#include <QQuickItem>
#include <QTest>

#include "app/feature/home/notifier/home_controller.h"
#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/session/auth_service.h"
#include "base/preferences/preference_store.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/settings/build_settings.h"
#include "app/core/toast/toast.h"
#include "base/time/clock.h"
#include "app/core/session/user_display_info.h"
#include "app/core/session/user_info_notifier.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/auth/notifier/sign_in_controllers.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "app/feature/float_ball/notifier/float_ball_notifier.h"
#include "app/feature/splash/data/splash_services.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::auth;

Q_DECLARE_METATYPE(nlohmann::ordered_json)
using Json = nlohmann::ordered_json;

namespace {

const QString kDeviceA = QString(64, QLatin1Char('a'));
const QString kDeviceB = QString(64, QLatin1Char('b'));

using Toasts = test::ToastRecorder;

QString shape(const api::ResponseFailure& f)
{
    return f.when([](const api::ApiFailure& a) { return QStringLiteral("api(%1, %2)").arg(a.code).arg(a.message); },
                  [](const api::DioErrorFailure&) { return QStringLiteral("dioError"); },
                  [](const api::UnexpectedFailure& u) { return QStringLiteral("unexpected(%1)").arg(u.error); });
}

/// A network that is always usable.
class OpenGate : public splash::SplashGate {
public:
    QCoro::Task<> ensure() override { co_return; }
    splash::GateState state() const override { return splash::GateState::ok; }
    QCoro::Task<> retry() override { co_return; }
};

class NoFrame : public splash::FirstFrame {
public:
    void release() override { }
};

} // namespace

class TestAccountService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;
    std::shared_ptr<connectivity::FakeConnectivityPlugin> m_connectivity;

    /// A fresh application container over the stand-in, on device `deviceId`, signed out.
    std::unique_ptr<di::Container> makeContainer(const QString& deviceId = kDeviceA,
                                                 std::vector<di::Override> extra = {})
    {
        m_connectivity = std::make_shared<connectivity::FakeConnectivityPlugin>(
            connectivity::ConnectionKinds{connectivity::ConnectionKind::wifi});
        return test::makeStandInContainer(
            m_backend,
            {.deviceId = deviceId, .clock = &m_clock, .connectivity = m_connectivity, .extra = std::move(extra)});
    }

    std::shared_ptr<AuthDataRepository> repo(di::Container& c) { return c.read(authDataRepositoryProvider); }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }
    // A home page the test built started its checks on this clock; once the page is gone they
    // run to their end (and stop there) rather than stay suspended past the test.
    void cleanup() { m_clock.advance(home::kVersionCheckDelay + home::kInviteGuideDelay); }

    // Password sign-in saves token, user id and record in that order; the login state follows.
    void passwordSignIn()
    {
        auto c = makeContainer();
        test::LogCapture logs;
        const auto r = test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000);
        QVERIFY2(r, r ? "" : qPrintable(shape(r.error())));
        QVERIFY(!r->token.isEmpty());
        QCOMPARE(c->read(AuthService::accessToken), std::optional<QString>(r->token));
        QCOMPARE(c->read(AuthService::userId), std::optional<QString>(QStringLiteral("1001")));
        QCOMPARE(c->read(AuthService::localUserInfoProvider)->info.size(), std::size_t(3));
        QVERIFY(c->read(loginStateProvider));
        // The body went out with "account" then "pwd"; no log line carries the token or password.
        bool sawBody = false;
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/login_pwd") {
                QCOMPARE(QString::fromStdString(e["body"].get<std::string>()),
                         QStringLiteral(R"({"account":"13800138000","pwd":"123456"})"));
                sawBody = true;
            }
        QVERIFY(sawBody);
        for (const auto& line : logs.messages()) {
            QVERIFY2(!line.contains(r->token), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("\"pwd\"")), qPrintable(line));
        }
    }

    // A sign-in brings up the home page at once, and what it asks for (the floating ball, the
    // user) goes out on the client of the new token: it reaches the service, none of it is
    // cancelled by the client that the same sign-in replaces.
    void aSignInLoadsWhatTheHomePageAsksFor()
    {
        auto c = makeContainer();
        std::vector<di::Subscription> home;
        // Stands for the router, which shows the home page the moment the login state turns.
        auto router = c->listen(loginStateProvider, [&](const bool& signedIn) {
            if (!signedIn || !home.empty()) return;
            home.push_back(c->listen(float_ball::floatBallNotifierProvider, [](const auto&) {}));
            home.push_back(c->listen(userInfoNotifierProvider, [](const auto&) {}));
        });
        test::StdoutCapture console;
        const auto r = test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000);
        QVERIFY2(r, r ? "" : qPrintable(shape(r.error())));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return std::holds_alternative<float_ball::FloatBallSuccess>(
                             c->read(float_ball::floatBallNotifierProvider));
                     },
                     15000),
                 "the floating ball did not load");
        QCOMPARE(m_backend.count("/api/float_ball"), 1);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto user = c->read(userInfoNotifierProvider);
                return user.valueOrNull() && user.valueOrNull()->has_value();
            },
            15000));
        QVERIFY(m_backend.count("/api/get_userinfo") >= 1);
        const QString printed = console.lines().join(u'\n');
        QVERIFY2(!printed.contains(QStringLiteral("cancelled")), qPrintable(printed));
    }

    void failedSignInsSaveNothing_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong password") << Json(nullptr) << "bad"
                                        << "api(1001, 账号或密码错误)";
        QTest::newRow("data null") << Json{{"path", "/api/login_pwd"},
                                           {"status", 200},
                                           {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}}
                                   << "123456"
                                   << "unexpected(响应数据为空)";
        QTest::newRow("service down") << Json{{"path", "/api/login_pwd"},
                                              {"status", 503},
                                              {"body", "Service Unavailable"},
                                              {"times", 5}}
                                      << "123456"
                                      << "dioError";
    }
    void failedSignInsSaveNothing()
    {
        QFETCH(Json, rule);
        QFETCH(QString, pwd);
        auto c = makeContainer();
        if (!rule.is_null()) m_backend.failNext(rule);
        const auto r = test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), pwd), 30000);
        QVERIFY(!r);
        QTEST(shape(r.error()), "failure");
        QVERIFY(!c->read(AuthService::accessToken));
        QVERIFY(!c->read(AuthService::userId));
        QVERIFY(!c->read(AuthService::localUserInfoProvider));
    }

    // Where the settings cannot be written, every kind of sign-in still holds for this run: the
    // session is in memory (the login state follows), and nothing of it is in the store.
    void aSignInHoldsWhereTheSettingsCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("password") << "password";
        QTest::newRow("code") << "code";
        QTest::newRow("guest") << "guest";
        QTest::newRow("registration") << "registration";
    }
    void aSignInHoldsWhereTheSettingsCannotBeWritten()
    {
        QFETCH(QString, kind);
        auto store = std::make_shared<test::RecordingStore>();
        auto c = makeContainer(kDeviceA, {preferenceStorageProvider.overrideWithValue(store)});
        const QString account = kind == "registration" ? QStringLiteral("13900139001") : QStringLiteral("13800138000");
        if (kind == "code" || kind == "registration") QVERIFY(test::await(repo(*c)->sendSmsCode(account), 15000));
        store->refuseWrites = true;
        const auto r = test::await(
            kind == "password"    ? repo(*c)->userLogin(account, QStringLiteral("123456"))
                : kind == "code"  ? repo(*c)->smsLogin(account, QStringLiteral("2468"))
                : kind == "guest" ? repo(*c)->guestLogin()
                                  : repo(*c)->userRegister(account, QStringLiteral("abc12345"), QStringLiteral("2468")),
            15000);
        QVERIFY2(r, r ? "" : qPrintable(shape(r.error())));
        QVERIFY(store->ops.contains(QStringLiteral("set auth_token")));
        QCOMPARE(c->read(AuthService::accessToken), std::optional<QString>(r->token));
        QCOMPARE(c->read(AuthService::userId), r->info->uid);
        QVERIFY(c->read(AuthService::localUserInfoProvider));
        QVERIFY(c->read(loginStateProvider));
        QVERIFY(c->read(authServiceProvider)->isLoggedIn());
        QVERIFY(store->keys().filter(QRegularExpression("^(auth_token|user_id|user_info)$")).isEmpty());
    }

    // A token without a user is stored alone: the call succeeds, the user is not signed in.
    void tokenWithoutUser()
    {
        auto c = makeContainer();
        const LoginResponse noUser{QStringLiteral("tok-without-user-123"), std::nullopt};
        const auto saved = test::await(AuthDataRepository::saveLoginResponse(c.get(), noUser));
        QVERIFY(saved);
        QCOMPARE(c->read(AuthService::accessToken), std::optional<QString>(noUser.token));
        QVERIFY(!c->read(AuthService::userId));
        QVERIFY(!c->read(loginStateProvider));
        const LoginResponse noUid{QStringLiteral("tok-2-abcdefghij"), UserInfo{}};
        QVERIFY(test::await(AuthDataRepository::saveLoginResponse(c.get(), noUid)));
        QCOMPARE(c->read(AuthService::userId), std::optional<QString>(QString()));
        QVERIFY(!c->read(loginStateProvider));
    }

    void codeSignIn()
    {
        auto c = makeContainer();
        const auto early =
            test::await(repo(*c)->smsLogin(QStringLiteral("13800138000"), QStringLiteral("2468")), 15000);
        QVERIFY(!early);
        QCOMPARE(shape(early.error()), QStringLiteral("api(1003, 验证码错误)"));
        QVERIFY(test::await(repo(*c)->sendSmsCode(QStringLiteral("13800138000")), 15000));
        const auto r = test::await(repo(*c)->smsLogin(QStringLiteral("13800138000"), QStringLiteral("2468")), 15000);
        QVERIFY(r);
        QVERIFY(c->read(loginStateProvider));
    }

    // The guest is the device: the same device id gives the same guest, another a new one.
    void guestByDeviceId()
    {
        auto a = makeContainer(kDeviceA);
        const auto first = test::await(repo(*a)->guestLogin(), 15000);
        QVERIFY(first && first->info);
        QVERIFY(first->info->isGuest);
        auto again = makeContainer(kDeviceA);
        const auto second = test::await(repo(*again)->guestLogin(), 15000);
        QCOMPARE(second->info->uid, first->info->uid);
        auto b = makeContainer(kDeviceB);
        const auto other = test::await(repo(*b)->guestLogin(), 15000);
        QVERIFY(other->info->uid != first->info->uid);
        QVERIFY(a->read(loginStateProvider));
        // The drawer's data: the display record of the guest.
        auto sub = a->listen(userDisplayInfoProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return a->read(userDisplayInfoProvider).isLoggedIn; }, 15000));
        QVERIFY(a->read(userDisplayInfoProvider).isGuest);
        QCOMPARE(a->read(userDisplayInfoProvider).name, QStringLiteral("ID: ") + *first->info->uid);
    }

    // The current user: loaded on sign-in; a failing service falls back to the stored record,
    // an expired token gives none.
    void userInfoFallback()
    {
        auto c = makeContainer();
        test::StdoutCapture out;
        QVERIFY(test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000));
        auto sub = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return c->read(userInfoNotifierProvider).hasValue(); }, 15000));
        const auto loaded = *c->read(userInfoNotifierProvider).valueOrNull();
        QVERIFY(loaded);
        QCOMPARE(*loaded->uid, QStringLiteral("1001"));

        m_backend.failNext(
            {{"path", "/api/get_userinfo"}, {"status", 503}, {"body", "Service Unavailable"}, {"times", 5}});
        test::await(c->notifier(userInfoNotifierProvider)->refresh(), 30000);
        QCOMPARE(*c->read(userInfoNotifierProvider).valueOrNull(), loaded);
        QVERIFY(c->read(userDisplayInfoProvider).isLoggedIn);

        m_backend.failNext({{"path", "/api/get_userinfo"},
                            {"status", 200},
                            {"body", {{"errCode", 1500}, {"msg", "忙"}, {"data", nullptr}}}});
        test::await(c->notifier(userInfoNotifierProvider)->refresh(), 15000);
        QCOMPARE(*c->read(userInfoNotifierProvider).valueOrNull(), loaded);

        m_backend.failNext({{"path", "/api/get_userinfo"},
                            {"status", 200},
                            {"body", {{"errCode", 3}, {"msg", "登录已失效，请重新登录"}}}});
        test::await(c->notifier(userInfoNotifierProvider)->refresh(), 15000);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto v = c->read(userInfoNotifierProvider).valueOrNull();
                return v && !*v;
            },
            5000));
        const QStringList lines = out.lines();
        QVERIFY(lines.contains(QStringLiteral("✅ UserInfoProvider: 从服务器加载用户信息成功")));
        QVERIFY(lines.join('\n').contains(QStringLiteral("❌ UserInfoProvider: 从服务器加载用户信息失败 - ")));
        QVERIFY(lines.contains(QStringLiteral("🚨 UserInfoProvider: Token失效，授权拦截器将处理登出")));
    }

    void deviceReportThrottle()
    {
        auto c = makeContainer();
        auto report = c->notifier(device::deviceReportNotifierProvider);
        test::await(report->reportIfNeeded(), 15000);
        QVERIFY(std::holds_alternative<device::DeviceReportError>(report->state()));
        QCOMPARE(m_backend.count("/api/report_device"), 0);

        QVERIFY(test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000));
        test::LogCapture logs;
        test::await(report->reportIfNeeded(), 15000);
        QVERIFY(std::holds_alternative<device::DeviceReportSuccess>(report->state()));
        QCOMPARE(m_backend.count("/api/report_device"), 1);
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/report_device") {
                const Json body = Json::parse(e["body"].get<std::string>());
                QCOMPARE(QString::fromStdString(body["network"].get<std::string>()), QStringLiteral("wifi"));
                QCOMPARE(QString::fromStdString(body["brand"].get<std::string>()), QStringLiteral("Microsoft"));
                QCOMPARE(body["screenWidth"].get<int>(), 800);
            }

        m_clock.advance(Millis(86'399'999));
        test::await(report->reportIfNeeded(), 15000);
        QCOMPARE(m_backend.count("/api/report_device"), 1);
        QVERIFY(logs.messages().join('\n').contains(QStringLiteral("device_report skipped by throttle (lastTs=")));

        test::await(report->reportIfNeeded(true), 15000);
        QCOMPARE(m_backend.count("/api/report_device"), 2);

        // An error answer: no toast, the stored time unchanged, the next call tries again.
        Toasts toasts;
        m_clock.advance(Millis(86'400'000));
        m_backend.failNext({{"path", "/api/report_device"},
                            {"status", 200},
                            {"body", {{"errCode", 1006}, {"msg", "拒绝"}, {"data", nullptr}}}});
        test::await(report->reportIfNeeded(), 15000);
        QVERIFY(toasts.all().isEmpty());
        const auto* failed = std::get_if<device::DeviceReportError>(&report->state());
        QVERIFY(failed);
        QCOMPARE(std::get<device::DeviceReportUnexpected>(failed->failure).error, QStringLiteral("拒绝"));
        test::await(report->reportIfNeeded(), 15000);
        QCOMPARE(m_backend.count("/api/report_device"), 4);
        QVERIFY(std::holds_alternative<device::DeviceReportSuccess>(report->state()));
    }

    void deviceListAndRevoke()
    {
        auto c = makeContainer();
        QVERIFY(
            test::await(repo(*c)->userLogin(QStringLiteral("demo@tavrel.test"), QStringLiteral("demo1234")), 15000));
        test::await(c->notifier(device::deviceReportNotifierProvider)->reportIfNeeded(true), 15000);
        // The user's phone: revoking it signs it out, this device stays.
        const auto phone = m_backend.control(QStringLiteral("/control/account/add-device"), Json{{"userId", 1002}});
        auto sub = c->listen(device::deviceListNotifierProvider, [](const auto&) {});
        const auto list = test::await(c->future(device::deviceListNotifierProvider), 15000);
        QCOMPARE(list.size(), std::size_t(2));
        QVERIFY(list.front().isSelf);
        QCOMPARE(list.front().deviceName, QStringLiteral("Test PC"));
        QVERIFY(!list.back().isSelf);

        const bool revoked =
            test::await(c->notifier(device::deviceListNotifierProvider)->revokeDevice(list.back().id), 15000);
        QVERIFY(revoked);
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/revoke_device")
                QCOMPARE(QString::fromStdString(e["body"].get<std::string>()),
                         QStringLiteral(R"({"id":"%1"})").arg(list.back().id));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto v = c->read(device::deviceListNotifierProvider).valueOrNull();
                return v && v->size() == 1 && v->front().isSelf;
            },
            15000));
        QVERIFY(
            m_backend.control(QStringLiteral("/control/account/token-valid"), Json{{"token", phone["token"]}})["valid"]
            == false);
        QVERIFY(!test::await(c->notifier(device::deviceListNotifierProvider)->revokeDevice(999), 15000));

        m_backend.failNext({{"path", "/api/device_list"},
                            {"status", 200},
                            {"body", {{"errCode", 1}, {"msg", "x"}, {"data", nullptr}}}});
        c->invalidate(device::deviceListNotifierProvider);
        QVERIFY(QTest::qWaitFor([&] { return c->read(device::deviceListNotifierProvider).hasError(); }, 15000));
        QCOMPARE(QString::fromStdString(c->read(device::deviceListNotifierProvider).errorOrNull()->message),
                 QStringLiteral("加载设备列表失败"));
    }

    void logout()
    {
        auto c = makeContainer();
        QVERIFY(test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000));
        m_backend.failNext({{"path", "/api/login_out"},
                            {"status", 200},
                            {"body", {{"errCode", 500}, {"msg", "服务器忙"}, {"data", nullptr}}}});
        Toasts toasts;
        QVERIFY(!test::await(repo(*c)->logout(), 15000));
        QVERIFY(c->read(loginStateProvider));
        QVERIFY(toasts.all().contains(QStringLiteral("error: 服务器忙")));
        QVERIFY(test::await(repo(*c)->logout(), 15000));
        QVERIFY(!c->read(AuthService::accessToken));
        QVERIFY(!c->read(AuthService::userId));
        QVERIFY(!c->read(AuthService::localUserInfoProvider));

        // A parallel request finds the session expired and signs out here while the logout's
        // answer is still on its way: the client the logout ran on is replaced and cancels it,
        // and the logout has still done what it was for.
        QVERIFY(test::await(repo(*c)->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")), 15000));
        m_backend.failNext({{"path", "/api/login_out"}, {"status", 0}, {"delayMs", 1500}});
        const int errorsBefore = int(toasts.errors().size());
        std::optional<bool> loggedOut;
        auto pending = [](auto repository, std::optional<bool>& out) -> QCoro::Task<> {
            out = bool(co_await repository->logout());
        }(repo(*c), loggedOut);
        QTest::qWait(300);
        test::await(c->read(authServiceProvider)->logout(), 15000);
        QVERIFY(QTest::qWaitFor([&] { return loggedOut.has_value(); }, 15000));
        QVERIFY(*loggedOut);
        QVERIFY(!c->read(loginStateProvider));
        QCOMPARE(int(toasts.errors().size()), errorsBefore);
    }

    // The sign-in checks, before any request.
    void signInChecks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("toast");
        QTest::newRow("password, not agreed") << "password" << false << "a"
                                              << "b"
                                              << "error: 请先同意服务条款和隐私政策";
        QTest::newRow("code, not agreed") << "code" << false << "a"
                                          << "1"
                                          << "error: 请先同意服务条款和隐私政策";
        QTest::newRow("guest, not agreed") << "guest" << false << ""
                                           << ""
                                           << "error: 请先同意服务条款和隐私政策";
        QTest::newRow("password, no account") << "password" << true << ""
                                              << "b"
                                              << "error: 请填写完整信息";
        QTest::newRow("password, no password") << "password" << true << "a"
                                               << ""
                                               << "error: 请填写完整信息";
        QTest::newRow("code, no code") << "code" << true << "a"
                                       << ""
                                       << "error: 请输入手机号/邮箱和验证码";
        QTest::newRow("send, no account") << "send" << true << ""
                                          << ""
                                          << "error: 请输入手机号/邮箱";
        QTest::newRow("code page, no code") << "pageCode" << true << "138"
                                            << ""
                                            << "error: 请输入手机号和验证码";
        QTest::newRow("code page send, no phone") << "pageSend" << true << ""
                                                  << ""
                                                  << "error: 请输入手机号";
        // A code goes only to a phone number or an e-mail address: no request, no countdown.
        QTest::newRow("send, five digits") << "send" << true << "12345"
                                           << ""
                                           << "error: 账号格式不正确";
        QTest::newRow("send, letters") << "send" << true << "abc"
                                       << ""
                                       << "error: 账号格式不正确";
        QTest::newRow("send, digits and letters") << "send" << true << "139abc"
                                                  << ""
                                                  << "error: 账号格式不正确";
        QTest::newRow("code page send, an e-mail address") << "pageSend" << true << "demo@tavrel.test"
                                                           << ""
                                                           << "error: 手机号格式不正确";
    }
    void signInChecks()
    {
        QFETCH(QString, action);
        QFETCH(bool, agreed);
        QFETCH(QString, account);
        QFETCH(QString, secret);
        auto c = makeContainer();
        Toasts toasts;
        AuthPageController page;
        AuthCodePageController codePage;
        page.setContainer(c.get());
        codePage.setContainer(c.get());
        page.setAgreed(agreed);
        page.setAccount(account);
        codePage.setAccount(account);
        page.setPassword(secret);
        page.setCode(secret);
        codePage.setCode(secret);
        if (action == "password") page.handleLogin();
        if (action == "code") page.loginWithCode();
        if (action == "guest") page.handleGuestLogin();
        if (action == "send") page.sendCode();
        if (action == "pageCode") codePage.loginWithCode();
        if (action == "pageSend") codePage.sendCode();
        QTest::qWait(100);
        QFETCH(QString, toast);
        QCOMPARE(toasts.all(), QStringList{toast});
        QVERIFY(!page.signingIn());
        QVERIFY(page.canSendCode());
        QVERIFY(codePage.canSendCode());
        for (const char* path : {"/api/login_pwd", "/api/login_code", "/api/yk_login", "/api/send_code"})
            QCOMPARE(m_backend.count(path), 0);
    }

    // A send without agreement still goes out; the countdown runs on the clock: 60 right after,
    // 0 after 60 ticks, enabled on the tick after.
    void sendCodeCountdown()
    {
        auto c = makeContainer();
        Toasts toasts;
        AuthPageController page;
        page.setContainer(c.get());
        page.setAgreed(false);
        page.setAccount(QStringLiteral(" 13800138000 "));
        page.sendCode();
        QVERIFY(QTest::qWaitFor([&] { return !page.canSendCode(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("success: 验证码已发送"));
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("60秒后"));
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/send_code")
                QCOMPARE(QString::fromStdString(e["body"].get<std::string>()),
                         QStringLiteral(R"({"account":"13800138000"})"));
        m_clock.advance(Millis(1000));
        QCOMPARE(page.countdown(), 59);
        m_clock.advance(Millis(59'000));
        QCOMPARE(page.countdown(), 0);
        QVERIFY(!page.canSendCode());
        m_clock.advance(Millis(1000));
        QVERIFY(page.canSendCode());
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("获取验证码"));
    }

    void signInFailureToasts()
    {
        auto c = makeContainer();
        Toasts toasts;
        AuthPageController page;
        page.setContainer(c.get());
        page.setAccount(QStringLiteral("13800138000"));
        page.setPassword(QStringLiteral("wrong"));
        page.handleLogin();
        QVERIFY(page.signingIn());
        QVERIFY(QTest::qWaitFor([&] { return !page.signingIn(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 登录失败: 账号或密码错误"));
        for (const auto& t : toasts.all()) QVERIFY(!t.contains(QStringLiteral("wrong")));

        m_backend.failNext(
            {{"path", "/api/yk_login"}, {"status", 200}, {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}});
        page.handleGuestLogin();
        QVERIFY(page.guestSigningIn());
        QVERIFY(QTest::qWaitFor([&] { return !page.guestSigningIn(); }, 15000));
        QCOMPARE(toasts.last(), QStringLiteral("error: 游客登录失败: 未知错误"));
        QVERIFY(!c->read(loginStateProvider));
    }

    // An answer that arrives after its page went: a page the user left says nothing and starts
    // nothing (the session is still saved); a page that its own saved session took away (the
    // router's redirect) still greets and runs the success steps.
    void signInAnswerAfterThePageWent_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<bool>("leftByUser");
        QTest::newRow("password, left before the answer") << "password" << true;
        QTest::newRow("guest, left before the answer") << "guest" << true;
        QTest::newRow("code page, left before the answer") << "codePage" << true;
        QTest::newRow("password, taken away by its redirect") << "password" << false;
        QTest::newRow("code page, taken away by its redirect") << "codePage" << false;
    }
    void signInAnswerAfterThePageWent()
    {
        QFETCH(QString, flow);
        QFETCH(bool, leftByUser);
        auto c = makeContainer();
        Toasts toasts;
        QPointer<SignInControllerBase> page;
        if (flow == QStringLiteral("codePage")) {
            QVERIFY(test::await(repo(*c)->sendSmsCode(QStringLiteral("13800138000")), 15000));
            auto* p = new AuthCodePageController;
            p->setContainer(c.get());
            p->setAccount(QStringLiteral("13800138000"));
            p->setCode(QStringLiteral("2468"));
            page = p;
        } else {
            auto* p = new AuthPageController;
            p->setContainer(c.get());
            p->setAccount(QStringLiteral("13800138000"));
            p->setPassword(QStringLiteral("123456"));
            page = p;
        }
        // The redirect: the page goes the moment the saved session signs the user in.
        auto redirect = c->listen(loginStateProvider, [&](bool signedIn) {
            if (signedIn && !leftByUser) delete page.data();
        });
        if (auto* p = qobject_cast<AuthPageController*>(page.data()))
            flow == QStringLiteral("guest") ? p->handleGuestLogin() : p->handleLogin();
        else qobject_cast<AuthCodePageController*>(page.data())->loginWithCode();
        if (leftByUser) delete page.data();

        QVERIFY(QTest::qWaitFor([&] { return c->read(loginStateProvider); }, 15000));
        QVERIFY(!page);
        const bool greets = !leftByUser;
        // The full success steps (the forced device report) belong to the sign-in page only.
        const bool reports = greets && flow != QStringLiteral("codePage");
        if (greets)
            QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 登录成功")); }, 5000));
        if (reports) QVERIFY(m_backend.waitForCount("/api/report_device", 1));
        QTest::qWait(300);
        QCOMPARE(toasts.all().contains(QStringLiteral("success: 登录成功")), greets);
        QCOMPARE(m_backend.count("/api/report_device") > 0, reports);
    }

    // The password page offscreen: fill the fields, tap "登录", the router ends on "/".
    void authPageSignsIn()
    {
        auto c = makeContainer();
        Toasts toasts;
        // The router is released when nothing watches it: keep this one.
        auto keepRouter = c->listen(appRouterProvider, [](const auto&) {});
        auto router = c->read(appRouterProvider);
        c->notifier(splashStateProvider)->hideSplash();
        router->go(QStringLiteral("/auth"));
        QCOMPARE(router->location(), QStringLiteral("/auth"));
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.load(QStringLiteral("qrc:/Tavrel/App/AuthPage.qml"));
        QVERIFY(root);
        auto* account = root->findChild<QQuickItem*>(QStringLiteral("accountField"));
        auto* password = root->findChild<QQuickItem*>(QStringLiteral("passwordField"));
        auto* button = root->findChild<QQuickItem*>(QStringLiteral("loginButton"));
        QVERIFY(account && password && button);
        account->setProperty("text", QStringLiteral("13800138000"));
        password->setProperty("text", QStringLiteral(" 123456 "));
        QTest::qWait(50);
        QTest::mouseClick(root->window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QVERIFY(QTest::qWaitFor([&] { return c->read(loginStateProvider); }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 登录成功")); }, 5000));
        m_clock.advance(Millis(1500));
        QVERIFY(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/"); }, 5000));
    }

    // The code page offscreen: send a code, type it, tap "登录", the router ends on "/".
    void authCodePageSignsIn()
    {
        auto c = makeContainer();
        Toasts toasts;
        // The router is released when nothing watches it: keep this one.
        auto keepRouter = c->listen(appRouterProvider, [](const auto&) {});
        auto router = c->read(appRouterProvider);
        c->notifier(splashStateProvider)->hideSplash();
        router->go(QStringLiteral("/auth/code"));
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.load(QStringLiteral("qrc:/Tavrel/App/AuthCodePage.qml"));
        QVERIFY(root);
        auto* phone = root->findChild<QQuickItem*>(QStringLiteral("phoneField"));
        auto* code = root->findChild<QQuickItem*>(QStringLiteral("codeField"));
        auto* send = root->findChild<QQuickItem*>(QStringLiteral("sendCodeButton"));
        auto* button = root->findChild<QQuickItem*>(QStringLiteral("loginButton"));
        QVERIFY(phone && code && send && button);
        const auto tap = [&](QQuickItem* item) {
            QTest::mouseClick(root->window(), Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
        phone->setProperty("text", QStringLiteral("13800138000"));
        QTest::qWait(50);
        tap(send);
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 验证码已发送")); }, 15000));
        code->setProperty("text", QStringLiteral("2468"));
        QTest::qWait(50);
        tap(button);
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 登录成功")); }, 15000));
        QVERIFY(c->read(loginStateProvider));
        m_clock.advance(Millis(1500));
        QVERIFY(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/"); }, 5000));
    }

    // The application's root offscreen: the splash gives way to "/auth", a guest sign-in lands
    // on "/" with the guest as the current user, and a logout returns to "/auth".
    void appRunsFromSplashThroughGuestSignIn()
    {
        auto c = makeContainer(QString(64, QLatin1Char('e')),
                               {splash::splashGateProvider.overrideWithValue(
                                    std::shared_ptr<splash::SplashGate>(std::make_shared<OpenGate>())),
                                splash::firstFrameProvider.overrideWithValue(
                                    std::shared_ptr<splash::FirstFrame>(std::make_shared<NoFrame>()))});
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load(QStringLiteral("qrc:/Tavrel/App/App.qml"));
        QVERIFY(root);
        // After the root: its toast overlay takes the presenter's place when it starts.
        Toasts toasts;
        auto router = c->read(appRouterProvider);
        // The splash stays its minimum time on the container's clock.
        QVERIFY(test::advanceUntil(m_clock, [&] { return router->location() == QStringLiteral("/auth"); },
                                   {.step = Millis(100), .realWaitMs = 20, .maxSteps = 300}));
        QTRY_VERIFY(test::findText(root, QStringLiteral("欢迎回来")));
        QQuickItem* guest = nullptr;
        QTRY_VERIFY((guest = root->findChild<QQuickItem*>(QStringLiteral("guestButton"))) && guest->isVisible());
        // Past the page transition: a StackView takes no input while it animates.
        QTest::qWait(1000);
        QTest::mouseClick(root->window(), Qt::LeftButton, {},
                          guest->mapToScene(QPointF(guest->width() / 2, guest->height() / 2)).toPoint());
        QVERIFY2(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("success: 登录成功")); }, 15000),
                 qPrintable(toasts.all().join('|')));
        m_clock.advance(Millis(1500));
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), QStringLiteral("/"), 5000);
        auto sub = c->listen(userDisplayInfoProvider, [](const auto&) {});
        QTRY_VERIFY_WITH_TIMEOUT(c->read(userDisplayInfoProvider).isGuest, 15000);

        QVERIFY(test::await(repo(*c)->logout(), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), QStringLiteral("/auth"), 5000);
        QStringList ours;
        for (const auto& w : warnings.messages)
            if (w.contains(QStringLiteral("/Auth")) || w.contains(QStringLiteral("Gradient"))) ours << w;
        QVERIFY2(ours.isEmpty(), qPrintable(ours.join('\n')));
        qml.clear();
    }
};

QTEST_MAIN(TestAccountService)
#include "tst_account_service.moc"
