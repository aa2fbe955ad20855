// A real campaign window (Qt WebEngine under Xvfb) against the service stand-in: the page
// host's campaign page reaches the bridge through the page transport, calls each method and
// reports the answers; closing through nav.closePage takes the page off the navigator once.
// The customer-service page opens its own window and goes when that window is closed.

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QTcpServer>
#include <QTest>
#include <QQuickWindow>

#include "app/core/platform/hosted_navigation.h"
#include "app/core/platform/hosted_page_session.h"
#include "app/core/platform/native_web_view.h"
#include "app/core/platform/web_view_window.h"
#include "app/core/platform/web_view_library.h"
#include "app/core/platform/window_manager.h"
#include "app/core/session/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"
#include "app/feature/customer_service/notifier/customer_service_window_controller.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/busy_machine.h"
#include "tests/support/await.h"
#include "tests/support/fake_folders.h"
#include "tests/support/qml_items.h"
#include "tests/support/stall_watchdog.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using Doc = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

/// Stands in for the system's opener of addresses (QDesktopServices): records what reached it.
class UrlSink : public QObject {
    Q_OBJECT
public:
    explicit UrlSink(QStringList& seen) : m_seen(&seen) { }
public slots:
    void open(const QUrl& url) { *m_seen << url.toString(); }

private:
    QStringList* m_seen;
};

struct Rig {
    test::BackendFixture backend;
    QTemporaryDir home;
    std::shared_ptr<Router> router =
        std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
    std::unique_ptr<di::Container> c;

    bool start()
    {
        if (!backend.start()) return false;
        test::StandInContainerOptions options;
        options.extra.push_back(test::foldersAt(home.filePath("support")));
        options.extra.push_back(appRouterProvider.overrideWithValue(router));
        options.extra.push_back(
            platform::windowManagerProvider.overrideWithValue(std::make_shared<platform::FakeWindowManager>()));
        options.extra.push_back(
            // As the program has it: the web engine's library loaded with the first page.
            platform::webViewWindowsProvider.overrideWithValue(platform::webViewWindowsOnFirstUse(
                QStringLiteral(TAVREL_WEBVIEW_LIBRARY), launcher, backend.caFile())));
        c = test::makeStandInContainer(backend, options);
        // As start-up does: an account's end closes the hosted windows and clears their data.
        c->read(platform::hostedPageSessionProvider);
        return true;
    }
    /// Opens the stand-in's page at `path` as the client's launcher opens an address of its own
    /// data (trusted), on the campaign route.
    std::unique_ptr<activity::WindowsActivityWebViewPage> openTrusted(const QString& bizCode, const QString& path)
    {
        activity::ActivityArgs args;
        args.bizCode = bizCode;
        args.url = backend.pages() + path;
        args.trusted = true;
        router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto page = std::make_unique<activity::WindowsActivityWebViewPage>(c.get(), args);
        page->start();
        return page;
    }
    /// The body the campaign page reported, once it did.
    std::optional<Doc> report()
    {
        return reportWhere([](const Doc&) { return true; });
    }
    /// The first report that `match` accepts, once there is one.
    std::optional<Doc> reportWhere(const std::function<bool(const Doc&)>& match)
    {
        for (const auto& entry : backend.log())
            if (entry.value("path", "") == "/pages/campaign-report" && entry.value("method", "") == "POST") {
                Doc body = Doc::parse(entry.value("body", ""), nullptr, false);
                if (!body.is_object()) {
                    QTest::qFail("the campaign page reported what is not a JSON object", __FILE__, __LINE__);
                    return Doc::object();
                }
                if (match(body)) return body;
            }
        return std::nullopt;
    }
    std::optional<Doc> waitForReport(const std::string& key, const std::string& value, int timeoutMs = 60000)
    {
        std::optional<Doc> found;
        (void)QTest::qWaitFor(
            [&] {
                found = reportWhere([&](const Doc& d) { return d.value(key, "") == value; });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    /// API requests whose query holds `marker`.
    QStringList apiRequestsWith(const std::string& marker)
    {
        QStringList out;
        for (const auto& entry : backend.log())
            if (entry.value("server", "") == "api" && entry.value("query", "").find(marker) != std::string::npos)
                out << QString::fromStdString(entry.dump());
        return out;
    }
    /// The page host's GETs of `path`: each load of a page.
    int pageLoads(const std::string& path)
    {
        int n = 0;
        for (const auto& entry : backend.log())
            if (entry.value("server", "") == "pages" && entry.value("path", "") == path
                && entry.value("method", "") == "GET")
                ++n;
        return n;
    }
    /// The shown window of the web engine (its strip's title is the `heading` property).
    static QQuickWindow* webWindow()
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->property("heading").isValid())
                return q;
        return nullptr;
    }
    /// Signs in as the stand-in's user 7.
    QString signIn()
    {
        const QString token = backend.issueToken(7);
        test::await(c->notifier(AuthService::accessToken)->update(std::optional<QString>(token)));
        test::await(c->notifier(AuthService::userId)->update(std::optional<QString>(QStringLiteral("7"))));
        return token;
    }
    std::optional<Doc> answerOf(const Doc& report, const std::string& method, int nth = 0)
    {
        for (const auto& result : report.value("results", Doc::array()))
            if (result.is_object() && result.value("method", "") == method && nth-- == 0) return result;
        return std::nullopt;
    }
};

} // namespace

class TstCampaignWindowXvfb : public QObject {
    Q_OBJECT
private slots:
    void campaignPageCallsTheBridgeAndClosesItself()
    {
        Rig r;
        QVERIFY(r.start());
        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("invite");
        args.url = r.backend.pages() + QStringLiteral("/pages/campaign?close=1");
        args.trusted = true; // as the client's launcher opens an address of its own data
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        page->start();
        std::optional<Doc> report;
        QVERIFY(QTest::qWaitFor([&] { return (report = r.report()).has_value(); }, 60000));
        QCOMPARE(QString::fromStdString((*report)["origin"].get<std::string>()), r.backend.pages());
        QCOMPARE((*r.answerOf(*report, "app.ready"))["code"].get<int>(), 0);
        QCOMPARE((*r.answerOf(*report, "app.getInfo"))["code"].get<int>(), 0);
        QCOMPARE((*r.answerOf(*report, "http.request", 1))["code"].get<int>(), 1001); // "//" address refused
        QCOMPARE((*r.answerOf(*report, "ui.setTitle"))["code"].get<int>(), 0);
        QVERIFY((*r.answerOf(*report, "no.such.method"))["code"].get<int>() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(page->barTitle(), QStringLiteral("邀请好友"), kSettleLimitMs);
        // nav.closePage: answered, the window closes, the page leaves once.
        QTRY_COMPARE_WITH_TIMEOUT(r.router->stack().size(), std::size_t(1), kSettleLimitMs);
        QVERIFY(!page->window());
    }

    // A frame of another origin inside the trusted page: whatever it finds of the page
    // transport, nothing it sends reaches a handler (here: an API call with the user's token).
    void frameOfAnotherOriginCannotPost()
    {
        Rig r;
        QVERIFY(r.start());
        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("framed");
        args.url = r.backend.pages() + QStringLiteral("/pages/framed");
        args.trusted = true;
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        page->start();
        std::optional<Doc> report;
        QVERIFY(QTest::qWaitFor([&] { return (report = r.report()).has_value(); }, 60000));
        QVERIFY((*report)["frame"].get<bool>());
        QVERIFY(QString::fromStdString((*report)["origin"].get<std::string>()) != r.backend.pages());
        const bool transport = (*report)["transport"].get<bool>();
        const bool posted = (*report).value("posted", false);
        if (transport) {
            // It reached the transport and posted: the bridge must have refused it. Its request
            // ran through the page's answer path, which logs nothing but sends the API call;
            // the window's pages answer it with the refusal once the location check is done.
            QVERIFY(posted);
            QTest::qWait(3000); // what the frame sent has had time to arrive and be answered
        }
        // Either way: no API call went out for it.
        QVERIFY2(r.apiRequestsWith("frame=1").isEmpty(), qPrintable(r.apiRequestsWith("frame=1").join('\n')));
        // What the frame found, as it stands on this engine: the channel's transport is only in
        // the main document.
        QVERIFY2(!transport, "a frame of another origin found the web channel's transport");
    }

    // An attacker's page on a foreign https origin (certificate from the stand-in's CA), framed
    // by and linked from the service's page and opened by it through nav.openNative, directly or
    // through an open redirect of the service page's own origin: it gets refusals, nothing it
    // asks leaves the client (no API call, no toast, no browser, no other program), while the
    // service's own page still gets its answers.
    void foreignPageGetsNothing_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("its own address") << QString();
        QTest::newRow("open redirect of the service page's origin") << QStringLiteral("redirect");
    }
    void foreignPageGetsNothing()
    {
        QFETCH(QString, via);
        Rig r;
        QVERIFY(r.start());
        test::ToastRecorder toasts;
        QStringList handedToSystem;
        UrlSink sink(handedToSystem);
        const QStringList schemes{"mailto", "ftp", "smb", "tavrelx", "http", "https"};
        for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &sink, "open");
        const QString token = r.signIn();

        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("attack");
        args.url = r.backend.pages() + QStringLiteral("/pages/attack?api=") + r.backend.api(0)
            + (via.isEmpty() ? QString() : QStringLiteral("&via=") + via);
        args.trusted = true; // as the client's launcher opens an address of its own data
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto service = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        service->start();

        const auto own = r.waitForReport("role", "service");
        QVERIFY(own);
        QCOMPARE(QString::fromStdString((*own)["results"][0].value("data", Doc::object()).value("token", "")), token);
        QCOMPARE((*own)["results"][1].value("code", -1), 0);
        QVERIFY(QTest::qWaitFor([&] { return toasts.all().contains(QStringLiteral("info: 活动已打开")); }, 10000));

        // nav.openNative pushed the campaign route for the foreign page: it opens untrusted.
        QVERIFY(QTest::qWaitFor([&] { return r.router->stack().size() == 3; }, 20000));
        const auto pushed =
            activity::ActivityArgs::fromRouteArgument(r.router->stack().back().resolution.arguments.value("args"));
        QVERIFY(pushed.openedByPage);
        if (via.isEmpty()) {
            QVERIFY(!pushed.trusted);
            QVERIFY(!pushed.needSignature);
        } else {
            // The redirect's address is of the service page's own origin; where it leads is not.
            QVERIFY(pushed.url.contains(QStringLiteral("/api/redirect/x?to=")));
        }
        auto foreignPage = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), pushed);
        foreignPage->start();
        const auto attacker = r.waitForReport("role", "foreign");
        QVERIFY(attacker);
        QVERIFY(QString::fromStdString((*attacker)["origin"].get<std::string>()).contains(QStringLiteral("localhost")));
        for (const auto& result : (*attacker)["results"]) {
            const std::string method = result["method"];
            if (method == "app.getInfo") {
                QCOMPARE(result.value("code", -1), 0);
                continue;
            }
            QVERIFY2(result.value("code", -1) == 401, result.dump().c_str());
            QVERIFY2(!result.contains("data") || result["data"].is_null(), result.dump().c_str());
        }
        // The page's address got no application key and no signature.
        for (const auto& entry : r.backend.log())
            if (entry.value("path", "") == "/pages/foreign")
                QVERIFY2(entry.value("query", "").find("app_key") == std::string::npos, entry.dump().c_str());

        // Without a click: pop-ups in a loop and other programs' addresses go nowhere.
        QVERIFY(r.waitForReport("step", "no-gesture"));
        // A click, then an address set by script 2 s later.
        QQuickWindow* window = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (window = Rig::webWindow()) != nullptr; }, 10000));
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
        QVERIFY(r.waitForReport("step", "clicked", 20000));
        QVERIFY(r.waitForReport("step", "late", 20000));
        QTest::qWait(1000); // the address set by script has had time to be refused

        QVERIFY2(handedToSystem.isEmpty(), qPrintable(handedToSystem.join('\n')));
        QVERIFY2(r.launcher->launched.size() <= platform::PopUpGate::kPopUpsPerMinute,
                 qPrintable(r.launcher->launched.join('\n')));
        for (const QString& url : r.launcher->launched) QVERIFY(url.startsWith(QStringLiteral("https://")));
        QVERIFY2(r.apiRequestsWith("foreign=").isEmpty(), qPrintable(r.apiRequestsWith("foreign=").join('\n')));
        for (const QString& toast : toasts.all())
            QVERIFY2(!toast.contains(QStringLiteral("登录已失效")) && !toast.contains(QStringLiteral("foreign")),
                     qPrintable(toast));
        QCOMPARE(foreignPage->barTitle(), QStringLiteral("活动"));
        QVERIFY(foreignPage->window() && !foreignPage->window()->isClosed());
        for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
    }

    // The hosted pages' site data lives on disk in the account's own profile, is kept from one
    // window to the next, and is gone for the next account after a sign-out (which closes the
    // open windows).
    void siteDataStaysWithTheAccount()
    {
        Rig r;
        QVERIFY(r.start());
        r.signIn();
        const QString base = r.backend.pages() + QStringLiteral("/pages/storage?who=");
        auto openAs = [&](const QString& who) {
            activity::ActivityArgs args;
            args.bizCode = QStringLiteral("storage");
            args.url = base + who;
            args.trusted = true;
            r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
            auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
            page->start();
            return page;
        };
        auto first = openAs(QStringLiteral("a"));
        const auto a = r.waitForReport("who", "a");
        QVERIFY(a);
        QVERIFY((*a)["seen"]["local"].is_null());
        const QDir profile(
            r.home.filePath(QStringLiteral("support/WebView2/") + platform::webProfileName(QStringLiteral("7"))));
        QVERIFY2(QTest::qWaitFor([&] { return !profile.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); },
                                 20000),
                 qPrintable(profile.path()));
        first->closeAndPop();
        first.reset();

        auto second = openAs(QStringLiteral("b"));
        const auto b = r.waitForReport("who", "b");
        QVERIFY(b);
        QCOMPARE(QString::fromStdString((*b)["seen"].value("local", "")), QStringLiteral("a"));

        // Sign-out: the open window closes, the account's site data goes.
        test::await(r.c->notifier(AuthService::accessToken)->reset());
        test::await(r.c->notifier(AuthService::userId)->reset());
        QTRY_VERIFY_WITH_TIMEOUT(!second->window(), 10000);
        second.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!profile.exists(), 10000);
        // Nor does the engine keep any of it in its own folder.
        const QDir engineCopy(
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                .filePath(QStringLiteral("QtWebEngine/") + platform::webProfileName(QStringLiteral("7"))));
        QTRY_VERIFY_WITH_TIMEOUT(!engineCopy.exists(), 10000);

        const QString other = r.backend.issueToken(8);
        test::await(r.c->notifier(AuthService::accessToken)->update(std::optional<QString>(other)));
        test::await(r.c->notifier(AuthService::userId)->update(std::optional<QString>(QStringLiteral("8"))));
        auto third = openAs(QStringLiteral("c"));
        const auto c = r.waitForReport("who", "c");
        QVERIFY(c);
        QVERIFY2((*c)["seen"]["local"].is_null(), c->dump().c_str());
        QCOMPARE(QString::fromStdString((*c)["seen"].value("cookie", "")), QString());
    }

    // The service's window that went on to another origin says so in its title strip.
    void stripShowsAForeignOrigin()
    {
        Rig r;
        QVERIFY(r.start());
        const auto page = r.openTrusted(QStringLiteral("campaign"), QStringLiteral("/pages/campaign"));
        QVERIFY(QTest::qWaitFor([&] { return r.report().has_value(); }, 60000));
        QQuickWindow* window = Rig::webWindow();
        QVERIFY(window);
        QTRY_COMPARE_WITH_TIMEOUT(window->property("stripText").toString(), QStringLiteral("邀请好友"), 10000);
        QString foreign = r.backend.pages();
        foreign.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        QQuickItem* view =
            test::findItem(window->contentItem(), [](QQuickItem* i) { return i->inherits("QQuickWebEngineView"); });
        QVERIFY(view);
        view->setProperty("url", QUrl(foreign + QStringLiteral("/pages/plain")));
        QTRY_COMPARE_WITH_TIMEOUT(window->property("stripText").toString(), foreign, 20000);
        page->closeAndPop();
        QTRY_VERIFY_WITH_TIMEOUT(!Rig::webWindow(), kSettleLimitMs);

        // The same page reached by a later hop of the service's own redirect (its answer names a
        // page of the service's origin, which sends the client on): never under the title.
        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("invite");
        args.title = QStringLiteral("邀请绑定");
        args.url = r.backend.api(0) + QStringLiteral("/api/redirect/hop?to=")
            + QString::fromLatin1(QUrl::toPercentEncoding(foreign + QStringLiteral("/pages/plain")));
        args.trusted = true;
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        const auto redirected = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        redirected->start();
        QVERIFY(QTest::qWaitFor([&] { return (window = Rig::webWindow()) != nullptr; }, 60000));
        QTRY_VERIFY_WITH_TIMEOUT(redirected->window() && !redirected->window()->documentUrl().isEmpty()
                                     && redirected->window()->documentUrl() != QUrl("about:blank"),
                                 20000);
        QCOMPARE(window->property("stripText").toString(), foreign);
    }

    // A page that has loaded and answered its bridge while one of its images still comes (the
    // engine has not yet said the load is over): the window shows it, never its loading cover.
    // Then a link or a script's address that the window refuses (another program's scheme, one
    // the engine does not know) opens nothing and changes nothing: the document that was there,
    // with its bridge, stays; the bridge's watchdog never takes it for a new one to reload.
    void loadedPageIsShownAndKeptThroughRefusedLinks()
    {
        Rig r;
        QVERIFY(r.start());
        const auto page = r.openTrusted(QStringLiteral("campaign"), QStringLiteral("/pages/campaign?hold=6000"));
        QVERIFY(QTest::qWaitFor([&] { return page->window() && Rig::webWindow(); }, 60000));
        const auto window = page->window();
        QQuickWindow* shown = Rig::webWindow();
        QVERIFY(QTest::qWaitFor([&] { return r.report().has_value(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return shown->property("pageShown").toBool() || !window->isNavigating(); },
                                kSettleLimitMs));
        // Shown while the held image still comes.
        QVERIFY2(shown->property("pageShown").toBool() && window->isNavigating(),
                 "the page that answered its bridge stayed under the loading cover until its load was over");
        QTRY_VERIFY_WITH_TIMEOUT(!window->isNavigating(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page->view() == widgets::WebWindowView::Value::Status && !page->pageLoading(),
                                 kSettleLimitMs);
        const auto run = [&](const QString& script) {
            return test::await(window->evaluateScript(script)).value_or(QString());
        };
        const QString document = run(QStringLiteral("window.__tavrelDocument"));
        QVERIFY(!document.isEmpty());
        // Each a link over the whole page, clicked as a user does; the last sets the address by
        // script on the click.
        const QStringList links{QStringLiteral("tavrelprobe:run"), QStringLiteral("ftp://example.invalid/x"),
                                QStringLiteral("smb://example.invalid/x"), QStringLiteral("mailto:a@example.invalid"),
                                QStringLiteral("script:tavrelprobe:later")};
        for (const QString& link : links) {
            const quint64 before = window->generation();
            const bool byScript = link.startsWith(QStringLiteral("script:"));
            QCOMPARE(run(QStringLiteral(R"JS(
                var a = document.getElementById('probe') || document.createElement('a');
                a.id = 'probe';
                a.textContent = 'probe';
                a.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;display:block;z-index:9';
                a.href = %1 ? '#' : %2;
                a.onclick = %1 ? function (e) { e.preventDefault(); location.href = %2; } : null;
                document.body.appendChild(a);
                true)JS")
                             .arg(byScript ? QStringLiteral("true") : QStringLiteral("false"),
                                  activity::WindowsBridgeChannel::stringLiteral(byScript ? link.mid(7) : link))),
                     QStringLiteral("true"));
            QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(shown->width() / 2, shown->height() / 2));
            QVERIFY2(QTest::qWaitFor([&] { return window->generation() != before && !window->isNavigating(); },
                                     kSettleLimitMs),
                     qPrintable(link));
        }
        // The watchdog that would take a refused navigation for a silent new document fires now.
        QTest::qWait(activity::WindowsActivityWebViewPage::kBridgeWatchdogMs + 2000);
        QCOMPARE(run(QStringLiteral("window.__tavrelDocument")), document);
        QCOMPARE(r.pageLoads("/pages/campaign"), 1);
        QVERIFY(shown->property("pageShown").toBool());
        QCOMPARE(page->view(), widgets::WebWindowView::Value::Status);
        QVERIFY(!page->pageLoading());
    }

    // The page the window opens is the first entry of its history: a campaign page's 返回
    // (history.back()) from it changes nothing. The page, its URL and what the user typed stay;
    // the window neither turns blank nor is reloaded or closed by the handshake's watchdog.
    void backFromTheFirstPageStaysOnIt()
    {
        Rig r;
        QVERIFY(r.start());
        const auto page = r.openTrusted(QStringLiteral("form"), QStringLiteral("/pages/form"));
        QVERIFY(r.waitForReport("role", "form"));
        QVERIFY(QTest::qWaitFor([&] { return page->window() && Rig::webWindow(); }, 60000));
        const auto window = page->window();
        QQuickWindow* shown = Rig::webWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isNavigating() && !page->pageLoading(), 30000);
        const auto run = [&](const QString& script) {
            return test::await(window->evaluateScript(script)).value_or(QString());
        };
        const QString address = run(QStringLiteral("location.href"));
        QVERIFY2(address.contains(QStringLiteral("/pages/form")), qPrintable(address));
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("history.length")), QStringLiteral("1"), kSettleLimitMs);
        QCOMPARE(run(QStringLiteral("document.getElementById('name').value = '张三报名'; true")),
                 QStringLiteral("true"));
        const quint64 generation = window->generation();

        // 返回 lies over the lower half of the page.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(shown->width() / 2, shown->height() * 3 / 4));
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("window.backPressed")), QStringLiteral("1"), kSettleLimitMs);
        // A back to a blank entry starts at once; it is given time to show.
        QVERIFY(!QTest::qWaitFor([&] { return window->generation() != generation || window->isNavigating(); }, 3000));
        QCOMPARE(run(QStringLiteral("history.length")), QStringLiteral("1"));
        QCOMPARE(run(QStringLiteral("location.href")), address);
        QCOMPARE(run(QStringLiteral("document.getElementById('name').value")), QStringLiteral("\"张三报名\""));

        // The handshake's watchdog, which took a blank window for a page that never spoke, has
        // nothing to reload and nothing to close.
        QTest::qWait(activity::WindowsActivityWebViewPage::kBridgeWatchdogMs + 2000);
        QVERIFY(!window->isClosed());
        QCOMPARE(page->window(), window);
        QCOMPARE(page->view(), widgets::WebWindowView::Value::Status);
        QCOMPARE(r.pageLoads("/pages/form"), 1);
        QCOMPARE(run(QStringLiteral("document.getElementById('name').value")), QStringLiteral("\"张三报名\""));
    }

    // A campaign address that cannot be opened says so once, at once, and truly: the error view
    // with what went wrong, no toast over it, no second load and no time-out. A server's error
    // reads alike whether the service's redirect met it or the window's load did.
    void failedAddressSaysOneTrueThingOnce()
    {
        Rig r;
        QVERIFY(r.start());
        test::ToastRecorder toasts;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString refusing = QStringLiteral("https://127.0.0.1:%1/pages/campaign").arg(closed.serverPort());
        closed.close();
        const auto hop = [](const char* to) {
            return QStringLiteral("/hop?to=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(to)));
        };
        const std::pair<QString, QString> cases[] = {
            {r.backend.pages() + QStringLiteral("/pages/status/500"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {refusing, activity::WindowsActivityWebViewPage::kOpenFailedText},
            {r.backend.api(0) + QStringLiteral("/api/redirect/status/500"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.api(0) + QStringLiteral("/api/redirect/hop?to=")
                 + QString::fromLatin1(
                     QUrl::toPercentEncoding(r.backend.pages() + QStringLiteral("/pages/status/503"))),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            // A redirect the service answered with that leads nowhere usable (another program's
            // scheme, a file, a loop): the service answered, so it is no network's failure,
            // whether the client follows the service's redirect or the window does.
            {r.backend.api(0) + QStringLiteral("/api/redirect") + hop("javascript:alert(1)"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.api(0) + QStringLiteral("/api/redirect") + hop("file:///etc/passwd"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.api(0) + QStringLiteral("/api/redirect/loop"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.pages() + QStringLiteral("/pages") + hop("javascript:alert(1)"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.pages() + QStringLiteral("/pages") + hop("file:///etc/passwd"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
            {r.backend.pages() + QStringLiteral("/pages/loop"),
             activity::WindowsActivityWebViewPage::kServerFailedText},
        };
        for (const auto& [address, said] : cases) {
            activity::ActivityArgs args;
            args.bizCode = QStringLiteral("failing");
            args.url = address;
            args.trusted = true;
            r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
            const auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
            page->start();
            QTRY_VERIFY_WITH_TIMEOUT(page->view() == widgets::WebWindowView::Value::Error, 60000);
            QVERIFY2(page->errorMessage() == said, qPrintable(address + QStringLiteral(": ") + page->errorMessage()));
            QVERIFY(!page->window());
            QVERIFY2(toasts.errors().isEmpty(), qPrintable(toasts.all().join('\n')));
        }
        QCOMPARE(r.pageLoads("/pages/status/500"), 1);
    }

    // A service page that sets document.domain and frames a page of its own host on another
    // port that sets it too: the frame reaches neither the page's document nor its bridge,
    // and so never the user's token.
    void documentDomainJoinsNoOrigins()
    {
        Rig r;
        QVERIFY(r.start());
        const QString token = r.signIn();
        const QString frame = r.backend.tools() + QStringLiteral("/frame/domain");
        const auto page = r.openTrusted(QStringLiteral("domain"),
                                        QStringLiteral("/pages/domain-parent?frame=")
                                            + QString::fromLatin1(QUrl::toPercentEncoding(frame)));
        const auto report = r.waitForReport("role", "domain");
        QVERIFY(report);
        const Doc seen = (*report)["frame"];
        QVERIFY2(seen.is_object(), report->dump().c_str());
        QVERIFY2(!seen.value("reached", true) && !seen.value("bridge", true), report->dump().c_str());
        QVERIFY(report->dump().find(token.toStdString()) == std::string::npos);
    }

    // A service page that floods the bridge with calls as it loads: its document is launched
    // once and never again, and no call of it is told it is signed out (one the window cannot
    // take now hears that the bridge is busy).
    void floodingPageIsNeitherRelaunchedNorSignedOut()
    {
        Rig r;
        QVERIFY(r.start());
        r.signIn();
        const auto page = r.openTrusted(QStringLiteral("flood"), QStringLiteral("/pages/flood"));
        const auto report = r.waitForReport("role", "flood", 120000);
        QVERIFY(report);
        // The launch is over: nothing after this point relaunches the address.
        QTRY_VERIFY_WITH_TIMEOUT(page->view() == widgets::WebWindowView::Value::Status, 30000);
        QCOMPARE(r.pageLoads("/pages/flood"), 1);
        QCOMPARE((*report)["answered"].get<int>(), (*report)["sent"].get<int>());
        QVERIFY2(!(*report)["codes"].contains("401"), report->dump().c_str());
        QVERIFY2((*report)["codes"].value("0", 0) > 0, report->dump().c_str());
    }

    // A page slow to come: the window says it is loading from the moment it shows, never a
    // blank window, until the page has loaded.
    void windowSaysLoadingUntilThePageHasLoaded()
    {
        Rig r;
        QVERIFY(r.start());
        const auto page = r.openTrusted(QStringLiteral("slow"), QStringLiteral("/pages/slow"));
        QQuickWindow* window = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (window = Rig::webWindow()) != nullptr; }, 60000));
        QQuickItem* cover = test::findItem(
            window->contentItem(), [](QQuickItem* i) { return i->objectName() == QLatin1String("loadingCover"); });
        QVERIFY(cover);
        QVERIFY(cover->isVisible());
        QVERIFY(!window->property("pageShown").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(window->property("pageShown").toBool(), 30000);
        QVERIFY(!cover->isVisible());
    }

    // A page's "message" listener that throws: the page's own error report gets the error, as
    // from any event listener, and the listeners after it still hear the message.
    void throwingMessageListenerIsReportedToThePage()
    {
        Rig r;
        QVERIFY(r.start());
        const auto page = r.openTrusted(QStringLiteral("campaign"), QStringLiteral("/pages/campaign"));
        QVERIFY(QTest::qWaitFor([&] { return r.report().has_value(); }, 60000));
        const auto window = page->window();
        QVERIFY(window);
        const auto run = [&](const QString& script) {
            return test::await(window->evaluateScript(script)).value_or(QString());
        };
        // The listeners are the document's own script, as a page's are.
        QCOMPARE(run(QStringLiteral(R"JS(
            var own = document.createElement('script');
            own.textContent = "window.__reported = [];"
                + "window.addEventListener('error', function (e) { window.__reported.push(String(e.message)); });"
                + "window.chrome.webview.addEventListener('message', function () { throw new Error('listener broke'); });"
                + "window.chrome.webview.addEventListener('message', function (e) { window.__heard = e.data; });";
            document.head.appendChild(own);
            Array.isArray(window.__reported))JS")),
                 QStringLiteral("true"));
        // The window's side of the transport says something to the page.
        QObject* port = nullptr;
        for (QObject* child : window->children())
            if (child->metaObject()->indexOfSignal("message(QString)") >= 0) port = child;
        QVERIFY(port);
        QVERIFY(QMetaObject::invokeMethod(port, "message", Q_ARG(QString, QStringLiteral("hello"))));
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("window.__heard")), QStringLiteral("\"hello\""), kSettleLimitMs);
        QString reported;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         reported = run(QStringLiteral("window.__reported.join()"));
                         return reported.contains("listener broke");
                     },
                     kSettleLimitMs),
                 qPrintable(reported));
    }

    void customerServiceWindowClosedPopsThePage()
    {
        Rig r;
        QVERIFY(r.start());
        const QString url = r.backend.pages() + QStringLiteral("/pages/customer-service?lang=zh");
        r.router->pushPage(QStringLiteral("CustomerServiceWebViewPage"), {{QStringLiteral("url"), url}});
        auto page = std::make_unique<customer_service::WindowsCustomerServiceWebViewPage>(r.c.get(), url);
        page->open();
        QTRY_VERIFY_WITH_TIMEOUT(page->view() == tavrel::widgets::WebWindowView::Value::Status && !page->pageLoading(),
                                 60000);
        page->window()->close(); // as the window's own close button does
        QTRY_COMPARE_WITH_TIMEOUT(r.router->stack().size(), std::size_t(1), kSettleLimitMs);
    }
};

int main(int argc, char** argv)
{
    // Chromium as root runs only without its sandbox; the machine has no network and no GPU.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    // What the program sets up for the web engine before its application object exists; the
    // engine itself is loaded with the first page, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    // A start of the web engine that never returns fails here, well within the run's limit.
    const test::StallWatchdog watchdog(std::chrono::seconds(150));
    TstCampaignWindowXvfb test;
    return test::execReportingExceptions(&test, argc, argv);
}

#include "tst_campaign_window_xvfb.moc"
