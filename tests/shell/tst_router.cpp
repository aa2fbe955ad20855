#include <QQuickItem>
#include <QSignalSpy>
#include <algorithm>
#include <QTest>

#include "app/core/session/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigator.h"
#include "app/core/router/router_a.h"
#include "base/time/clock.h"

using namespace tavrel;

namespace {

/// Sign-in state the tests flip.
class FakeLogin final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
    void set(bool v) { setState(v); }
};
const di::NotifierProvider<FakeLogin> fakeLoginProvider("fakeLoginProvider",
                                                        [](di::Ref&) { return std::make_shared<FakeLogin>(false); });

/// A container whose sign-in state follows fakeLoginProvider.
std::unique_ptr<di::Container> makeContainer()
{
    return std::make_unique<di::Container>(std::vector<di::Override>{
        loginStateProvider.overrideWith([](di::Ref& ref) { return ref.watch(fakeLoginProvider); })});
}

/// Face B's redirect over flags a test sets by name: "splash", "in" or "out".
struct Flags {
    bool splash = false;
    bool loggedIn = false;
    void set(const QString& state)
    {
        splash = state == "splash";
        loggedIn = state == "in";
    }
};

/// What the routers of these cases time their click bursts with.
FakeClock g_clock;

RouterConfig faceBOver(const Flags& flags)
{
    return {"/",
            appRoutes(),
            [&flags](const RouteLocation& l) { return appRedirect(flags.splash, flags.loggedIn, l.path); },
            5,
            true,
            &g_clock};
}

QStringList locations(const Router& router)
{
    QStringList out;
    for (const auto& entry : router.stack()) out << entry.resolution.location;
    return out;
}

/// A router showing `stack` (bottom first), built while the flags allow it.
void build(Router& router, const QStringList& stack)
{
    router.go(stack.first());
    for (const auto& location : stack.sliced(1)) router.push(location);
}

QStringList paths(const std::vector<RouteDef>& routes)
{
    QStringList out;
    for (const auto& r : routes) out << r.path;
    return out;
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void faceBTableInMatchingOrder()
    {
        const auto routes = appRoutes();
        QCOMPARE(paths(routes),
                 (QStringList{"/splash",
                              "/auth",
                              "/register",
                              "/forgot-password",
                              "/auth/code",
                              "/",
                              "/vip",
                              "/trial",
                              "/trial-success",
                              "/support",
                              "/feedback",
                              "/feedback-list",
                              "/announcement",
                              "/terms",
                              "/privacy",
                              "/account-security",
                              "/bind-account",
                              "/account-delete",
                              "/logout",
                              "/disclaimer",
                              "/activity",
                              "/smart-notifications",
                              "/ai-optimization",
                              "/analytics",
                              "/speed-test",
                              "/security",
                              "/server-list",
                              "/order-list",
                              "/toast-test",
                              "/my-account",
                              "/settings",
                              "/change-password"}));
        QStringList transitions;
        for (const auto& r : routes) transitions << transitionName(r.transition);
        QCOMPARE(transitions,
                 (QStringList{"standard",       "standard",       "slideFromRight",  "slideFromRight", "slideFromRight",
                              "fadeIn",         "slideFromRight", "slideFromBottom", "scaleIn",        "fadeIn",
                              "fadeIn",         "slideFromRight", "scaleIn",         "fadeIn",         "fadeIn",
                              "slideFromRight", "slideFromRight", "fadeIn",          "fadeIn",         "fadeIn",
                              "slideFromRight", "slideFromRight", "slideFromRight",  "slideFromRight", "slideFromRight",
                              "slideFromRight", "slideFromRight", "slideFromRight",  "slideFromRight", "slideFromRight",
                              "slideFromRight", "slideFromRight"}));
        QCOMPARE(routes[5].name, QStringLiteral("Main"));
        QCOMPARE(routes[5].page, QStringLiteral("FaceBMainScreen"));
        QCOMPARE(routes[20].name, QStringLiteral("ActivityWebView"));
    }

    void faceATable()
    {
        const auto routes = routesA();
        QCOMPARE(paths(routes), (QStringList{"/splash", "/", "/speed-test", "/terms", "/privacy", "/disclaimer"}));
        QVERIFY(routes[0].fullscreenDialog);
        for (const auto& r : routes) QVERIFY(!r.transition);
    }

    void pageClasses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("legal");
        QTest::newRow("auth") << "/auth" << true << false;
        QTest::newRow("register") << "/register" << true << false;
        QTest::newRow("forgot") << "/forgot-password" << true << false;
        QTest::newRow("code") << "/auth/code" << true << false;
        QTest::newRow("terms") << "/terms" << false << true;
        QTest::newRow("privacy") << "/privacy" << false << true;
        QTest::newRow("disclaimer") << "/disclaimer" << false << true;
        QTest::newRow("auth prefix is not auth") << "/auth/other" << false << false;
        QTest::newRow("main") << "/" << false << false;
        QTest::newRow("vip") << "/vip" << false << false;
    }
    void pageClasses()
    {
        QFETCH(QString, path);
        QFETCH(bool, auth);
        QFETCH(bool, legal);
        QCOMPARE(AppRoutes::isAuthPage(path), auth);
        QCOMPARE(AppRoutes::isLegalPage(path), legal);
        QCOMPARE(AppRoutes::isPublicPage(path), auth || legal);
    }

    void faceBRedirect_data()
    {
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target"); // empty: no redirect
        QTest::newRow("splash shows: vip") << true << true << "/vip"
                                           << "/splash";
        QTest::newRow("splash shows: terms") << true << false << "/terms"
                                             << "/splash";
        QTest::newRow("splash shows: unknown") << true << false << "/nowhere"
                                               << "/splash";
        QTest::newRow("splash shows: splash") << true << false << "/splash"
                                              << "";
        QTest::newRow("after splash, in") << false << true << "/splash"
                                          << "/";
        QTest::newRow("after splash, out") << false << false << "/splash"
                                           << "/auth";
        for (const char* p :
             {"/terms", "/privacy", "/disclaimer", "/register", "/auth/code", "/auth", "/forgot-password"})
            QTest::addRow("out: %s opens", p) << false << false << p << "";
        for (const char* p : {"/vip", "/settings", "/", "/nowhere"})
            QTest::addRow("out: %s to auth", p) << false << false << p << "/auth";
        for (const char* p : {"/auth", "/register", "/forgot-password", "/auth/code"})
            QTest::addRow("in: %s to main", p) << false << true << p << "/";
        for (const char* p : {"/privacy", "/terms", "/vip", "/", "/settings"})
            QTest::addRow("in: %s opens", p) << false << true << p << "";
    }
    void faceBRedirect()
    {
        QFETCH(bool, splash);
        QFETCH(bool, loggedIn);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QCOMPARE(appRedirect(splash, loggedIn, path).value_or(QString()), target);
    }

    void faceARedirect_data()
    {
        QTest::addColumn<bool>("splash");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::newRow("splash shows: terms") << true << "/terms"
                                             << "/splash";
        QTest::newRow("splash shows: splash") << true << "/splash"
                                              << "";
        QTest::newRow("after: splash") << false << "/splash"
                                       << "/";
        for (const char* p : {"/speed-test", "/terms", "/privacy", "/disclaimer", "/", "/vip"})
            QTest::addRow("after: %s opens", p) << false << p << "";
    }
    void faceARedirect()
    {
        QFETCH(bool, splash);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QCOMPARE(redirectA(splash, path).value_or(QString()), target);
    }

    void queryAndTrailingSlashAreNotPartOfThePath()
    {
        QCOMPARE(RouteLocation::parse("/auth?from=bridge#x").path, QStringLiteral("/auth"));
        QCOMPARE(RouteLocation::parse("/vip/").path, QStringLiteral("/vip"));
        QCOMPARE(RouteLocation::parse("/").path, QStringLiteral("/"));
        QCOMPARE(appRedirect(false, true, RouteLocation::parse("/auth?x=1").path), std::optional<QString>("/"));
    }

    void vipGroupFromQuery_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("group");
        QTest::newRow("none") << "/vip" << QVariant();
        QTest::newRow("200") << "/vip?group=200" << QVariant(200);
        QTest::newRow("letters") << "/vip?group=abc" << QVariant();
        QTest::newRow("empty") << "/vip?group=" << QVariant();
    }
    void vipGroupFromQuery()
    {
        QFETCH(QString, location);
        QFETCH(QVariant, group);
        Router router({"/", appRoutes(), {}, 5, true});
        const auto r = router.resolve(location);
        QVERIFY(r.route);
        QCOMPARE(r.route->name, QStringLiteral("Vip"));
        QCOMPARE(r.arguments.value("group"), group);
        QCOMPARE(AppRoutes::vipLocation(200), QStringLiteral("/vip?group=200"));
        QCOMPARE(AppRoutes::vipLocation(std::nullopt), QStringLiteral("/vip"));
    }

    void activityArgumentsFromExtraOrQuery()
    {
        Router router({"/", appRoutes(), {}, 5, true});
        const auto fromQuery = router.resolve("/activity?url=https%3A%2F%2Fp.example%2Fa&title=x");
        QCOMPARE(fromQuery.arguments.value("args").toMap().value("url").toString(),
                 QStringLiteral("https://p.example/a"));
        QCOMPARE(fromQuery.arguments.value("args").toMap().value("title").toString(), QStringLiteral("x"));
        const QVariantMap extra{{"url", "https://p.example/b"}};
        QCOMPARE(router.resolve("/activity", extra).arguments.value("args").toMap(), extra);
    }

    void unknownPathShowsTheErrorPage()
    {
        Router router({"/", appRoutes(), {}, 5, true});
        const auto r = router.resolve("/nowhere");
        QVERIFY(!r.route);
        QCOMPARE(r.error, QStringLiteral("no routes for location: /nowhere"));
        router.go("/nowhere");
        const auto page = router.pages().constLast().toMap();
        QVERIFY(page["url"].toString().endsWith("/RouteErrorPage.qml"));
        QCOMPARE(page["properties"].toMap()["description"].toString(), r.error);

        // Face A's error page carries no description.
        Router a({"/", routesA(), {}, 5, false});
        a.go("/vip");
        QCOMPARE(a.pages().constLast().toMap()["properties"].toMap()["description"].toString(), QString());
    }

    void atMostFiveRedirects()
    {
        // Each location sends one step further: /r0 -> /r1 -> ...
        auto chain = [](int stopAt) {
            return [stopAt](const RouteLocation& l) -> std::optional<QString> {
                const int n = l.path.mid(2).toInt();
                if (!l.path.startsWith("/r") || n >= stopAt) return std::nullopt;
                return QStringLiteral("/r%1").arg(n + 1);
            };
        };
        std::vector<RouteDef> routes;
        for (int i = 0; i <= 6; ++i) routes.push_back({QStringLiteral("/r%1").arg(i), "R", "RPage", {}, false, {}});

        Router five({"/r5", routes, chain(5), 5, true});
        const auto ok = five.resolve("/r0");
        QVERIFY(ok.route);
        QCOMPARE(ok.location, QStringLiteral("/r5"));

        Router six({"/r6", routes, chain(6), 5, true});
        const auto tooMany = six.resolve("/r0");
        QVERIFY(!tooMany.route);
        QVERIFY(tooMany.error.startsWith("too many redirects /r0 => /r1"));

        // A redirect loop ends the same way instead of hanging.
        Router loop({"/", routes,
                     [](const RouteLocation& l) -> std::optional<QString> { return l.path == "/r1" ? "/r2" : "/r1"; },
                     5, true});
        QVERIFY(loop.resolve("/r1").error.startsWith("too many redirects"));
    }

    void stackOperationsAndResults()
    {
        Router router({"/", appRoutes(), {}, 5, true});
        QSignalSpy pushed(&router, &Router::pushed);
        QSignalSpy popped(&router, &Router::popped);
        QSignalSpy reset(&router, &Router::reset);
        QVERIFY(!router.canPop());

        QVariant result = "unset";
        router.push("/vip?group=100", {}, [&result](QVariant r) { result = r; });
        QCOMPARE(router.location(), QStringLiteral("/vip?group=100"));
        QVERIFY(router.canPop());
        const auto page = pushed.takeFirst().at(0).toMap();
        QCOMPARE(page["transition"].toString(), QStringLiteral("slideFromRight"));
        QCOMPARE(page["forwardMs"].toInt(), 300);
        QCOMPARE(page["reverseMs"].toInt(), 250);
        QCOMPARE(page["name"].toString(), QStringLiteral("Vip"));

        router.pop(42);
        QCOMPARE(result, QVariant(42));
        QCOMPARE(popped.size(), 1);
        QCOMPARE(router.location(), QStringLiteral("/"));
        router.pop(); // the last page stays
        QCOMPARE(router.stack().size(), size_t(1));

        router.push("/settings", {}, [&result](QVariant r) { result = r; });
        router.replace("/terms");
        QVERIFY(!result.isValid()); // replaced: the pusher gets nothing
        QCOMPARE(router.location(), QStringLiteral("/terms"));
        router.go("/support");
        QCOMPARE(router.stack().size(), size_t(1));
        QCOMPARE(reset.size(), 1);
    }

    // A double click on a drawer row pushes once; the same push after the burst, or after its
    // page was popped, is a new navigation, and a different page is never held back.
    void aClickBurstPushesOnce()
    {
        FakeClock clock;
        RouterConfig config{"/", appRoutes(), {}, 5, true, &clock};
        Router router(std::move(config));
        QSignalSpy pushed(&router, &Router::pushed);
        int ignoredResults = 0;
        const auto count = [&ignoredResults](QVariant r) { ignoredResults += r.isValid() ? 0 : 1; };

        router.pushPage("ServerListPage", {}, count);
        clock.advance(Millis(300));
        router.pushPage("ServerListPage", {}, count);
        router.push("/announcement");
        clock.advance(Millis(200));
        router.push("/announcement");
        QCOMPARE(router.stack().size(), size_t(3));
        QCOMPARE(pushed.size(), 2);
        QCOMPARE(ignoredResults, 1); // the repeat's pusher hears at once that nothing opened

        router.pop();
        router.push("/announcement"); // popped: a new click
        QCOMPARE(router.stack().size(), size_t(3));
        clock.advance(Millis(Router::kBurstMs));
        router.push("/announcement"); // long after: pushed again on purpose
        QCOMPARE(router.stack().size(), size_t(4));
    }

    // On a busy machine the view may take longer than the burst to build the page; the second
    // click of the double click waited behind it and is still part of the burst.
    void aBurstCountsFromThePageOnScreen()
    {
        FakeClock clock;
        RouterConfig config{"/", appRoutes(), {}, 5, true, &clock};
        Router router(std::move(config));
        connect(&router, &Router::pushed, this, [&clock] { clock.advance(Millis(Router::kBurstMs + 500)); });
        router.pushPage("ServerListPage", {}, [](QVariant) {});
        clock.advance(Millis(100));
        router.pushPage("ServerListPage", {}, [](QVariant) {});
        router.push("/announcement");
        clock.advance(Millis(100));
        router.push("/announcement");
        QCOMPARE(locations(router).size(), 3);
    }

    // The page's entry can outlast the burst too (a long first frame while the clicked row is
    // still under the pointer): the burst counts again from the entry's end, and only for the
    // page that push brought in.
    void aBurstCountsFromTheEndOfThePagesEntry()
    {
        FakeClock clock;
        RouterConfig config{"/", appRoutes(), {}, 5, true, &clock};
        Router router(std::move(config));
        QQuickItem view;
        router.setView(&view);
        router.pushPage("ServerListPage", {}, [](QVariant) {});
        clock.advance(Millis(3 * Router::kBurstMs)); // the entry's frames
        router.pushPage("ServerListPage", {}, [](QVariant) {}); // still coming in
        QCOMPARE(locations(router).size(), 2);
        router.pageOnScreen();
        clock.advance(Millis(Router::kBurstMs - 100));
        router.pushPage("ServerListPage", {}, [](QVariant) {});
        QCOMPARE(locations(router).size(), 2);
        clock.advance(Millis(200));
        router.pushPage("ServerListPage", {}, [](QVariant) {}); // in and past the burst: on purpose
        QCOMPARE(locations(router).size(), 3);
        router.pop();

        // After a pop the entry's end of the page below renews nothing: the same push is new.
        router.pop();
        router.pageOnScreen();
        router.pushPage("ServerListPage", {}, [](QVariant) {});
        QCOMPARE(locations(router).size(), 2);
    }

    void pagesWithoutAFileUseThePlaceholder()
    {
        std::vector<RouteDef> routes{{"/", "Home", "RouteErrorPage", {}, false, {}},
                                     {"/later", "Later", "NoSuchPage", TransitionType::fadeIn, false, {}}};
        Router router({"/", routes, {}, 5, true});
        QVERIFY(router.pages().constLast().toMap()["url"].toString().endsWith("/RouteErrorPage.qml"));
        router.push("/later?x=1");
        const auto page = router.pages().constLast().toMap();
        QCOMPARE(page["url"].toString(), QStringLiteral("qrc:/Tavrel/App/PlaceholderPage.qml"));
        QCOMPARE(page["properties"].toMap(), (QVariantMap{{"routeName", "Later"}, {"location", "/later?x=1"}}));
    }

    // A page's way back: over another page it pops; alone on the stack (opened by its path) it
    // goes to the start page, and there it stays.
    void backLeavesEvenAPageOpenedByItsPath()
    {
        Router router({"/", appRoutes(), {}, 5, true});
        Navigator navigator;
        navigator.setRouter(&router);
        router.push("/analytics");
        navigator.back();
        QCOMPARE(locations(router), QStringList{"/"});
        router.go("/analytics");
        QSignalSpy reset(&router, &Router::reset);
        navigator.back();
        QCOMPARE(locations(router), QStringList{"/"});
        QCOMPARE(reset.size(), 1);
        navigator.back();
        QCOMPARE(locations(router), QStringList{"/"});
        QCOMPARE(reset.size(), 1);
    }

    void navigatorDrivesTheRouter()
    {
        Router router({"/", appRoutes(), {}, 5, true});
        Navigator navigator;
        navigator.setRouter(&router);
        navigator.pushVip(100);
        QCOMPARE(router.location(), QStringLiteral("/vip?group=100"));
        navigator.pushVip(QVariant());
        QCOMPARE(router.location(), QStringLiteral("/vip"));
        navigator.pushOrderList();
        QCOMPARE(router.location(), QStringLiteral("/order-list"));
        navigator.pushTrialSuccess();
        QCOMPARE(router.location(), QStringLiteral("/trial-success"));
        QVERIFY(navigator.canPop());
        navigator.go("/");
        QVERIFY(!navigator.canPop());
    }

    void faceBFollowsSplashAndSignIn()
    {
        auto c = makeContainer();
        auto sub = c->listen(appRouterProvider, [](const auto&) {});
        auto router = c->read(appRouterProvider);

        // Asked for the membership page while the splash shows: the splash stays.
        router->go("/vip?group=100");
        QCOMPARE(router->location(), QStringLiteral("/splash"));

        // Signed out: the splash gives way to the sign-in page, and only public pages open.
        c->notifier(splashStateProvider)->hideSplash();
        QCOMPARE(router->location(), QStringLiteral("/auth"));
        router->push("/terms");
        QCOMPARE(router->location(), QStringLiteral("/terms"));
        router->push("/settings");
        QCOMPARE(router->location(), QStringLiteral("/auth"));

        // Signing in replaces the auth page by the main screen; the same router object stays.
        c->notifier(fakeLoginProvider)->set(true);
        QCOMPARE(c->read(appRouterProvider).get(), router.get());
        QCOMPARE(router->location(), QStringLiteral("/"));
        QCOMPARE(router->stack().size(), size_t(1));
        router->push("/vip?group=200");
        router->push("/splash");
        QCOMPARE(router->location(), QStringLiteral("/"));

        // Signing out sends any private page to the sign-in page.
        router->go("/settings");
        c->notifier(fakeLoginProvider)->set(false);
        QCOMPARE(router->location(), QStringLiteral("/auth"));
    }

    // A change of the flags re-checks every page on the stack, not just the top one.
    void refreshRechecksTheWholeStack_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("keep"); // pages the view keeps; -1: nothing to tell it
        QTest::newRow("sign-out: legal page stays over the sign-in page")
            << "in" << QStringList{"/", "/settings", "/privacy"} << "out" << QStringList{"/auth", "/privacy"} << 0;
        QTest::newRow("sign-out: only private pages")
            << "in" << QStringList{"/", "/vip?group=100", "/settings"} << "out" << QStringList{"/auth"} << 0;
        QTest::newRow("sign-out: a private page over a legal one lands on the sign-in page")
            << "in" << QStringList{"/", "/terms", "/settings"} << "out" << QStringList{"/auth"} << 0;
        QTest::newRow("sign-out: a public bottom stays")
            << "in" << QStringList{"/terms", "/settings"} << "out" << QStringList{"/terms", "/auth"} << 1;
        QTest::newRow("sign-in: terms over the sign-in page")
            << "out" << QStringList{"/auth", "/terms"} << "in" << QStringList{"/", "/terms"} << 0;
        QTest::newRow("sign-in: auth pages collapse into the main screen")
            << "out" << QStringList{"/auth", "/terms", "/register", "/auth/code"} << "in" << QStringList{"/"} << 0;
        QTest::newRow("no change: nothing moves")
            << "out" << QStringList{"/auth", "/terms"} << "out" << QStringList{"/auth", "/terms"} << -1;
        QTest::newRow("splash hidden, signed out")
            << "splash" << QStringList{"/splash"} << "out" << QStringList{"/auth"} << 0;
        QTest::newRow("splash hidden, signed in")
            << "splash" << QStringList{"/splash"} << "in" << QStringList{"/"} << 0;
    }
    void refreshRechecksTheWholeStack()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, stack);
        QFETCH(QString, after);
        QFETCH(QStringList, expected);
        QFETCH(int, keep);
        Flags flags;
        flags.set(before);
        // The top page's pusher waits for its result; the router answers its pages as it goes,
        // so the answers outlive it.
        QVariantList answers;
        Router router(faceBOver(flags));
        router.go(stack.first());
        for (qsizetype i = 1; i < stack.size(); ++i)
            router.push(
                stack[i], {},
                i + 1 < stack.size() ? std::function<void(QVariant)>{} : [&answers](QVariant r) { answers << r; });
        QCOMPARE(locations(router), stack);
        QHash<QString, quint64> keys;
        for (const auto& entry : router.stack()) keys.insert(entry.resolution.location, entry.key);
        const quint64 topKey = router.stack().back().key;
        QSignalSpy restacked(&router, &Router::restacked);

        flags.set(after);
        router.refresh();
        QCOMPARE(locations(router), expected);
        for (const auto& entry : router.stack()) // a page that stays is the same page
            if (keys.contains(entry.resolution.location)) QCOMPARE(entry.key, keys.value(entry.resolution.location));
        QCOMPARE(restacked.size(), keep < 0 ? 0 : 1);
        if (keep >= 0) {
            QCOMPARE(restacked[0][0].toInt(), keep);
            QCOMPARE(restacked[0][1].toList().size(), expected.size() - keep);
        }
        const bool topGone = std::none_of(router.stack().cbegin(), router.stack().cend(),
                                          [topKey](const PageEntry& e) { return e.key == topKey; });
        QCOMPARE(answers, stack.size() > 1 && topGone ? QVariantList{QVariant()} : QVariantList{});
    }

    // A push (or replace) that the redirect sends to a page already on the stack goes back to
    // that page instead of showing it a second time.
    void redirectedNavigationLandsOnTheExistingPage_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("splash again: no second main screen") << "in" << QStringList{"/"} << "push"
                                                             << "/splash" << QStringList{"/"};
        QTest::newRow("splash again from a page above") << "in" << QStringList{"/", "/vip"} << "push"
                                                        << "/splash" << QStringList{"/"};
        QTest::newRow("auth while signed in") << "in" << QStringList{"/", "/settings"} << "push"
                                              << "/auth?x=1" << QStringList{"/"};
        QTest::newRow("private page while signed out") << "out" << QStringList{"/auth", "/terms"} << "push"
                                                       << "/settings" << QStringList{"/auth"};
        QTest::newRow("redirect target not on the stack is pushed") << "out" << QStringList{"/terms"} << "push"
                                                                    << "/settings" << QStringList{"/terms", "/auth"};
        QTest::newRow("not redirected: pushed even when shown") << "in" << QStringList{"/", "/vip"} << "push"
                                                                << "/vip" << QStringList{"/", "/vip", "/vip"};
        QTest::newRow("public page while signed out") << "out" << QStringList{"/auth", "/terms"} << "push"
                                                      << "/privacy" << QStringList{"/auth", "/terms", "/privacy"};
        QTest::newRow("replace by a redirected page below")
            << "in" << QStringList{"/", "/vip", "/settings"} << "replace"
            << "/auth" << QStringList{"/"};
        QTest::newRow("replace without a redirect") << "in" << QStringList{"/", "/vip"} << "replace"
                                                    << "/settings" << QStringList{"/", "/settings"};
    }
    void redirectedNavigationLandsOnTheExistingPage()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, stack);
        QFETCH(QString, op);
        QFETCH(QString, location);
        QFETCH(QStringList, expected);
        Flags flags;
        flags.set(state);
        QVariantList answers; // outlives the router, which answers its pages as it goes
        Router router(faceBOver(flags));
        build(router, stack);
        g_clock.advance(Millis(Router::kBurstMs)); // a navigation of its own, not a repeated click
        const quint64 bottomKey = router.stack().front().key;
        QSignalSpy pushed(&router, &Router::pushed);
        if (op == "push") router.push(location, {}, [&answers](QVariant r) { answers << r; });
        else router.replace(location);
        QCOMPARE(locations(router), expected);
        QCOMPARE(router.stack().front().key, bottomKey); // the page landed on is the one that was there
        if (op == "push") {
            const bool added = expected.size() > stack.size();
            QCOMPARE(pushed.size(), added ? 1 : 0);
            // A push that adds no page answers its caller at once, with nothing.
            QCOMPARE(answers, added ? QVariantList{} : QVariantList{QVariant()});
        }
    }

    void faceAFollowsItsSplash()
    {
        di::Container c;
        auto sub = c.listen(routerAProvider, [](const auto&) {});
        auto router = c.read(routerAProvider);
        router->go("/terms");
        QCOMPARE(router->location(), QStringLiteral("/splash"));
        c.notifier(splashStateAProvider)->hideSplash();
        QCOMPARE(router->location(), QStringLiteral("/"));
        router->push("/speed-test");
        QCOMPARE(router->location(), QStringLiteral("/speed-test"));
        router->go("/splash");
        QCOMPARE(router->location(), QStringLiteral("/"));
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
