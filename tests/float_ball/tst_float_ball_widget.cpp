// FloatBallWidget offscreen: nothing until the record arrives, then the ball at its start
// position with no QML warning; the stand-in's data: image loads, a broken one shows the
// fallback; a drag docks it, a tap opens the page, the close badge hides it for the run.
#include <QQuickItem>
#include <QTest>

#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/feature/float_ball/notifier/float_ball_notifier.h"
#include "tests/float_ball/float_ball_support.h"
#include "tests/shell/qml_fixture.h"

using namespace tavrel;
using namespace tavrel::float_ball;

namespace {

const QString kWidget = QStringLiteral("qrc:/Tavrel/App/FloatBallWidget.qml");

// The same kind of image the service stand-in sends.
const QString kDataIcon = QStringLiteral("data:image/svg+xml;base64,")
    + QString::fromLatin1(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' "
                                     "cy='32' r='30' fill='#F43F5E'/></svg>")
                              .toBase64());

} // namespace

class TestFloatBallWidget : public QObject {
    Q_OBJECT

    struct World {
        FakeClock clock;
        std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
        std::shared_ptr<Router> router = test::plainRouter();
        std::shared_ptr<test::FakeFloatBallSource> source = std::make_shared<test::FakeFloatBallSource>();
        std::unique_ptr<di::Container> container;
        explicit World(FloatBall ball)
        {
            source->answer = ball;
            std::shared_ptr<platform::UrlLauncher> l = launcher;
            std::shared_ptr<FloatBallDatasource> s = source;
            container = std::make_unique<di::Container>(std::vector<di::Override>{
                themePreferencesProvider.overrideWith([](di::Ref& ref) {
                    return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container());
                }),
                localePreferencesProvider.overrideWith(
                    [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
                sharedPreferencesProvider.overrideWithFuture(
                    [](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                        co_return std::make_shared<MemoryPreferenceStore>();
                    }),
                platform::urlLauncherProvider.overrideWithValue(l),
                appRouterProvider.overrideWithValue(router),
                clockProvider.overrideWithValue(&clock),
                floatBallDatasourceProvider.overrideWithValue(s),
            });
        }
    };

    static QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private slots:
    // Nothing on the first frame; the ball at (320, 556) once loaded; no warning on the way.
    void showsBallAfterLoad()
    {
        FloatBall b = test::sampleBall();
        b.icon = kDataIcon;
        World w(b);
        test::QmlFixture qml(*w.container);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load(kWidget);
        QVERIFY(root);
        QVERIFY(!test::findNamed(root, "floatBall"));
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QTRY_VERIFY(test::findNamed(root, "floatBall"));
        QQuickItem* face = test::findNamed(root, "floatBall");
        QTRY_VERIFY(face->isVisible());
        QCOMPARE(face->position(), QPointF(320, 556));
        QCOMPARE(face->size(), QSizeF(64, 64));
        QVERIFY(test::findNamed(root, "floatBallClose")->isVisible());
        QQuickItem* image = test::findNamed(root, "floatBallImage");
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QVERIFY(!test::findNamed(root, "floatBallFallback")->isVisible());
        QVERIFY(!test::findNamed(root, "floatBallProgress")->isVisible());
        qml.screenshot(QStringLiteral("float-ball"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void hiddenRecordsShowNothing_data()
    {
        QTest::addColumn<FloatBall>("record");
        FloatBall off = test::sampleBall();
        off.show = false;
        FloatBall noIcon = test::sampleBall();
        noIcon.icon.clear();
        QTest::newRow("show false") << off;
        QTest::newRow("empty icon") << noIcon;
    }
    void hiddenRecordsShowNothing()
    {
        QFETCH(FloatBall, record);
        World w(record);
        test::QmlFixture qml(*w.container);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load(kWidget);
        QVERIFY(root);
        QTRY_COMPARE(w.source->calls, 1);
        QTest::qWait(50);
        QVERIFY(!test::findNamed(root, "floatBall"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // An image that cannot be loaded: the megaphone; the ball still takes taps.
    void brokenImageShowsFallback()
    {
        FloatBall b = test::sampleBall();
        b.icon = QStringLiteral("qrc:/no/such/ball.png");
        b.openType = QStringLiteral("browser");
        World w(b);
        test::QmlFixture qml(*w.container);
        QQuickItem* root = qml.load(kWidget);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QTRY_VERIFY(test::findNamed(root, "floatBallFallback")
                    && test::findNamed(root, "floatBallFallback")->isVisible());
        qml.screenshot(QStringLiteral("float-ball-fallback"));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(320 + 20, 556 + 40));
        QTRY_COMPARE(w.launcher->launched.size(), 1);
        QCOMPARE(w.launcher->launched.first(), QUrl(b.url));
    }

    // A drag to the left half docks the ball on the left edge, then it tucks in.
    void dragDocksLeft()
    {
        World w(test::sampleBall());
        test::QmlFixture qml(*w.container);
        QQuickItem* root = qml.load(kWidget);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QTRY_VERIFY(test::findNamed(root, "floatBall") && test::findNamed(root, "floatBall")->isVisible());
        QQuickItem* face = test::findNamed(root, "floatBall");
        QPoint at = centreOf(face) + QPoint(-10, 10);
        QTest::mousePress(&qml.window(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 10; ++i) {
            at += QPoint(-25, -20);
            QTest::mouseMove(&qml.window(), at);
        }
        QCOMPARE(face->position(), QPointF(70, 356));
        QTest::mouseRelease(&qml.window(), Qt::LeftButton, {}, at);
        w.clock.advance(Millis(260));
        QCOMPARE(face->position(), QPointF(16, 356));
        w.clock.advance(Millis(2000 + 260));
        QCOMPARE(face->position(), QPointF(-38.4, 356));
        QVERIFY(w.router->location() == QStringLiteral("/"));
    }

    // A tap opens the campaign page; the close badge takes its own tap and hides the ball.
    void tapOpensAndBadgeCloses()
    {
        World w(test::sampleBall());
        test::QmlFixture qml(*w.container);
        QQuickItem* root = qml.load(kWidget);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QTRY_VERIFY(test::findNamed(root, "floatBall") && test::findNamed(root, "floatBall")->isVisible());
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(320 + 20, 556 + 40));
        QTRY_VERIFY(w.router->location().startsWith(QStringLiteral("/activity?bizCode=float_ball")));
        const int pages = int(w.router->stack().size());
        QQuickItem* badge = test::findNamed(root, "floatBallClose");
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, centreOf(badge));
        QTRY_VERIFY(!test::findNamed(root, "floatBall"));
        QCOMPARE(int(w.router->stack().size()), pages);
        QCOMPARE(w.container->read(floatBallDismissedProvider), true);
        // a new widget (a new home page) stays empty
        qml.clear();
        w.container->collectUnused();
        QQuickItem* again = qml.load(kWidget);
        QTRY_COMPARE(w.source->calls, 2);
        QTest::qWait(50);
        QVERIFY(!test::findNamed(again, "floatBall"));
    }

    void notClosableHasNoBadge()
    {
        FloatBall b = test::sampleBall();
        b.closable = false;
        World w(b);
        test::QmlFixture qml(*w.container);
        QQuickItem* root = qml.load(kWidget);
        QTRY_VERIFY(test::findNamed(root, "floatBall") && test::findNamed(root, "floatBall")->isVisible());
        QVERIFY(!test::findNamed(root, "floatBallClose")->isVisible());
    }
};

QTEST_MAIN(TestFloatBallWidget)
#include "tst_float_ball_widget.moc"
