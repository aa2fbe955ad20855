// The eighteen bridge handlers over a fake page and a test container: what each answers, what
// it asks of the page, the toasts, clipboard and browser, and the sign-in wait on a fake clock.
#include <QSet>
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "base/identity/environment.h"
#include "base/platform/device_info.h"
#include "base/platform/package_info.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"
#include "tests/campaign_bridge/bridge_test_support.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::activity::bridge;
using Json = nlohmann::ordered_json;

namespace {

const di::NotifierProvider<di::Notifier<bool>> testLogin("testLogin", [](di::Ref&) {
    return std::make_shared<di::Notifier<bool>>(false);
});
const di::NotifierProvider<di::Notifier<std::optional<QString>>> testToken("testToken", [](di::Ref&) {
    return std::make_shared<di::Notifier<std::optional<QString>>>(std::nullopt);
});

UserInfo sampleUser()
{
    UserInfo u;
    u.uid = "10086";
    u.tel = "13800138000";
    u.email = "a@b.c";
    u.info = {VipInfo{100, "黄金", 1767225600, 0, 1, "2026-01-01"}, VipInfo{200, "铂金", 0, 1, 0, "2099-01-01"}};
    return u;
}

struct Rig {
    FakeClock clock;
    std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
    std::shared_ptr<test::FakeClipboard> clipboard = std::make_shared<test::FakeClipboard>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<test::BridgeRig> bridge;

    /// `preferences` false makes the locale and theme preferences fail to build.
    explicit Rig(std::optional<UserInfo> user = std::nullopt, bool appInfo = true, bool preferences = true)
    {
        BuildSettings settings = BuildSettings::defaults();
        settings.appKey = "AbCd1234EfGh5678";
        std::vector<di::Override> o{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(settings),
            platform::packageInfoSourceProvider.overrideWithValue(std::make_shared<test::FakePackageInfo>(
                platform::PackageInfo{"Tavrel", "com.kestro.dovrem", "1.0.2", "102"}, !appInfo)),
            platform::deviceInfoProvider.overrideWithValue(std::make_shared<test::FakeDeviceInfo>()),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            clockProvider.overrideWithValue(&clock),
            platform::urlLauncherProvider.overrideWithValue(launcher),
            loginStateProvider.overrideWith([](di::Ref& ref) { return ref.watch(testLogin); }),
            userTokenProvider.overrideWith([](di::Ref& ref) { return ref.watch(testToken); }),
            userInfoNotifierProvider.overrideWith(
                [user](di::Ref& ref) { return std::make_shared<test::FixedUserInfo>(ref.container(), user); }),
        };
        if (!preferences) {
            o.push_back(localePreferencesProvider.overrideWith(
                [](di::Ref&) -> std::shared_ptr<LocalePreferences> { throw std::runtime_error("store broken"); }));
            o.push_back(themePreferencesProvider.overrideWith(
                [](di::Ref&) -> std::shared_ptr<ThemePreferences> { throw std::runtime_error("store broken"); }));
        }
        c = std::make_unique<di::Container>(std::move(o));
        c->notifier(deviceIdProvider)->set(QString(64, u'd'));
        test::await(c->future(sharedPreferencesProvider));
        if (appInfo) test::await(c->future(appInfoProvider));
        ShareService::setClipboard(clipboard);
        bridge = std::make_unique<test::BridgeRig>(*c);
    }
    ~Rig() { ShareService::setClipboard(std::make_shared<platform::QtClipboard>()); }

    void signIn(bool in, std::optional<QString> token = QStringLiteral("tok-1234567890-secret"))
    {
        c->notifier(testToken)->setState(in ? token : std::nullopt);
        c->notifier(testLogin)->setState(in);
    }
    QString answer(const QString& method, Json params = Json::object(), const QString& doc = test::kTrustedPage)
    {
        return bridge->answer(method, std::move(params), doc);
    }
};

/// Whom each registered method answers: true for any page, false for the trusted origin only.
QList<QPair<QString, bool>> trustTable()
{
    QList<QPair<QString, bool>> rows;
    for (const char* m : {"user.getInfo", "user.getToken", "auth.requireLogin", "device.getInfo", "ui.showToast",
                          "ui.showLoading", "ui.hideLoading", "ui.setTitle", "nav.closePage", "nav.openNative",
                          "nav.openUrl", "clipboard.copy", "share.invoke", "http.request"})
        rows.append({QString(m), false});
    for (const char* m : {"app.getInfo", "app.ready", "event.emit", "track.event"}) rows.append({QString(m), true});
    return rows;
}

QString text(const Json& j)
{
    return QString::fromStdString(j.dump());
}

} // namespace

class TestBridgeHandlers : public QObject {
    Q_OBJECT

private slots:
    void handlerSet()
    {
        const auto handlers = buildActivityBridgeHandlers({}, {}, {});
        QStringList methods;
        QStringList loginOnly;
        for (const auto& h : handlers) {
            methods << h->method();
            if (h->requiresLogin()) loginOnly << h->method();
        }
        QCOMPARE(methods,
                 (QStringList{"user.getInfo", "user.getToken", "auth.requireLogin", "app.getInfo", "device.getInfo",
                              "ui.showToast", "ui.showLoading", "ui.hideLoading", "ui.setTitle", "nav.closePage",
                              "nav.openNative", "nav.openUrl", "clipboard.copy", "share.invoke", "track.event",
                              "http.request", "app.ready", "event.emit"}));
        QCOMPARE(loginOnly, QStringList{"user.getToken"});
    }

    // Every registered method states whom it answers; a page of another origin gets 401 from
    // each trusted-only one before it runs, and an answer of its own from the four open ones. A
    // method registered without a row in the table fails everyMethodHasATrustRow.
    void trustOfEveryMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("open");
        for (const auto& [method, open] : trustTable()) QTest::newRow(qPrintable(method)) << method << open;
    }
    void trustOfEveryMethod()
    {
        QFETCH(QString, method);
        QFETCH(bool, open);
        Rig r;
        r.signIn(true);
        QCOMPARE(r.bridge->dispatcher.trustOf(method), open ? BridgeTrust::anyPage : BridgeTrust::trustedOrigin);
        const Json params{{"route", "/vip"},    {"url", "https://example.com/"},
                          {"text", "t"},        {"message", "m"},
                          {"title", "t"},       {"method", "GET"},
                          {"path", "/api/ping"}};
        const QString answer = r.answer(method, params, QStringLiteral("https://evil.example.net/x"));
        if (open) QVERIFY2(!answer.contains("\"code\":401"), qPrintable(answer));
        else QCOMPARE(answer, QStringLiteral(R"({"callId":"c_1_1","code":401,"msg":"login required"})"));
        QVERIFY(r.bridge->page->calls.isEmpty());
        QVERIFY(r.launcher->launched.isEmpty());
        QVERIFY(r.bridge->titles.isEmpty());
    }
    void everyMethodHasATrustRow()
    {
        QSet<QString> registered, table;
        for (const auto& h : buildActivityBridgeHandlers({}, {}, {})) registered.insert(h->method());
        for (const auto& row : trustTable()) table.insert(row.first);
        QCOMPARE(registered, table);
    }

    void userInfo_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("record");
        QTest::addColumn<QString>("data");
        QTest::newRow("signed out") << false << true << R"({"isLoggedIn":false})";
        QTest::newRow("record not loaded") << true << false << R"({"isLoggedIn":true})";
        QTest::newRow("record")
            << true << true
            << R"({"isLoggedIn":true,"uid":"10086","tel":"13800138000","email":"a@b.c","hasAnyActiveVip":true,"vips":[)"
               R"({"group":100,"level":"黄金","expireAt":1767225600,"isForever":false,"isActive":true,"expireText":"2026-01-01"},)"
               R"({"group":200,"level":"铂金","expireAt":0,"isForever":true,"isActive":false,"expireText":"永久"}]})";
    }
    void userInfo()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, record);
        QFETCH(QString, data);
        Rig rig(record ? std::optional<UserInfo>(sampleUser()) : std::nullopt);
        rig.signIn(signedIn);
        test::await(rig.c->future(userInfoNotifierProvider));
        QCOMPARE(rig.answer("user.getInfo"), R"({"callId":"c_1_1","code":0,"data":)" + data + "}");
    }

    void token_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("answer");
        QTest::newRow("signed out") << false << ""
                                    << R"({"callId":"c_1_1","code":401,"msg":"login required"})";
        QTest::newRow("signed in") << true << "tok-1"
                                   << R"({"callId":"c_1_1","code":0,"data":{"token":"tok-1"}})";
        QTest::newRow("empty token") << true << ""
                                     << R"({"callId":"c_1_1","code":0,"data":{"token":""}})";
    }
    void token()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, token);
        QFETCH(QString, answer);
        Rig rig;
        rig.signIn(signedIn, token);
        QCOMPARE(rig.answer("user.getToken"), answer);
        // A foreign document never reaches the token, signed in or not.
        QCOMPARE(rig.answer("user.getToken", Json::object(), "https://evil.example.net/"),
                 R"({"callId":"c_1_1","code":401,"msg":"login required"})");
    }

    void requireLogin_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("signInAfterS"); // -1: never
        QTest::addColumn<bool>("dropPage");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("answeredAfterS");
        const QString ok = R"({"callId":"c_1_1","code":0,"data":{"isLoggedIn":true}})";
        const QString timeout = R"({"callId":"c_1_1","code":401,"msg":"login timeout"})";
        QTest::newRow("signed in") << true << true << -1 << false << ok << QStringList{} << 0;
        QTest::newRow("signs in") << false << true << 10 << false << ok << QStringList{"push /auth"} << 10;
        QTest::newRow("never") << false << true << -1 << false << timeout << QStringList{"push /auth"} << 300;
        QTest::newRow("late") << false << true << 301 << false << timeout << QStringList{"push /auth"} << 300;
        QTest::newRow("page not mounted") << false << false << 5 << false << ok << QStringList{} << 5;
        QTest::newRow("page gone meanwhile") << false << true << 20 << true << ok << QStringList{"push /auth"} << 20;
    }
    void requireLogin()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, mounted);
        QFETCH(int, signInAfterS);
        QFETCH(bool, dropPage);
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        QFETCH(int, answeredAfterS);
        Rig rig;
        rig.signIn(signedIn);
        rig.bridge->page->mounted = mounted;
        auto page = rig.bridge->page;
        test::Started<BridgeResponse> call(rig.bridge->call("auth.requireLogin"));
        QCOMPARE(page->calls, calls);
        std::weak_ptr<test::FakePageHost> weak = page;
        if (dropPage) {
            rig.bridge->page.reset();
            page.reset();
            // The wait holds the page only weakly.
            QVERIFY(weak.expired());
        }
        const qint64 start = rig.clock.monotonicMs();
        for (int s = 1; s <= 400 && !call.done(); ++s) {
            rig.clock.advance(Millis(1000));
            if (s == signInAfterS) rig.signIn(true);
        }
        QVERIFY(call.done());
        QCOMPARE((rig.clock.monotonicMs() - start) / 1000, qint64(answeredAfterS));
        QCOMPARE(text(call.take().toJson()), answer);
        // Nothing of the wait is left on the clock.
        QCOMPARE(rig.clock.pending(), 0);
    }

    void requireLoginTwice()
    {
        Rig rig;
        test::Started<BridgeResponse> first(rig.bridge->call("auth.requireLogin"));
        test::Started<BridgeResponse> second(rig.bridge->call("auth.requireLogin"));
        QCOMPARE(rig.bridge->page->calls, (QStringList{"push /auth", "push /auth"}));
        rig.clock.advance(Millis(3000));
        rig.signIn(true);
        QVERIFY(first.done() && second.done());
        QCOMPARE(first.take().code, 0);
        QCOMPARE(second.take().code, 0);
    }

    void appInfo_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("preferences");
        QTest::addColumn<QString>("data");
        const std::string os = "Windows 10 Pro 10.0 (Build 19045)";
        QTest::newRow("loaded") << true << true
                                << text(Json{{"appName", "Tavrel"},
                                             {"appVersion", "1.0.2"},
                                             {"buildNumber", "102"},
                                             {"packageName", "com.kestro.dovrem"},
                                             {"platform", "windows"},
                                             {"osVersion", os},
                                             {"channel", "main"},
                                             {"adChannel", "official"},
                                             {"locale", "zh"},
                                             {"theme", "light"}});
        QTest::newRow("not loaded, preferences fail")
            << false << false
            << text(Json{{"appName", ""},
                         {"appVersion", ""},
                         {"buildNumber", ""},
                         {"packageName", ""},
                         {"platform", "windows"},
                         {"osVersion", os},
                         {"channel", ""},
                         {"adChannel", ""},
                         {"locale", QLocale::system().name().section(u'_', 0, 0).toStdString()},
                         {"theme", "light"}});
    }
    void appInfo()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, preferences);
        QFETCH(QString, data);
        Rig rig(std::nullopt, loaded, preferences);
        QCOMPARE(rig.answer("app.getInfo"), R"({"callId":"c_1_1","code":0,"data":)" + data + "}");
    }

    void deviceInfo()
    {
        Rig rig;
        const Json data{{"deviceId", std::string(64, 'd')},
                        {"platform", "windows"},
                        {"osVersion", "Windows 10 Pro 10.0 (Build 19045)"},
                        {"isPhysicalDevice", true}};
        QCOMPARE(rig.answer("device.getInfo"), R"({"callId":"c_1_1","code":0,"data":)" + text(data) + "}");
    }

    void toast_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("code");
        QTest::newRow("default info") << R"({"message":"你好"})"
                                      << "info: 你好" << 2000 << 0;
        QTest::newRow("success") << R"({"message":"m","type":"success"})"
                                 << "success: m" << 2000 << 0;
        QTest::newRow("error") << R"({"message":"m","type":"error"})"
                               << "error: m" << 3000 << 0;
        QTest::newRow("warning") << R"({"message":"m","type":"warning","duration":1500})"
                                 << "warning: m" << 1500 << 0;
        QTest::newRow("unknown type") << R"({"message":"m","type":"fancy"})"
                                      << "info: m" << 2000 << 0;
        QTest::newRow("type not text") << R"({"message":"m","type":3})"
                                       << "info: m" << 2000 << 0;
        QTest::newRow("fraction duration") << R"({"message":"m","duration":1500.5})"
                                           << "info: m" << 2000 << 0;
        QTest::newRow("text duration") << R"({"message":"m","duration":"900"})"
                                       << "info: m" << 2000 << 0;
        QTest::newRow("short clamped") << R"({"message":"m","duration":1})"
                                       << "info: m" << 500 << 0;
        QTest::newRow("negative clamped") << R"({"message":"m","duration":-5})"
                                          << "info: m" << 500 << 0;
        QTest::newRow("long clamped") << R"({"message":"m","duration":99999999})"
                                      << "info: m" << 10000 << 0;
        QTest::newRow("no message") << R"({"type":"error"})"
                                    << "" << 0 << 1001;
    }
    void toast()
    {
        QFETCH(QString, params);
        QFETCH(QString, toast);
        QFETCH(int, durationMs);
        QFETCH(int, code);
        test::ToastRecorder toasts;
        Rig rig;
        const auto response = test::await(rig.bridge->call("ui.showToast", Json::parse(params.toStdString())));
        QCOMPARE(response.code, code);
        QCOMPARE(toasts.last(), toast);
        if (!toast.isEmpty()) {
            const auto handle = ToastService::instance().currentMessage();
            QVERIFY(handle);
            QCOMPARE(toasts.onScreen(*handle).duration, std::optional<Millis>(Millis(durationMs)));
        }
    }

    void loading()
    {
        test::ToastRecorder toasts;
        Rig rig;
        QCOMPARE(rig.answer("ui.showLoading"), R"({"callId":"c_1_1","code":0})");
        QCOMPARE(toasts.onScreen(), QStringList{"加载中..."});
        rig.answer("ui.showLoading", Json{{"message", "请稍候"}});
        QCOMPARE(toasts.onScreen(), QStringList{"请稍候"});
        rig.answer("ui.hideLoading");
        QCOMPARE(toasts.onScreen(), QStringList{});
        QCOMPARE(rig.bridge->page->calls, (QStringList{"loading on", "loading on", "loading off"}));
    }

    void callbacks()
    {
        Rig rig;
        QCOMPARE(rig.answer("ui.setTitle", Json{{"title", "双十一"}}), R"({"callId":"c_1_1","code":0})");
        QCOMPARE(rig.answer("ui.setTitle"), R"({"callId":"c_1_1","code":1001,"msg":"参数 title 必填"})");
        QCOMPARE(rig.bridge->titles, QStringList{"双十一"});
        rig.answer("app.ready");
        QCOMPARE(rig.bridge->readies, 1);
        rig.answer("event.emit", Json{{"event", "shared"}, {"data", {{"n", 1}}}});
        rig.answer("event.emit", Json{{"event", "bare"}});
        QCOMPARE(rig.answer("event.emit", Json{{"data", 1}}),
                 R"({"callId":"c_1_1","code":1001,"msg":"参数 event 必填"})");
        QCOMPARE(rig.bridge->emitted, (QStringList{R"(shared {"n":1})", "bare -"}));
    }

    void closePage_data()
    {
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("poppable");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("pops") << true << true << QStringList{"pop"};
        QTest::newRow("goes home") << true << false << QStringList{"go /"};
        QTest::newRow("page gone") << false << true << QStringList{};
    }
    void closePage()
    {
        QFETCH(bool, mounted);
        QFETCH(bool, poppable);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.bridge->page->mounted = mounted;
        rig.bridge->page->poppable = poppable;
        QCOMPARE(rig.answer("nav.closePage"), R"({"callId":"c_1_1","code":0})");
        QCOMPARE(rig.bridge->page->calls, calls);
    }

    void openNative_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("accepted");
        // What the pushed campaign record says of its address: "trusted", "untrusted", or "-"
        // for a push without one.
        QTest::addColumn<QString>("record");
        const QString ok = R"({"callId":"c_1_1","code":0})";
        const QString slash = R"({"callId":"c_1_1","code":1001,"msg":"route 必须以 / 开头"})";
        QTest::newRow("push") << R"({"route":"/vip?group=100"})" << true << ok << QStringList{"push /vip?group=100"}
                              << true << "-";
        QTest::newRow("replace") << R"({"route":"/order-list","replace":true})" << true << ok
                                 << QStringList{"replace /order-list"} << true << "-";
        QTest::newRow("replace as text pushes") << R"({"route":"/order-list","replace":"true"})" << true << ok
                                                << QStringList{"push /order-list"} << true << "-";
        QTest::newRow("replace false") << R"({"route":"/vip","replace":false})" << true << ok
                                       << QStringList{"push /vip"} << true << "-";
        QTest::newRow("no slash") << R"({"route":"vip"})" << true << slash << QStringList{} << false << "-";
        QTest::newRow("missing") << R"({})" << true << R"({"callId":"c_1_1","code":1001,"msg":"参数 route 必填"})"
                                 << QStringList{} << false << "-";
        QTest::newRow("page gone") << R"({"route":"/vip"})" << false << ok << QStringList{} << true << "-";
        const QString foreign = "https://evil.example.net/x";
        const QString own = "https://act.example.com/other";
        auto activity = [](const QString& url, bool sign, const QString& extra) {
            ActivityArgs a;
            a.bizCode = "x";
            a.url = url;
            a.needSignature = sign;
            if (!extra.isEmpty()) a.extra = {{"k", extra}};
            return ActivityLauncher::location(a);
        };
        const QString signedForeign = activity(foreign, true, "v");
        QTest::newRow("foreign campaign loses signature and extra")
            << text(Json{{"route", signedForeign.toStdString()}}) << true << ok
            << QStringList{"push " + activity(foreign, false, "")} << true << "untrusted";
        QTest::newRow("foreign campaign, key spelt encoded") << text(
            Json{{"route",
                  ("/activity?bizCode=x&url=" + QUrl::toPercentEncoding(foreign) + "&need%53ignature=1&needLogin=0")
                      .toStdString()}}) << true << ok << QStringList{"push " + activity(foreign, false, "")}
                                                             << true << "untrusted";
        QTest::newRow("foreign campaign, trailing slash")
            << text(Json{{"route",
                          ("/activity/?url=" + QUrl::toPercentEncoding(foreign) + "&needSignature=1").toStdString()}})
            << true << ok
            << QStringList{"push /activity?bizCode=&url=" + QUrl::toPercentEncoding(foreign)
                           + "&needLogin=0&needSignature=0"}
            << true << "untrusted";
        QTest::newRow("own campaign keeps them")
            << text(Json{{"route", activity(own, true, "v").toStdString()}}) << true << ok
            << QStringList{"push " + activity(own, true, "v")} << true << "trusted";
        // The service's own origin, but plain http: a page of the client's choosing only over https.
        QTest::newRow("own host over http is untrusted")
            << text(Json{{"route", activity("http://act.example.com/other", true, "v").toStdString()}}) << true << ok
            << QStringList{"push " + activity("http://act.example.com/other", false, "")} << true << "untrusted";
        QTest::newRow("foreign unsigned campaign unchanged")
            << text(Json{{"route", activity(foreign, false, "").toStdString()}}) << true << ok
            << QStringList{"push " + activity(foreign, false, "")} << true << "untrusted";
    }
    void openNative()
    {
        QFETCH(QString, params);
        QFETCH(bool, mounted);
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        QFETCH(bool, accepted);
        QFETCH(QString, record);
        Rig rig;
        rig.bridge->page->mounted = mounted;
        const Json p = Json::parse(params.toStdString());
        QCOMPARE(rig.answer("nav.openNative", p), answer);
        QCOMPARE(rig.bridge->page->calls, calls);
        QCOMPARE(openNativeRouteAccepted(BridgeRequest{"c", "nav.openNative", p}), accepted);
        const QVariant extra = rig.bridge->page->extras.isEmpty() ? QVariant() : rig.bridge->page->extras.last();
        const QString seen = !extra.isValid()                ? QStringLiteral("-")
            : ActivityArgs::fromRouteArgument(extra).trusted ? QStringLiteral("trusted")
                                                             : QStringLiteral("untrusted");
        QCOMPARE(seen, record);
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("launcher"); // ok, refuses, throws
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("launched");
        const QString ok = R"({"callId":"c_1_1","code":0})";
        const QString invalid = R"({"callId":"c_1_1","code":1001,"msg":"url 必须是有效链接"})";
        const QString scheme = R"({"callId":"c_1_1","code":1001,"msg":"url 仅支持 http/https"})";
        QTest::newRow("https") << "https://example.com/a?b=1"
                               << "ok" << ok << true;
        QTest::newRow("http upper scheme") << "HTTP://example.com/"
                                           << "ok" << ok << true;
        QTest::newRow("mail address") << "mailto:a@b.c"
                                      << "ok" << invalid << false;
        QTest::newRow("no scheme") << "example.com/x"
                                   << "ok" << invalid << false;
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "ok" << invalid << false;
        QTest::newRow("ftp with host") << "ftp://files.example.com/a"
                                       << "ok" << scheme << false;
        QTest::newRow("file with host") << "file://host/etc/passwd"
                                        << "ok" << scheme << false;
        QTest::newRow("launcher refuses") << "https://example.com"
                                          << "refuses"
                                          << R"({"callId":"c_1_1","code":1004,"msg":"无法打开链接"})" << true;
        QTest::newRow("launcher throws") << "https://example.com"
                                         << "throws"
                                         << R"({"callId":"c_1_1","code":1004,"msg":"无法打开链接"})" << true;
    }
    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, launcher);
        QFETCH(QString, answer);
        QFETCH(bool, launched);
        Rig rig;
        rig.launcher->answer = launcher != "refuses";
        rig.launcher->fail = launcher == "throws";
        QCOMPARE(rig.answer("nav.openUrl", Json{{"url", url.toStdString()}}), answer);
        QCOMPARE(rig.launcher->launched.size(), launched ? 1 : 0);
    }

    void clipboardAndShare()
    {
        test::LogCapture log;
        Rig rig;
        QCOMPARE(rig.answer("clipboard.copy", Json{{"text", "邀请码 \"A1\""}}), R"({"callId":"c_1_1","code":0})");
        QCOMPARE(rig.clipboard->text, QStringLiteral("邀请码 \"A1\""));
        QCOMPARE(rig.answer("share.invoke", Json{{"text", "来看看"}, {"subject", "ignored"}}),
                 R"({"callId":"c_1_1","code":0,"data":{"copied":true}})");
        QCOMPARE(rig.clipboard->text, QStringLiteral("来看看"));
        QCOMPARE(rig.answer("clipboard.copy"), R"({"callId":"c_1_1","code":1001,"msg":"参数 text 必填"})");
        rig.clipboard->fail = true;
        QCOMPARE(rig.answer("clipboard.copy", Json{{"text", "x"}}), R"({"callId":"c_1_1","code":500,"msg":"busy"})");
        QCOMPARE(rig.answer("share.invoke", Json{{"text", "x"}}), R"({"callId":"c_1_1","code":500,"msg":"busy"})");
    }

    void track()
    {
        test::LogCapture log;
        Rig rig;
        rig.signIn(true, QStringLiteral("tok-1234567890-secret"));
        rig.answer("track.event", Json{{"name", "click"}, {"props", {{"btn", "share"}}}});
        rig.answer("track.event", Json{{"name", "bare"}, {"props", "not an object"}});
        rig.answer("track.event", Json{{"name", "leak\nline"}, {"props", {{"t", "tok-1234567890-secret"}}}});
        QCOMPARE(rig.answer("track.event"), R"({"callId":"c_1_1","code":1001,"msg":"参数 name 必填"})");
        QCOMPARE(log.messages("JSBridge.track"),
                 (QStringList{R"(track click props={"btn":"share"})", "track bare props=null",
                              R"(track leak line props={"t":"tok***ret"})"}));
    }

    void httpRefusals_data()
    {
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("msg");
        const QString path = "path 必须是以 / 开头的相对路径";
        QTest::newRow("absolute") << R"({"method":"GET","path":"https://evil.example.net/api/x"})" << path;
        QTest::newRow("protocol relative") << R"({"method":"GET","path":"//evil.example.net/x"})" << path;
        QTest::newRow("backslash") << text(Json{{"method", "GET"}, {"path", "/\\evil.example.net/x"}}) << path;
        QTest::newRow("no slash") << R"({"method":"GET","path":"api/echo"})" << path;
        QTest::newRow("empty path") << R"({"method":"GET","path":""})"
                                    << "参数 path 必填";
        QTest::newRow("missing path before bad method") << R"({"method":"PATCH"})"
                                                        << "参数 path 必填";
        QTest::newRow("patch") << R"({"method":"patch","path":"/api/echo"})"
                               << "method 不支持: PATCH";
        QTest::newRow("missing method") << R"({"path":"/api/echo"})"
                                        << "参数 method 必填";
    }
    void httpRefusals()
    {
        QFETCH(QString, params);
        QFETCH(QString, msg);
        Rig rig;
        rig.signIn(true);
        // Refused before any client is made: nothing leaves the process.
        QCOMPARE(rig.answer("http.request", Json::parse(params.toStdString())),
                 text(Json{{"callId", "c_1_1"}, {"code", 1001}, {"msg", msg.toStdString()}}));
        QVERIFY(!rig.c->exists(api::httpClientProvider));
    }
};

QTEST_MAIN(TestBridgeHandlers)
#include "tst_bridge_handlers.moc"
