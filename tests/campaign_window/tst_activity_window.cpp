// The campaign window page on a fake window and a fake clock, with the real dispatcher and
// handlers: opening, the two watchdogs and the one reload, answers that land only in the
// document that asked, the trust rule, nav.closePage, and the tie between window and page.

#include <QTemporaryDir>
#include <QTest>

#include "app/core/identity/app_info.h"
#include "app/core/platform/window_manager.h"
#include "app/core/preferences/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/core/settings/build_settings.h"
#include "base/di/notifier.h"
#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"
#include "base/identity/environment.h"
#include "base/platform/device_info.h"
#include "base/platform/package_info.h"
#include "base/time/clock.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_folders.h"
#include "tests/support/fake_web_view_window.h"

using namespace tavrel;
using namespace tavrel::activity;

namespace {

const QString kCampaign = QStringLiteral("https://act.test/campaign");
const QString kToken = QStringLiteral("tok-secret-0001");
const di::NotifierProvider<di::Notifier<bool>> testLogin(
    "testLogin", [](di::Ref&) { return std::make_shared<di::Notifier<bool>>(true); });

struct Rig {
    QTemporaryDir home;
    FakeClock clock;
    std::shared_ptr<test::FakeWebViewWindows> windows = std::make_shared<test::FakeWebViewWindows>();
    std::shared_ptr<Router> router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    std::shared_ptr<platform::FakeWindowManager> mainWindow = std::make_shared<platform::FakeWindowManager>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<WindowsActivityWebViewPage> page;

    Rig()
    {
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            platform::packageInfoSourceProvider.overrideWithValue(std::make_shared<test::FakePackageInfo>(
                platform::PackageInfo{"Tavrel", "com.kestro.dovrem", "1.0.2", "102"})),
            platform::deviceInfoProvider.overrideWithValue(std::make_shared<test::FakeDeviceInfo>()),
            clockProvider.overrideWithValue(&clock),
            test::foldersAt(home.filePath("support")),
            platform::webViewWindowsProvider.overrideWithValue(windows),
            platform::windowManagerProvider.overrideWithValue(mainWindow),
            appRouterProvider.overrideWithValue(router),
            loginStateProvider.overrideWith([](di::Ref& ref) { return ref.watch(testLogin); }),
            userTokenProvider.overrideWithValue(std::optional<QString>(kToken)),
        });
        test::await(c->future(appInfoProvider));
        // Each launch commits the launched address; the location read gives what is committed.
        windows->prepare = [](test::FakeWebViewWindow& w) {
            w.onLaunch = [&w](const QUrl& url) { w.startNavigation(url); };
            w.evaluate = [&w](const QString& script) -> std::optional<QString> {
                if (script == QLatin1String("window.location.href"))
                    return QStringLiteral("\"%1\"").arg(w.committed.toString());
                return std::nullopt;
            };
        };
        ActivityArgs args;
        args.bizCode = QStringLiteral("invite");
        args.url = kCampaign;
        router->push(QStringLiteral("/activity?") + args.encodedQuery());
        page = std::make_unique<WindowsActivityWebViewPage>(c.get(), args);
        page->start();
        test::advanceUntil(clock, [&] { return windows->last() && windows->last()->launched.size() == 1; });
        test::advanceUntil(clock, [&] { return page->view() == QStringLiteral("status"); });
    }
    std::shared_ptr<test::FakeWebViewWindow> window() const { return windows->last(); }

    /// The page's document posts a request; gives the delivery script that answered it.
    QString ask(const QString& method, const QString& params = QStringLiteral("{}"), const QString& callId = "c_1_1")
    {
        const auto w = window();
        const qsizetype before = w->scripts.size();
        w->post(QStringLiteral("{\"callId\":\"%1\",\"method\":\"%2\",\"params\":%3}").arg(callId, method, params));
        QString found;
        test::advanceUntil(clock, [&] {
            for (qsizetype i = before; i < w->scripts.size(); ++i)
                if (w->scripts[i].contains("_onNative") && w->scripts[i].contains(callId)) found = w->scripts[i];
            return !found.isEmpty();
        }, {Millis(10), 0, 2000});
        return found;
    }
};

} // namespace

class TstActivityWindow : public QObject {
    Q_OBJECT
private slots:
    void opensTheCampaignInItsWindow()
    {
        Rig r;
        const auto w = r.window();
        QCOMPARE(w->config.title, QStringLiteral("活动"));
        QCOMPARE(w->config.width, 960);
        QCOMPARE(w->config.height, 720);
        QCOMPARE(w->documentScripts.size(), 1); // the page runtime at every document creation
        QVERIFY(w->launched.first().toString().startsWith(kCampaign));
        QVERIFY(w->launched.first().toString().contains("bizCode=invite"));
        QVERIFY(r.page->pageLoading());
        w->completeNavigation();
        QVERIFY(w->scripts.last().contains("JSBridge")); // injected again after the navigation
    }

    void plainPageIsReloadedOnceThenFails()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        r.clock.advance(Millis(11999));
        QCOMPARE(w->reloads, 0);
        r.clock.advance(Millis(1));
        QCOMPARE(w->reloads, 1);
        w->startNavigation();
        w->completeNavigation();
        r.clock.advance(Millis(12000));
        QCOMPARE(r.page->view(), QStringLiteral("error"));
        QCOMPARE(r.page->errorTitle(), QStringLiteral("加载失败"));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面初始化超时，请重新加载"));
        QVERIFY(w->isClosed());
        QCOMPARE(r.router->stack().size(), std::size_t(2)); // the failure keeps the page
        // Retry opens a new window with the count of reloads back at zero.
        r.page->retry();
        test::advanceUntil(r.clock, [&] { return r.windows->windows.size() == 2 && r.page->view() == "status"; });
        QCOMPARE(r.windows->windows.size(), std::size_t(2));
    }

    void pageStillLoadingAfter20sFails()
    {
        Rig r;
        r.clock.advance(Millis(20000));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面加载超时，请检查网络后重试"));
        QVERIFY(r.window()->isClosed());
    }

    void aRequestEndsTheHandshake()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        const QString answer = r.ask("app.ready");
        QVERIFY(answer.contains("\\\"code\\\":0"));
        QVERIFY(!r.page->pageLoading());
        r.clock.advance(Millis(30000));
        QCOMPARE(w->reloads, 0);
        QCOMPARE(r.page->view(), QStringLiteral("status"));
    }

    void answersLandOnlyInTheDocumentThatAsked()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        const QString answer = r.ask("user.getToken");
        QVERIFY(answer.contains(kToken));
        QVERIFY(answer.contains("window.location.origin !== \"https://act.test\""));
        QVERIFY(answer.contains("window.__tavrelDocument !== \"" + w->documentId() + "\""));
    }

    void foreignDocumentGets401()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        w->startNavigation(QUrl("https://evil.test/page"));
        w->completeNavigation();
        const QString answer = r.ask("user.getToken");
        QVERIFY(answer.contains("401"));
        QVERIFY(answer.contains("login required"));
        for (const QString& script : w->scripts) QVERIFY(!script.contains(kToken));
        // The open methods still answer there.
        QVERIFY(r.ask("app.getInfo", "{}", "c_1_2").contains("\\\"code\\\":0"));
    }

    void closePageIsAnsweredThenThePageGoesOnce()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        const QString answer = r.ask("nav.closePage");
        QVERIFY(answer.contains("\\\"code\\\":0"));
        QVERIFY(w->isClosed());
        QCOMPARE(w->calls.filter("close").size(), 1);
        QCOMPARE(r.router->stack().size(), std::size_t(1));
    }

    void backClosesTheWindowAndPopsOnce()
    {
        Rig r;
        const auto w = r.window();
        r.page->closeAndPop();
        QVERIFY(w->isClosed());
        QCOMPARE(r.router->stack().size(), std::size_t(1));
        QVERIFY(!r.page->window());
    }

    void leavingThePageClosesTheWindow()
    {
        Rig r;
        const auto w = r.window();
        r.page.reset();
        QVERIFY(w->isClosed());
    }

    void openNativeHidesOnlyWhenTheRouteIsTaken()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        QVERIFY(r.ask("nav.openNative", R"({"route":"vip"})").contains("1001"));
        QVERIFY(w->visible);
        QVERIFY(r.page->windowShown());
        r.ask("nav.openNative", R"({"route":"/vip"})", "c_1_2");
        QVERIFY(!w->visible);
        QVERIFY(!r.page->windowShown());
        QVERIFY(r.mainWindow->visible);
        r.page->showWindow();
        QVERIFY(w->visible);
    }

    void loginChangesReachTheServicePage()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        r.c->notifier(testLogin)->setState(false);
        test::advanceUntil(r.clock, [&] { return w->scripts.last().contains("loginChanged"); }, {Millis(10), 0, 100});
        QVERIFY(w->scripts.last().contains("isLoggedIn\\\":false"));
        QVERIFY(w->scripts.last().contains("window.location.origin !== \"https://act.test\""));
    }
};

QTEST_GUILESS_MAIN(TstActivityWindow)
#include "tst_activity_window.moc"
