// The start route a developer names in TAVREL_ROUTE: read from the environment, opened once over
// the page the splash leads to, and sent through the face's redirect like any navigation.
#include <QTest>

#include "app/core/session/auth_service.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_a.h"
#include "app/core/router/start_route.h"

using namespace tavrel;

namespace {

/// Sign-in state the tests set.
class FakeLogin final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
    void set(bool v) { setState(v); }
};
const di::NotifierProvider<FakeLogin> fakeLoginProvider("fakeLoginProvider",
                                                        [](di::Ref&) { return std::make_shared<FakeLogin>(false); });

QStringList locations(const Router& router)
{
    QStringList out;
    for (const auto& entry : router.stack()) out << entry.resolution.location;
    return out;
}

/// TAVREL_ROUTE set to `value` while it lives.
struct StartRoute {
    explicit StartRoute(const QByteArray& value) { qputenv(kStartRouteEnvironmentVariable, value); }
    ~StartRoute() { qunsetenv(kStartRouteEnvironmentVariable); }
};

} // namespace

class TestStartRoute : public QObject {
    Q_OBJECT
private slots:
    void onlyAPathIsARoute_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("route"); // empty: none
        QTest::newRow("path") << "/toast-test"
                              << "/toast-test";
        QTest::newRow("blanks and a query") << "  /vip?group=100\n"
                                            << "/vip?group=100";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no leading slash") << "toast-test"
                                          << "";
        QTest::newRow("address with a host") << "//example.com/x"
                                             << "";
        QTest::newRow("web address") << "https://example.com/x"
                                     << "";
    }
    void onlyAPathIsARoute()
    {
        QFETCH(QString, value);
        QFETCH(QString, route);
        QCOMPARE(startRouteFrom(value).value_or(QString()), route);
    }

    // Face A: the speed test, which no control of face A opens, goes over the main screen once
    // the splash has gone, and only once.
    void faceAOpensTheRouteOverItsMainScreen()
    {
        const StartRoute start("/speed-test");
        di::Container c;
        auto sub = c.listen(routerAProvider, [](const auto&) {});
        auto router = c.read(routerAProvider);
        QCoreApplication::processEvents();
        QCOMPARE(locations(*router), QStringList{"/splash"});

        c.notifier(splashStateAProvider)->hideSplash();
        QTRY_COMPARE(locations(*router), (QStringList{"/", "/speed-test"}));
        router->pop();
        router->go("/terms");
        QCoreApplication::processEvents();
        QCOMPARE(locations(*router), QStringList{"/terms"});
    }

    // Face B: a signed-in start opens the route over the home page; a signed-out one stays on
    // the sign-in page, as any navigation to a private page does.
    void faceBFollowsTheSignInRules_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("signed in") << true << QStringList{"/", "/toast-test"};
        QTest::newRow("signed out") << false << QStringList{"/auth"};
    }
    void faceBFollowsTheSignInRules()
    {
        QFETCH(bool, signedIn);
        QFETCH(QStringList, expected);
        const StartRoute start("/toast-test");
        di::Container c(std::vector<di::Override>{
            loginStateProvider.overrideWith([](di::Ref& ref) { return ref.watch(fakeLoginProvider); })});
        auto sub = c.listen(appRouterProvider, [](const auto&) {});
        auto router = c.read(appRouterProvider);
        c.notifier(fakeLoginProvider)->set(signedIn);

        c.notifier(splashStateProvider)->hideSplash();
        QTRY_COMPARE(locations(*router), expected);
        QCoreApplication::processEvents(); // the push had its turn
        QCOMPARE(locations(*router), expected);
    }

    void noVariableOpensNothing()
    {
        di::Container c;
        auto sub = c.listen(routerAProvider, [](const auto&) {});
        auto router = c.read(routerAProvider);
        c.notifier(splashStateAProvider)->hideSplash();
        QCoreApplication::processEvents();
        QCOMPARE(locations(*router), QStringList{"/"});
    }
};

QTEST_GUILESS_MAIN(TestStartRoute)
#include "tst_start_route.moc"
