// The campaign window page on a fake window and a fake clock, with the real dispatcher and
// handlers: opening, the two watchdogs and the one reload, answers that land only in the
// document that asked, the trust rule, nav.closePage, and the tie between window and page.

#include <QTemporaryDir>
#include <QTest>

#include "app/core/identity/app_info.h"
#include "app/core/platform/window_manager.h"
#include "app/core/session/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/core/settings/build_settings.h"
#include "app/core/widgets/action_gate.h"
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
#include "tests/support/log_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::activity;

namespace {

const QString kCampaign = QStringLiteral("https://act.test/campaign");
const QString kToken = QStringLiteral("tok-secret-0001");
const di::NotifierProvider<di::Notifier<bool>> testLogin("testLogin", [](di::Ref&) {
    return std::make_shared<di::Notifier<bool>>(true);
});

struct Rig {
    QTemporaryDir home;
    FakeClock clock;
    std::shared_ptr<test::FakeWebViewWindows> windows = std::make_shared<test::FakeWebViewWindows>();
    std::shared_ptr<Router> router =
        std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    std::shared_ptr<platform::FakeWindowManager> mainWindow = std::make_shared<platform::FakeWindowManager>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<WindowsActivityWebViewPage> page;

    /// A campaign page opened by the client's own launcher (trusted) unless `shape` says else;
    /// with `opens` the rig waits until its window shows the launched page.
    /// `window` changes each window's fake as it is made.
    explicit Rig(const std::function<void(ActivityArgs&)>& shape = {}, bool opens = true,
                 std::function<void(test::FakeWebViewWindow&)> window = {})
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
        windows->prepare = [window](test::FakeWebViewWindow& w) {
            w.onLaunch = [&w](const QUrl& url) { w.startNavigation(url); };
            w.evaluate = [&w](const QString& script) -> std::optional<QString> {
                if (script == QLatin1String("window.location.href"))
                    return QStringLiteral("\"%1\"").arg(w.committed.toString());
                if (script == QLatin1String("window.__tavrelDocument"))
                    return QStringLiteral("\"%1\"").arg(w.documentId());
                return std::nullopt;
            };
            if (window) window(w);
        };
        ActivityArgs args;
        args.bizCode = QStringLiteral("invite");
        args.url = kCampaign;
        args.trusted = true;
        if (shape) shape(args);
        router->push(QStringLiteral("/activity?") + args.encodedQuery());
        page = std::make_unique<WindowsActivityWebViewPage>(c.get(), args);
        page->start();
        if (!opens) return;
        test::advanceUntil(clock, [&] { return windows->last() && windows->last()->launched.size() == 1; });
        test::advanceUntil(clock, [&] { return page->view() == tavrel::widgets::WebWindowView::Value::Status; });
    }
    std::shared_ptr<test::FakeWebViewWindow> window() const { return windows->last(); }

    /// The answers delivered into `w` so far that carry `code`.
    static int answersWithCode(const test::FakeWebViewWindow& w, int code)
    {
        int n = 0;
        for (const QString& script : w.scripts)
            if (script.contains("_onNative") && script.contains(QStringLiteral("\\\"code\\\":%1,").arg(code))) ++n;
        return n;
    }

    /// Whether any window got an answer for `callId`.
    bool answered(const QString& callId) const
    {
        for (const auto& w : windows->windows)
            for (const QString& script : w->scripts)
                if (script.contains("_onNative") && script.contains(callId)) return true;
        return false;
    }

    /// The page's document posts a request; gives the delivery script that answered it.
    QString ask(const QString& method, const QString& params = QStringLiteral("{}"), const QString& callId = "c_1_1")
    {
        const auto w = window();
        const qsizetype before = w->scripts.size();
        w->post(QStringLiteral("{\"callId\":\"%1\",\"method\":\"%2\",\"params\":%3}").arg(callId, method, params));
        QString found;
        test::advanceUntil(clock,
                           [&] {
                               for (qsizetype i = before; i < w->scripts.size(); ++i)
                                   if (w->scripts[i].contains("_onNative") && w->scripts[i].contains(callId))
                                       found = w->scripts[i];
                               return !found.isEmpty();
                           },
                           {Millis(10), 0, 2000});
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
        QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Error);
        QCOMPARE(r.page->errorTitle(), QStringLiteral("加载失败"));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面初始化超时，请重新加载"));
        QVERIFY(w->isClosed());
        QCOMPARE(r.router->stack().size(), std::size_t(2)); // the failure keeps the page
        // Retry opens a new window with the count of reloads back at zero.
        r.page->retry();
        test::advanceUntil(r.clock, [&] {
            return r.windows->windows.size() == 2 && r.page->view() == tavrel::widgets::WebWindowView::Value::Status;
        });
        QCOMPARE(r.windows->windows.size(), std::size_t(2));
    }

    void pageStillLoadingAfter20sFails()
    {
        Rig r;
        r.clock.advance(Millis(20000));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面加载超时，请检查网络后重试"));
        QVERIFY(r.window()->isClosed());
    }

    // An address that cannot be reached: the client's own error view with its retry, not the
    // engine's error page behind "活动已在独立窗口打开".
    void unreachablePageShowsTheErrorView()
    {
        test::ToastRecorder toasts;
        Rig r;
        const auto w = r.window();
        emit w->loadFailed(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Error);
        QCOMPARE(r.page->errorTitle(), QStringLiteral("加载失败"));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面无法打开，请检查网络后重试"));
        QVERIFY(w->isClosed());
        // The window closed at once: the main window with the error view and its 重新加载 comes
        // forward, which says it once (no toast over it says it again).
        QVERIFY2(toasts.all().isEmpty(), qPrintable(toasts.all().join('\n')));
        QVERIFY(r.mainWindow->visible);
        r.page->retry();
        test::advanceUntil(r.clock, [&] {
            return r.windows->windows.size() == 2 && r.page->view() == tavrel::widgets::WebWindowView::Value::Status;
        });
    }

    // 重新加载 (the bar's or the error view's) after a window whose page failed at once: while
    // that open still checks its launch it starts nothing (the page keeps its error view, never a
    // loading view that no open ends); after it, the second click of a double click opens no
    // second window, and a click of the next gesture opens one.
    void retryOpensOneWindowPerGesture()
    {
        const auto failsAtOnce = [](test::FakeWebViewWindow& w) {
            w.onLaunch = [&w](const QUrl& url) {
                w.startNavigation(url);
                QMetaObject::invokeMethod(
                    &w, [&w] { emit w.loadFailed(QStringLiteral("net::ERR_CONNECTION_REFUSED")); },
                    Qt::QueuedConnection);
            };
        };
        Rig r({}, false, failsAtOnce);
        const auto failedIn = [&](std::size_t windows) {
            return [&r, windows] {
                return r.windows->windows.size() == windows
                    && r.page->view() == tavrel::widgets::WebWindowView::Value::Error;
            };
        };
        // Past the launch check of the open that failed.
        const auto openEnded = [&] { test::advanceUntil(r.clock, [] { return false; }, {Millis(50), 0, 60}); };
        // A click of 重新加载 as the window delivers it, as part of gesture `gesture`.
        const auto retryIn = [&](quint64 gesture) {
            const tavrel::widgets::DeliveringGesture delivering(gesture);
            r.page->retry();
        };
        QVERIFY(test::advanceUntil(r.clock, failedIn(1)));
        retryIn(1);
        openEnded();
        QVERIFY2(failedIn(1)(), "a click while the open runs starts nothing");
        retryIn(2);
        QVERIFY(test::advanceUntil(r.clock, failedIn(2)));
        openEnded();
        retryIn(2);
        openEnded();
        QVERIFY2(failedIn(2)(), "the second click of the gesture opens nothing");
        retryIn(3);
        QVERIFY(test::advanceUntil(r.clock, failedIn(3)));
        openEnded();
    }

    // One failure, one wording, whichever step met it: a server's answer that cannot be used
    // (the window's load here, the service's redirect in the real-window test) asks the user to
    // try later; a way that failed before any server answered asks them to check the network.
    void openFailuresReadOneWayEach_data()
    {
        QTest::addColumn<int>("status"); // the window's load refused with it; 0: the load failed
        QTest::addColumn<bool>("answered"); // the failed load met a server's answer
        QTest::addColumn<QString>("said");
        const QString server = QStringLiteral("活动页面无法打开，请稍后重试");
        const QString network = QStringLiteral("活动页面无法打开，请检查网络后重试");
        QTest::newRow("500") << 500 << true << server;
        QTest::newRow("503") << 503 << true << server;
        QTest::newRow("404") << 404 << true << server;
        QTest::newRow("redirect that leads nowhere") << 0 << true << server;
        QTest::newRow("no answer") << 0 << false << network;
    }
    void openFailuresReadOneWayEach()
    {
        QFETCH(int, status);
        QFETCH(bool, answered);
        QFETCH(QString, said);
        QCOMPARE(WindowsActivityWebViewPage::openFailureText(answered), said);
        Rig r;
        const auto w = r.window();
        if (status) emit w->loadRefused(status);
        else
            emit w->loadFailed(answered ? QStringLiteral("net::ERR_UNSAFE_REDIRECT")
                                        : QStringLiteral("net::ERR_CONNECTION_RESET"),
                               answered);
        QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Error);
        QCOMPARE(r.page->errorMessage(), said);
    }

    // The address refuses the connection before any navigation is seen: one failure, one
    // message. The launch that then finds its window closed adds none, and the screen never
    // shows an exception's name.
    void unreachableAddressFailsWithOneMessage()
    {
        test::ToastRecorder toasts;
        Rig r({}, false, [](test::FakeWebViewWindow& w) {
            w.onLaunch = [&w](const QUrl&) { emit w.loadFailed(QStringLiteral("net::ERR_CONNECTION_REFUSED")); };
        });
        test::advanceUntil(r.clock, [&] { return r.page->view() == tavrel::widgets::WebWindowView::Value::Error; });
        r.clock.advance(Millis(10000)); // every launch check has run
        QCOMPARE(r.page->errorTitle(), QStringLiteral("加载失败"));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动页面无法打开，请检查网络后重试"));
        QVERIFY2(toasts.all().isEmpty(), qPrintable(toasts.all().join('\n')));
        QCOMPARE(r.windows->windows.size(), std::size_t(1));
    }

    // An address the window would refuse (a page asked for plain http, or for no web address at
    // all) gets no window: the error view with its retry at once, never a blank window.
    void refusedAddressOpensNoWindow_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("http from a page") << "http://act.test/campaign";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("javascript") << "javascript:alert(1)";
    }
    void refusedAddressOpensNoWindow()
    {
        QFETCH(QString, url);
        Rig r(
            [&](ActivityArgs& a) {
                a.trusted = false;
                a.openedByPage = true;
                a.url = url;
            },
            false);
        test::advanceUntil(r.clock, [&] { return r.page->view() == tavrel::widgets::WebWindowView::Value::Error; });
        QVERIFY(r.windows->windows.empty());
        QCOMPARE(r.page->errorTitle(), QStringLiteral("加载失败"));
        QCOMPARE(r.page->errorMessage(), QStringLiteral("活动地址无效"));
    }

    // The service's redirect is followed by the client only for an address of its own data on
    // an API host. A page's choice (nav.openNative), or the same path on another host, is loaded
    // as it stands: where the window then lands is that document's origin, never trusted.
    void redirectsAPageChoseAreNotFollowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openedByPage");
        const QString to = QStringLiteral("?to=") + QUrl::toPercentEncoding("https://evil.test/steal");
        const QString api = BuildSettings::defaults().apiBaseUrls.first();
        QTest::newRow("page asked for the API host's redirect") << api + "/api/redirect/x" + to << true;
        QTest::newRow("client's data, not an API host") << "https://act.test/api/redirect/x" + to << false;
    }
    void redirectsAPageChoseAreNotFollowed()
    {
        QFETCH(QString, url);
        QFETCH(bool, openedByPage);
        Rig r([&](ActivityArgs& a) {
            a.url = url;
            a.openedByPage = openedByPage;
        });
        const auto w = r.window();
        QVERIFY(w->launched.first().toString().startsWith(url.section(u'?', 0, 0)));
        // The site's own redirect lands the window on another origin: nothing of the user's.
        w->startNavigation(QUrl("https://evil.test/steal"));
        w->completeNavigation();
        for (const char* method : {"user.getToken", "user.getInfo", "http.request", "ui.setTitle"}) {
            const QString answer =
                r.ask(method, R"({"method":"GET","path":"/api/ping","title":"t"})", QStringLiteral("c_%1").arg(method));
            QVERIFY2(answer.contains("\\\"code\\\":401"), qPrintable(answer));
        }
        for (const QString& script : w->scripts) QVERIFY(!script.contains(kToken));
        QVERIFY(w->titles.isEmpty());
    }

    // A click on a mailto: link is refused by the window: no new document comes. The page stays
    // ready, is neither reloaded nor closed, however often the user clicks; so too when the page
    // spoke before its load was over (an image still coming).
    void refusedNavigationLeavesThePageAsItWas_data()
    {
        QTest::addColumn<bool>("spokeWhileLoading");
        QTest::newRow("spoke once loaded") << false;
        QTest::newRow("spoke while loading") << true;
    }
    void refusedNavigationLeavesThePageAsItWas()
    {
        QFETCH(bool, spokeWhileLoading);
        Rig r;
        const auto w = r.window();
        if (spokeWhileLoading) QVERIFY(r.ask("app.ready").contains("\\\"code\\\":0"));
        w->completeNavigation();
        if (!spokeWhileLoading) QVERIFY(r.ask("app.ready").contains("\\\"code\\\":0"));
        r.clock.advance(Millis(100));
        for (int click = 0; click < 2; ++click) {
            w->refuseNavigation();
            r.clock.advance(Millis(100));
            QVERIFY(!r.page->pageLoading());
            r.clock.advance(Millis(30000));
            QCOMPARE(w->reloads, 0);
            QVERIFY(!w->isClosed());
            QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Status);
        }
        QVERIFY(r.ask("user.getToken", "{}", "c_after").contains(kToken));
    }

    // The watchdog's one reload counts against the document that never spoke: once the reloaded
    // document has, a later silent document gets its own reload before any failure.
    void reloadCountBelongsToADocument()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        r.ask("app.ready");
        w->startNavigation(QUrl(kCampaign + "/next"));
        w->completeNavigation();
        r.clock.advance(Millis(WindowsActivityWebViewPage::kBridgeWatchdogMs));
        QCOMPARE(w->reloads, 1);
        w->startNavigation();
        w->completeNavigation();
        r.ask("app.ready", "{}", "c_reloaded");
        w->startNavigation(QUrl(kCampaign + "/third"));
        w->completeNavigation();
        r.clock.advance(Millis(WindowsActivityWebViewPage::kBridgeWatchdogMs));
        QCOMPARE(w->reloads, 2);
        QVERIFY(!w->isClosed());
        QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Status);
    }

    // A trusted page asks far faster than its window answers: a bounded number of calls run,
    // the rest are told the bridge is busy at once; none is told it is signed out.
    void busyTrustedPageIsNeverToldItIsSignedOut()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        w->busy = std::make_shared<Latch>();
        constexpr int kCalls = 400;
        for (int i = 0; i < kCalls; ++i)
            w->post(QStringLiteral(R"({"callId":"c_%1","method":"%2","params":{"method":"GET","path":"/x"}})")
                        .arg(i)
                        .arg(i % 2 ? "device.getInfo" : "user.getToken"));
        r.clock.advance(Millis(10));
        QCOMPARE(Rig::answersWithCode(*w, bridge::kBridgeBusyCode),
                 kCalls - WindowsActivityWebViewPage::kMaxCallsInFlight);
        QCOMPARE(Rig::answersWithCode(*w, 401), 0);
        w->busy->fire();
        w->busy.reset();
        r.clock.advance(Millis(100));
        QCOMPARE(Rig::answersWithCode(*w, 401), 0);
        // Once answered, the window takes calls again.
        QVERIFY(r.ask("device.getInfo", "{}", "c_later").contains("\\\"code\\\":0"));
    }

    // The window cannot say in time which document asked: the page is told to ask again, not
    // that it is signed out, and no handler runs.
    void slowLocationCheckSaysBusy()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        const auto answers = w->evaluate;
        w->evaluate = [answers](const QString& script) -> std::optional<QString> {
            if (script == QLatin1String("window.location.href"))
                throw platform::PlatformError(QStringLiteral("script"), QStringLiteral("did not run the script"));
            return answers(script);
        };
        const QString answer = r.ask("user.getToken");
        QVERIFY2(answer.contains(QStringLiteral("\\\"code\\\":%1").arg(bridge::kBridgeBusyCode)), qPrintable(answer));
        for (const QString& script : w->scripts) QVERIFY(!script.contains(kToken));
    }

    // A step that fails on the way leaves one warning with its cause in the log, and the page
    // goes on as it would without that step: the main window not brought forward (the error
    // view still shows), the document id after a navigation unread (a new document: the page
    // runtime goes in again).
    void failedStepsOnTheWayAreLoggedOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("cause");
        QTest::newRow("main window") << "main window"
                                     << "bringing the main window forward failed"
                                     << "show failed";
        QTest::newRow("document id") << "document id"
                                     << "reading the document id after a navigation failed"
                                     << "did not run the script";
    }
    void failedStepsOnTheWayAreLoggedOnce()
    {
        QFETCH(QString, step);
        QFETCH(QString, warning);
        QFETCH(QString, cause);
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        QVERIFY(r.ask("app.ready").contains("\\\"code\\\":0"));
        test::LogCapture log;
        if (step == "main window") {
            r.mainWindow->failing = QStringLiteral("show");
            emit w->loadFailed(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
            QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Error);
        } else {
            const auto answers = w->evaluate;
            w->evaluate = [answers](const QString& script) -> std::optional<QString> {
                if (script == QLatin1String("window.__tavrelDocument"))
                    throw platform::PlatformError(QStringLiteral("script"), QStringLiteral("did not run the script"));
                return answers(script);
            };
            const qsizetype before = w->scripts.size();
            w->refuseNavigation();
            test::advanceUntil(r.clock,
                               [&] { return w->scripts.size() > before && w->scripts.last().contains("JSBridge"); });
        }
        r.clock.advance(Millis(100));
        QStringList warnings;
        for (const auto& record : log.records())
            if (record.level == logging::LogLevel::Warning && record.loggerName == "ActivityWebView")
                warnings << QString::fromStdString(record.message + " / " + record.error.value_or(""));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(warning + " / ") && warnings.first().contains(cause),
                 qPrintable(warnings.first()));
    }

    // The log names the launched address with its port, never with its query.
    void logLineKeepsThePort()
    {
        test::LogCapture log;
        Rig r([](ActivityArgs& a) { a.url = QStringLiteral("https://act.test:8443/a.html?secret=1"); });
        QVERIFY2(log.messages("app").contains(
                     QStringLiteral("[ActivityWebView] resolved Windows URL https://act.test:8443/a.html")),
                 qPrintable(log.messages("app").join('\n')));
        QVERIFY(!log.messages("app").join('\n').contains(QStringLiteral("secret")));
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
        QCOMPARE(r.page->view(), tavrel::widgets::WebWindowView::Value::Status);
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

    // A frame of another origin that reached the transport itself posts with an id of its own
    // choosing: it is not the main document, so no privileged handler runs for it.
    void frameWithItsOwnIdReachesNoHandler()
    {
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        w->post(R"({"callId":"c_frame","method":"http.request","params":{"method":"GET","path":"/api/ping"}})",
                QStringLiteral("frame"));
        w->post(R"({"callId":"c_frame2","method":"user.getToken","params":{}})", QStringLiteral("frame"));
        r.clock.advance(Millis(100));
        // Answers go to the document id that asked: one that exists nowhere.
        for (const QString& script : w->scripts) QVERIFY(!script.contains(kToken));
        QVERIFY(r.ask("user.getToken", "{}", "c_main").contains(kToken));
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

    // The page asks for the user and keeps its script busy; the user presses back, refresh, or
    // the page goes, before the window answers the location read. The request is dropped: no
    // handler runs for a window the page let go, nothing lands in any window, nothing crashes.
    void busyPageThenTheWindowGoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("back") << "back";
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("page destroyed") << "destroy";
        QTest::newRow("failure shown") << "timeout";
    }
    void busyPageThenTheWindowGoes()
    {
        QFETCH(QString, action);
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        w->busy = std::make_shared<Latch>();
        w->post(R"({"callId":"c_busy_1","method":"user.getInfo","params":{}})");
        // The next window is still being made when the old request resumes.
        auto creating = std::make_shared<Latch>();
        if (action == "back") r.page->closeAndPop();
        else if (action == "refresh") {
            r.windows->creating = creating;
            r.page->retry();
        } else if (action == "destroy") r.page.reset();
        else {
            w->startNavigation();
            r.clock.advance(Millis(WindowsActivityWebViewPage::kLoadWatchdogMs));
        }
        QVERIFY(w->isClosed());
        w->busy->fire();
        r.clock.advance(Millis(100));
        QVERIFY(!r.answered("c_busy_1"));
        creating->fire();
        if (action == "refresh") {
            test::advanceUntil(r.clock,
                               [&] { return r.page->view() == tavrel::widgets::WebWindowView::Value::Status; });
            QCOMPARE(r.windows->windows.size(), std::size_t(2));
            QVERIFY(!r.answered("c_busy_1"));
        }
    }

    // Only a page the client's own data named gets the privileged methods and the application
    // key: one a page pushed ("/activity?url=…"), or plain http, opens as a plain page (and a
    // page's http address opens no window at all: refusedAddressOpensNoWindow).
    void untrustedLaunchesOpenAsPlainPages_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("plainHttp");
        QTest::newRow("pushed by a page") << false << kCampaign << false;
        QTest::newRow("client's own, but http") << true << "http://act.test/campaign" << true;
    }
    void untrustedLaunchesOpenAsPlainPages()
    {
        QFETCH(bool, trusted);
        QFETCH(QString, url);
        QFETCH(bool, plainHttp);
        test::ToastRecorder toasts;
        Rig r([&](ActivityArgs& a) {
            a.trusted = trusted;
            a.url = url;
        });
        const auto w = r.window();
        QCOMPARE(w->config.allowPlainHttp, plainHttp);
        QVERIFY(!w->launched.first().toString().contains("app_key"));
        w->completeNavigation();
        for (const char* method :
             {"user.getToken", "user.getInfo", "device.getInfo", "ui.showToast", "ui.setTitle", "nav.closePage"}) {
            const QString answer =
                r.ask(method, R"({"message":"请重新登录","title":"t"})", QStringLiteral("c_%1").arg(method));
            QVERIFY2(answer.contains("\\\"code\\\":401"), qPrintable(answer));
        }
        QVERIFY(toasts.all().isEmpty());
        QVERIFY(w->titles.isEmpty());
        QVERIFY(!w->isClosed());
        QCOMPARE(r.page->barTitle(), QStringLiteral("活动"));
        // What stays open to any page still answers.
        QVERIFY(r.ask("app.getInfo", "{}", "c_open").contains("\\\"code\\\":0"));
        for (const QString& script : w->scripts) QVERIFY(!script.contains(kToken));
    }

    // A foreign document in a trusted window has no voice in the client either: no toast in the
    // main window, no title, no closing of the service's page.
    void foreignDocumentHasNoVoice()
    {
        test::ToastRecorder toasts;
        Rig r;
        const auto w = r.window();
        w->completeNavigation();
        r.ask("ui.setTitle", R"({"title":"邀请好友"})", "c_own");
        QCOMPARE(r.page->barTitle(), QStringLiteral("邀请好友"));
        QCOMPARE(w->titles, QStringList{"邀请好友"}); // the window's strip says the same
        w->startNavigation(QUrl("https://evil.test/page"));
        w->completeNavigation();
        for (const char* method : {"ui.showToast", "ui.showLoading", "ui.setTitle", "nav.closePage"})
            QVERIFY(r.ask(method, R"({"message":"请重新登录","title":"x"})", QStringLiteral("c_%1").arg(method))
                        .contains("401"));
        QVERIFY(toasts.all().isEmpty());
        QCOMPARE(r.page->barTitle(), QStringLiteral("邀请好友"));
        QVERIFY(!w->isClosed());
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
