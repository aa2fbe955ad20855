#include <functional>
#include <QQuickItem>
#include <QPointer>
#include <QTest>

#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigator.h"
#include "app/core/router/router_a.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/splash/data/splash_services.h"
#include "app/feature/splash/notifier/splash_sequence.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/contrast.h"

using namespace tavrel;

namespace {

/// A gate the test opens and closes.
class SwitchGate final : public splash::SplashGate {
public:
    QCoro::Task<> ensure() override
    {
        emit stateChanged();
        co_return;
    }
    splash::GateState state() const override { return m_state; }
    QCoro::Task<> retry() override
    {
        ++retries;
        co_return;
    }
    void set(splash::GateState s)
    {
        m_state = s;
        emit stateChanged();
    }
    int retries = 0;

private:
    splash::GateState m_state = splash::GateState::ok;
};

struct CountingFrame final : splash::FirstFrame {
    int releases = 0;
    void release() override { ++releases; }
};

} // namespace

class TestPages : public QObject {
    Q_OBJECT
    std::shared_ptr<SwitchGate> m_gate;
    std::shared_ptr<CountingFrame> m_frame;

    std::unique_ptr<di::Container> container(AppThemeMode mode, AppLocale locale, std::vector<di::Override> extra = {})
    {
        m_gate = std::make_shared<SwitchGate>();
        m_frame = std::make_shared<CountingFrame>();
        auto gate = m_gate;
        auto frame = m_frame;
        std::vector<di::Override> overrides{
            themePreferencesProvider.overrideWith(
                [mode](di::Ref& ref) { return std::make_shared<ThemePreferences>(mode, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [locale](di::Ref&) { return std::make_shared<LocalePreferences>(locale); }),
            loginStateProvider.overrideWithValue(false),
            splash::splashGateProvider.overrideWithValue(gate),
            splash::firstFrameProvider.overrideWithValue(frame),
        };
        for (auto& o : extra) overrides.push_back(std::move(o));
        return std::make_unique<di::Container>(std::move(overrides));
    }

    /// Loads every route's page of `routes` (and the error page) and fails on any warning.
    void loadEveryPage(const std::vector<RouteDef>& routes, AppThemeMode mode)
    {
        auto c = container(mode, AppLocale::en);
        test::QmlFixture qml(*c);
        Router router({"/", routes, {}, 5, true});
        QStringList locations;
        for (const auto& r : routes) locations << r.path;
        locations << "/no-such-page";
        for (const auto& location : locations) {
            test::WarningCapture warnings;
            router.go(location);
            const QVariantMap page = router.pages().constLast().toMap();
            QQuickItem* item = qml.load(page["url"].toString(), page["properties"].toMap());
            QVERIFY2(item, qPrintable(location));
            QTest::qWait(30);
            QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
            if (location == "/no-such-page" || location == "/vip")
                qml.screenshot(QStringLiteral("page%1-%2").arg(location).replace('/', '_').arg(int(mode)));
            qml.clear();
            QVERIFY2(warnings.messages.isEmpty(), qPrintable(location + ": " + warnings.messages.join('\n')));
        }
    }

private slots:
    void everyFaceBPage_data()
    {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::newRow("light") << AppThemeMode::light;
        QTest::newRow("dark") << AppThemeMode::dark;
    }
    void everyFaceBPage()
    {
        QFETCH(AppThemeMode, mode);
        loadEveryPage(appRoutes(), mode);
    }

    void everyFaceAPage() { loadEveryPage(routesA(), AppThemeMode::light); }

    // With "深色" the account pages (the sign-in look), the feedback pages and the pages only a
    // path opens (logout, support, trial) are dark too, and
    // every text on them reads against what lies under it (contrast 3:1 at least, the bind
    // sheet and the settings chips included).
    void accountPagesReadableInDark_data()
    {
        QTest::addColumn<QString>("location");
        for (const char* location :
             {"/auth", "/auth/code", "/register", "/forgot-password", "/settings", "/account-security",
              "/change-password", "/bind-account", "/account-delete", "/my-account", "/feedback", "/feedback-list",
              "/logout", "/support", "/trial", "/trial-success"})
            QTest::newRow(location) << QString::fromLatin1(location);
    }
    void accountPagesReadableInDark()
    {
        QFETCH(QString, location);
        auto c = container(AppThemeMode::dark, AppLocale::zh);
        test::QmlFixture qml(*c);
        // The application's root paints the theme's page background under every page.
        const QColor background(0xFF0F172A);
        qml.window().setColor(background);
        Router router({"/", appRoutes(), {}, 5, true});
        router.go(location);
        const QVariantMap page = router.pages().constLast().toMap();
        QQuickItem* item = qml.load(page["url"].toString(), page["properties"].toMap());
        QVERIFY(item);
        if (location == "/account-security")
            QMetaObject::invokeMethod(item, "showBindAccountSheet", Q_ARG(QVariant, QVariant(QStringLiteral("phone"))));
        QTest::qWait(400);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        qml.screenshot(QStringLiteral("dark") + QString(location).replace('/', '_'));
        const QStringList unreadable = test::unreadableTexts(qml.window().contentItem(), background, 3.0);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join('\n')));
        // The page is dark, not a light page on a dark window.
        QVERIFY(test::relativeLuminance(test::colourUnder(
                    test::findItems(item, [](QQuickItem* i) { return i->inherits("QQuickText") && i->isVisible(); })
                        .value(0, item),
                    background))
                < 0.2);
        qml.clear();
    }

    void noNetworkOverlayShowsWhileBlocked()
    {
        auto c = container(AppThemeMode::light, AppLocale::zh);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        m_gate->set(splash::GateState::blocked);
        QQuickItem* page = qml.load("qrc:/Tavrel/App/SplashPage.qml");
        QVERIFY(page);
        // The overlay is built while blocked and dropped after; it lies on the window's overlay
        // layer, outside the page.
        QPointer<QQuickItem> title = test::findText(qml.window().contentItem(), QStringLiteral("需要网络权限"));
        QVERIFY(title);
        QVERIFY(title->isVisible());
        qml.screenshot(QStringLiteral("splash-blocked"));
        QTRY_COMPARE(m_frame->releases, 1); // out although blocked, so the overlay is seen
        // "重试" checks again once per gesture: the check here ends at once, and the second
        // click of the double click still starts none; a click of the next gesture starts one.
        QObject* controller = nullptr;
        for (QObject* child : page->children())
            if (QString::fromLatin1(child->metaObject()->className()).startsWith("tavrel::splash::SplashController"))
                controller = child;
        QVERIFY(controller);
        {
            const widgets::DeliveringGesture doubleClick(8801);
            QMetaObject::invokeMethod(controller, "retry");
            QCOMPARE(m_gate->retries, 1);
            QMetaObject::invokeMethod(controller, "retry");
            QCOMPARE(m_gate->retries, 1);
        }
        {
            const widgets::DeliveringGesture next(8802);
            QMetaObject::invokeMethod(controller, "retry");
            QCOMPARE(m_gate->retries, 2);
        }
        m_gate->set(splash::GateState::ok);
        QTRY_VERIFY(!title);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The splash page's sequence waits on the container's clock: the splash goes the minimum
    // show time after the check passed, on that clock.
    void splashLeavesOnTheContainersClock()
    {
        FakeClock clock;
        auto c = container(AppThemeMode::light, AppLocale::zh, {clockProvider.overrideWithValue(&clock)});
        test::QmlFixture qml(*c);
        QQuickItem* page = qml.load("qrc:/Tavrel/App/SplashPage.qml");
        QVERIFY(page);
        QTRY_COMPARE(m_frame->releases, 1); // the check passed
        clock.advance(splash::kMinimumShowTime - Millis(1));
        QVERIFY(c->read(splashStateProvider));
        clock.advance(Millis(1));
        QVERIFY(!c->read(splashStateProvider));
        qml.clear();
    }

    // The splash tile and the drawer header draw the same brand mark.
    void splashAndDrawerShowTheOneLogo()
    {
        auto c = container(AppThemeMode::light, AppLocale::zh);
        const auto logoSources = [&](const QString& page, bool openDrawer) {
            QStringList sources;
            test::QmlFixture qml(*c);
            QQuickItem* root = qml.load(page);
            if (!root) return sources;
            if (openDrawer) {
                QMetaObject::invokeMethod(root->findChild<QObject*>(QStringLiteral("app-drawer")), "open");
                QTest::qWait(400);
            }
            QQuickItem* content = qml.window().contentItem();
            const auto logos = test::findItems(content, [content](QQuickItem* item) {
                return item->objectName() == QStringLiteral("app-logo") && test::visibleWithin(item, content);
            });
            for (QQuickItem* logo : logos) sources << logo->property("source").toUrl().toString();
            return sources;
        };
        const QStringList splash = logoSources(QStringLiteral("qrc:/Tavrel/App/SplashPage.qml"), false);
        const QStringList drawer = logoSources(QStringLiteral("qrc:/Tavrel/App/FaceBMainScreen.qml"), true);
        QCOMPARE(splash.size(), 1);
        QCOMPARE(drawer.size(), 1);
        QVERIFY(!splash.first().isEmpty());
        QCOMPARE(drawer.first(), splash.first());
    }

    void faceBRootRunsFromSplashToSignIn()
    {
        auto c = container(AppThemeMode::system, AppLocale::zh);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load("qrc:/Tavrel/App/App.qml");
        QVERIFY(root);
        auto router = c->read(appRouterProvider);
        QCOMPARE(router->location(), QStringLiteral("/splash"));
        // Pages navigate through Navigator, which drives this face's router.
        auto* navigator = qml.engine().singletonInstance<Navigator*>(qmlTypeId("Tavrel.App", 1, 0, "Navigator"));
        QVERIFY(navigator);
        QCOMPARE(navigator->router(), router.get());
        QVERIFY(test::findText(root, QStringLiteral("极速网络 畅享无限")));
        QTest::qWait(1200);
        qml.screenshot(QStringLiteral("splash"));
        // About 1.5 s after the network check the splash gives way to the sign-in page.
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), QStringLiteral("/auth"), 4000);
        QCOMPARE(m_frame->releases, 1);
        QTRY_VERIFY(test::findText(root, QStringLiteral("欢迎回来")));
        Toast::loading(QStringLiteral("正在处理中..."));
        Toast::error(QStringLiteral("登录已过期，请重新登录"));
        QTest::qWait(700);
        qml.screenshot(QStringLiteral("auth-with-toasts"));
        Toast::hide();
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        qml.clear();
    }

    // The view shows the router's stack page for page after the router re-checks it on a
    // sign-in change, and after a redirected push goes back to a page already shown.
    void routerViewMirrorsARecheckedStack()
    {
        auto c = container(AppThemeMode::light, AppLocale::zh);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        bool signedIn = true;
        std::vector<RouteDef> routes;
        for (const char* path : {"/", "/a", "/legal", "/auth"})
            routes.push_back({path, path, "NotBuiltPage", TransitionType::slideFromRight, false, {}});
        Router router({"/", routes,
                       [&signedIn](const RouteLocation& l) -> std::optional<QString> {
                           if (!signedIn && l.path != "/auth" && l.path != "/legal") return QStringLiteral("/auth");
                           if (signedIn && l.path == "/auth") return QStringLiteral("/");
                           return std::nullopt;
                       },
                       5, true});
        // Pages under the top one may be made only when revealed: read them loaded.
        QQmlComponent component(&qml.engine());
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Tavrel.App\n"
                          "RouterView { function locationAt(i) { return get(i, StackView.ForceLoad).location } }",
                          QUrl(QStringLiteral("qrc:/Tavrel/App/TestRouterView.qml")));
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{"router", QVariant::fromValue(&router)}})));
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setParentItem(qml.window().contentItem());
        view->setSize(QSizeF(qml.window().width(), qml.window().height()));
        const auto shown = [&view] {
            QStringList out;
            for (int i = 0; i < view->property("depth").toInt(); ++i) {
                QVariant location;
                QMetaObject::invokeMethod(view.get(), "locationAt", Q_RETURN_ARG(QVariant, location),
                                          Q_ARG(QVariant, i));
                out << location.toString();
            }
            return out;
        };
        const auto settle = [&view] { return QTest::qWaitFor([&view] { return !view->property("busy").toBool(); }); };
        router.push("/a");
        router.push("/legal");
        QTRY_COMPARE(shown(), (QStringList{"/", "/a", "/legal"}));
        QVERIFY(settle());

        signedIn = false; // whole stack replaced under the legal page
        router.refresh();
        QTRY_COMPARE(shown(), (QStringList{"/auth", "/legal"}));
        QVERIFY(settle());
        signedIn = true;
        router.refresh();
        QTRY_COMPARE(shown(), (QStringList{"/", "/legal"}));
        QVERIFY(settle());

        router.push("/a");
        router.push("/auth"); // sent to "/", which is already shown: back to it
        QTRY_COMPARE(shown(), (QStringList{"/"}));
        QVERIFY(settle());

        router.go("/legal"); // only the page above the legal one changes
        router.push("/a");
        QVERIFY(settle());
        signedIn = false;
        router.refresh();
        QTRY_COMPARE(shown(), (QStringList{"/legal", "/auth"}));
        QVERIFY(settle());
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        qml.clear();
    }

    void faceARootStarts()
    {
        auto c = container(AppThemeMode::light, AppLocale::zh);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load("qrc:/Tavrel/App/AppA.qml");
        QVERIFY(root);
        auto router = c->read(routerAProvider);
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), QStringLiteral("/"), 4000);

        // The language follows the locale preference live.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        c->notifier(localePreferencesProvider)->setState(AppLocale::en);
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(qml.engine().uiLanguage(), QStringLiteral("en"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        qml.clear();
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
