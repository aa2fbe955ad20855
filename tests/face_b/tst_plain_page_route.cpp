// A plain page route (a page pushed by its file name, as the drawer opens the region list):
// it goes on top, leaves the location alone, and its pop result reaches the pusher, also
// through the QML navigator.
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

#include "app/core/router/navigator.h"
#include "app/core/router/router.h"
#include "app/feature/node/notifier/server_list_controller.h"

using namespace tavrel;

namespace {

RouterConfig config()
{
    RouterConfig c;
    c.initialLocation = QStringLiteral("/");
    c.routes = {RouteDef{QStringLiteral("/"),
                         QStringLiteral("Main"),
                         QStringLiteral("FaceBMainScreen"),
                         TransitionType::fadeIn,
                         false,
                         {}},
                RouteDef{QStringLiteral("/vip"),
                         QStringLiteral("Vip"),
                         QStringLiteral("VipPage"),
                         TransitionType::slideFromRight,
                         false,
                         {}}};
    return c;
}

} // namespace

class TestPlainPageRoute : public QObject {
    Q_OBJECT
private slots:
    void aPlainPageGoesOnTopAndHandsBackItsResult()
    {
        Router router(config());
        QSignalSpy pushed(&router, &Router::pushed);
        QList<QVariant> results;
        router.pushPage(QStringLiteral("ServerListPage"), {{"x", 1}}, [&](QVariant r) { results << r; });

        QCOMPARE(router.stack().size(), size_t(2));
        QCOMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(router.canPop());
        QCOMPARE(pushed.count(), 1);
        const QVariantMap page = pushed.first().first().toMap();
        QCOMPARE(page["name"].toString(), QStringLiteral("ServerListPage"));
        QCOMPARE(page["url"].toString(), QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
        QCOMPARE(page["properties"].toMap()["x"].toInt(), 1);

        router.pop(QVariant::fromValue(node::ServerSelectResult{}));
        QCOMPARE(router.stack().size(), size_t(1));
        QCOMPARE(router.location(), QStringLiteral("/"));
        QCOMPARE(results.size(), 1);
        QVERIFY(results.first().canConvert<node::ServerSelectResult>());
    }

    // A page that goes another way (the stack replaced) hands back an empty result, once.
    void aReplacedStackEndsThePlainPageWithNothing()
    {
        Router router(config());
        QList<QVariant> results;
        router.push(QStringLiteral("/vip"));
        router.pushPage(QStringLiteral("ServerListPage"), {}, [&](QVariant r) { results << r; });
        QCOMPARE(router.location(), QStringLiteral("/vip"));
        router.go(QStringLiteral("/"));
        QCOMPARE(results.size(), 1);
        QVERIFY(!results.first().isValid());
        QCOMPARE(router.stack().size(), size_t(1));
    }

    // The QML navigator's form: the callback is a script function.
    void theNavigatorCallsAScriptCallback()
    {
        Router router(config());
        QJSEngine engine;
        Navigator navigator;
        QJSEngine::setObjectOwnership(&navigator, QJSEngine::CppOwnership);
        navigator.setRouter(&router);
        engine.globalObject().setProperty(QStringLiteral("Navigator"), engine.newQObject(&navigator));
        const QJSValue run =
            engine.evaluate(QStringLiteral("var got = 'none'; Navigator.pushPage('ServerListPage', {}, function (r) { "
                                           "got = r.answer; }); Navigator.location"));
        QVERIFY2(!run.isError(), qPrintable(run.toString()));
        QCOMPARE(run.toString(), QStringLiteral("/"));
        QCOMPARE(router.stack().size(), size_t(2));
        router.pop(QVariantMap{{"answer", 42}});
        QCOMPARE(engine.globalObject().property(QStringLiteral("got")).toInt(), 42);
    }
};

QTEST_MAIN(TestPlainPageRoute)
#include "tst_plain_page_route.moc"
