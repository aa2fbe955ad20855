// The floating promotion ball without a server: its record and open types, the failure
// mapping, the notifier's one load, the geometry, the eased movement, the dock and tuck state
// machine on a fake clock, and what a tap opens.
#include <QTest>

#include "app/core/widgets/action_gate.h"
#include "base/async/async_value.h"
#include "app/feature/float_ball/model/float_ball.h"
#include "app/feature/float_ball/notifier/float_ball_controller.h"
#include "app/feature/float_ball/notifier/float_ball_notifier.h"
#include "app/feature/float_ball/notifier/float_ball_opener.h"
#include "tests/support/toast_recorder.h"
#include "tests/float_ball/float_ball_support.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::float_ball;
using Json = json::Json;

Q_DECLARE_METATYPE(tavrel::float_ball::FloatBallState)
Q_DECLARE_METATYPE(tavrel::float_ball::FloatBallFailure)
Q_DECLARE_METATYPE(tavrel::float_ball::FloatBallOpenType)
Q_DECLARE_METATYPE(tavrel::float_ball::FloatBallGeometry)
Q_DECLARE_METATYPE(tavrel::float_ball::FloatBallDockSide)

namespace {

FloatBall ball(bool show, QString icon, QString openType, QString url, bool closable, int w, int h)
{
    return FloatBall{show, std::move(icon), std::move(openType), std::move(url), closable, w, h};
}

QString describe(const FloatBallState& s)
{
    return std::visit(
        overloaded{[](const FloatBallInitial&) { return QStringLiteral("initial"); },
                   [](const FloatBallLoading&) { return QStringLiteral("loading"); },
                   [](const FloatBallSuccess& v) {
                       return QStringLiteral("success(%1)").arg(QString::fromStdString(v.data.toJson().dump()));
                   },
                   [](const FloatBallError& e) {
                       return std::visit(
                           overloaded{[](const FloatBallNetwork&) { return QStringLiteral("error(network)"); },
                                      [](const FloatBallUnexpected& u) {
                                          return QStringLiteral("error(unexpected %1)")
                                              .arg(u.error.value_or(QStringLiteral("-")));
                                      }},
                           e.failure);
                   }},
        s);
}

/// The points a drawing area of 400 × 740 gives a 64 × 64 ball.
FloatBallGeometry mainWindow()
{
    return FloatBallGeometry{400, 740, 64, 64, {}};
}

} // namespace

class TestFloatBall : public QObject {
    Q_OBJECT

    /// A container whose ball runs on `clock`, opening through fakes.
    struct World {
        FakeClock clock;
        std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
        std::shared_ptr<Router> router = test::plainRouter();
        std::shared_ptr<test::FakeFloatBallSource> source = std::make_shared<test::FakeFloatBallSource>();
        std::unique_ptr<di::Container> container;
        World()
        {
            container = std::make_unique<di::Container>(std::vector<di::Override>{
                platform::urlLauncherProvider.overrideWithValue(launcher),
                appRouterProvider.overrideWithValue(router),
                clockProvider.overrideWithValue(&clock),
                floatBallDatasourceProvider.overrideWithValue(source),
            });
        }
        /// A ball in the main window's drawing area, already placed.
        std::unique_ptr<FloatBallController> controller(const QString& url = {}, const QString& openType = {})
        {
            auto c = std::make_unique<FloatBallController>();
            c->attach(container.get(), clock);
            c->setUrl(url);
            c->setOpenType(openType);
            c->setBallWidth(64);
            c->setBallHeight(64);
            c->setAreaWidth(400);
            c->setAreaHeight(740);
            return c;
        }
    };

private slots:
    // --- record -----------------------------------------------------------------------------

    void readsRecord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<FloatBall>("expected");
        const FloatBall defaults;
        QTest::newRow("empty object: defaults") << "{}" << false << defaults;
        QTest::newRow("nulls: defaults")
            << R"({"show":null,"icon":null,"open_type":null,"url":null,"closable":null,"width":null,"height":null})"
            << false << defaults;
        QTest::newRow("every member")
            << R"({"show":true,"icon":"https://i/b.png","open_type":"browser","url":"https://p/","closable":false,"width":80,"height":72})"
            << false << ball(true, "https://i/b.png", "browser", "https://p/", false, 80, 72);
        QTest::newRow("fractions dropped")
            << R"({"width":72.9,"height":-3.7})" << false << ball(false, "", "webview", "", true, 72, -3);
        QTest::newRow("unknown members ignored")
            << R"({"show":true,"extra":[1,2]})" << false << ball(true, "", "webview", "", true, 64, 64);
        QTest::newRow("show as text") << R"({"show":"yes"})" << true << defaults;
        QTest::newRow("closable as number") << R"({"closable":1})" << true << defaults;
        QTest::newRow("width as text") << R"({"width":"64"})" << true << defaults;
        QTest::newRow("height out of range") << R"({"height":1e12})" << true << defaults;
        QTest::newRow("open type as number") << R"({"open_type":5})" << true << defaults;
        QTest::newRow("icon as object") << R"({"icon":{}})" << true << defaults;
        QTest::newRow("not an object") << R"([1])" << true << defaults;
    }
    void readsRecord()
    {
        QFETCH(QString, text);
        QFETCH(bool, fails);
        QFETCH(FloatBall, expected);
        const auto read = json::parse(text.toStdString(), &FloatBall::fromJson);
        QCOMPARE(!read.has_value(), fails);
        if (read) QCOMPARE(*read, expected);
    }

    void writesSevenKeysInOrder()
    {
        const FloatBall b = ball(true, "i", "external", "u", false, 70, 50);
        const Json j = b.toJson();
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"show", "icon", "open_type", "url", "closable", "width", "height"}));
        QCOMPARE(*json::parse(j.dump(), &FloatBall::fromJson), b);
        QCOMPARE(
            QString::fromStdString(FloatBall{}.toJson().dump()),
            QStringLiteral(
                R"({"show":false,"icon":"","open_type":"webview","url":"","closable":true,"width":64,"height":64})"));
    }

    void visibleAndClickable_data()
    {
        QTest::addColumn<FloatBall>("record");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("clickable");
        QTest::newRow("shown with image and page") << ball(true, "i", "", "u", true, 64, 64) << true << true;
        QTest::newRow("shown without image") << ball(true, "", "", "u", true, 64, 64) << false << true;
        QTest::newRow("not shown with image and page") << ball(false, "i", "", "u", true, 64, 64) << false << true;
        QTest::newRow("no page") << ball(true, "i", "", "", true, 64, 64) << true << false;
        QTest::newRow("default") << FloatBall{} << false << false;
    }
    void visibleAndClickable()
    {
        QFETCH(FloatBall, record);
        QFETCH(bool, visible);
        QFETCH(bool, clickable);
        QCOMPARE(record.isVisible(), visible);
        QCOMPARE(record.isClickable(), clickable);
    }

    void openTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FloatBallOpenType>("expected");
        QTest::newRow("webview") << "webview" << FloatBallOpenType::webview;
        QTest::newRow("external") << "external" << FloatBallOpenType::external;
        QTest::newRow("browser") << "browser" << FloatBallOpenType::external;
        QTest::newRow("External: case counts") << "External" << FloatBallOpenType::webview;
        QTest::newRow("BROWSER: case counts") << "BROWSER" << FloatBallOpenType::webview;
        QTest::newRow("empty") << "" << FloatBallOpenType::webview;
        QTest::newRow("unknown") << "app" << FloatBallOpenType::webview;
        QTest::newRow("padded") << " browser" << FloatBallOpenType::webview;
    }
    void openTypes()
    {
        QFETCH(QString, text);
        QFETCH(FloatBallOpenType, expected);
        QCOMPARE(floatBallOpenTypeOf(text), expected);
    }

    // --- failures and the notifier ------------------------------------------------------------

    void mapsFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<FloatBallFailure>("expected");
        QTest::newRow("service refusal: unexpected without details") << 0 << FloatBallFailure(FloatBallUnexpected{});
        QTest::newRow("transport: network") << 1 << FloatBallFailure(FloatBallNetwork{});
        QTest::newRow("unexpected keeps error and trace")
            << 2 << FloatBallFailure(FloatBallUnexpected{QStringLiteral("boom"), QStringLiteral("#0 here")});
    }
    void mapsFailures()
    {
        QFETCH(int, kind);
        QFETCH(FloatBallFailure, expected);
        const api::ResponseFailure failure = kind == 0 ? api::ResponseFailure::api(1001, QStringLiteral("拒绝"))
            : kind == 1                                ? api::ResponseFailure::dioError(api::HttpFailure{})
                        : api::ResponseFailure::unexpected(QStringLiteral("boom"), QStringLiteral("#0 here"));
        QVERIFY(FloatBallRepository::mapFailure(failure) == expected);
    }

    // Built in initial; the load starts only after the build, passes through loading and ends once.
    void notifierLoadsOnceAfterBuild_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("final");
        QTest::newRow("success") << true << describe(FloatBallSuccess{test::sampleBall()});
        QTest::newRow("transport failure") << false << QStringLiteral("error(network)");
    }
    void notifierLoadsOnceAfterBuild()
    {
        QFETCH(bool, succeeds);
        QFETCH(QString, final);
        World w;
        w.source->hold = true;
        if (succeeds) w.source->answer = test::sampleBall();
        else w.source->answer = std::unexpected(api::ResponseFailure::dioError(api::HttpFailure{}));
        QStringList seen;
        auto sub = w.container->listen(
            floatBallNotifierProvider, [&seen](const FloatBallState& s) { seen << describe(s); }, true);
        QCOMPARE(seen, QStringList{"initial"});
        QCOMPARE(w.source->calls, 0);
        QTRY_COMPARE(w.source->calls, 1);
        QCOMPARE(seen, (QStringList{"initial", "loading"}));
        w.source->release.fire();
        QCOMPARE(seen, (QStringList{"initial", "loading", final}));
        QTest::qWait(20);
        QCOMPARE(w.source->calls, 1);
    }

    // Released before its load was due: no request goes out. Watched again: a new life loads again.
    void notifierReleasedBeforeLoadSendsNothing()
    {
        World w;
        {
            auto sub = w.container->listen(floatBallNotifierProvider, [](const FloatBallState&) {});
        }
        w.container->collectUnused();
        QVERIFY(!w.container->exists(floatBallNotifierProvider));
        QTest::qWait(20);
        QCOMPARE(w.source->calls, 0);
        auto sub = w.container->listen(floatBallNotifierProvider, [](const FloatBallState&) {});
        QTRY_COMPARE(w.source->calls, 1);
    }

    void dismissedStaysForTheRun()
    {
        World w;
        QCOMPARE(w.container->read(floatBallDismissedProvider), false);
        w.container->notifier(floatBallDismissedProvider)->dismiss();
        w.container->collectUnused();
        QCOMPARE(w.container->read(floatBallDismissedProvider), true);
    }

    void widgetShowsOnlyALoadedVisibleBall_data()
    {
        QTest::addColumn<FloatBallState>("state");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("shown");
        FloatBall hidden = test::sampleBall();
        hidden.show = false;
        FloatBall noIcon = test::sampleBall();
        noIcon.icon.clear();
        QTest::newRow("initial") << FloatBallState(FloatBallInitial{}) << false << false;
        QTest::newRow("loading") << FloatBallState(FloatBallLoading{}) << false << false;
        QTest::newRow("error") << FloatBallState(FloatBallError{FloatBallNetwork{}}) << false << false;
        QTest::newRow("visible") << FloatBallState(FloatBallSuccess{test::sampleBall()}) << false << true;
        QTest::newRow("visible but dismissed") << FloatBallState(FloatBallSuccess{test::sampleBall()}) << true << false;
        QTest::newRow("show false") << FloatBallState(FloatBallSuccess{hidden}) << false << false;
        QTest::newRow("no icon") << FloatBallState(FloatBallSuccess{noIcon}) << false << false;
    }
    void widgetShowsOnlyALoadedVisibleBall()
    {
        QFETCH(FloatBallState, state);
        QFETCH(bool, dismissed);
        QFETCH(bool, shown);
        QCOMPARE(FloatBallWidgetModel::shownBall(state, dismissed).has_value(), shown);
    }

    // The view's model follows the load and the close badge; while it lives the notifier stays.
    void widgetModelFollowsProviders()
    {
        World w;
        w.source->answer = test::sampleBall();
        auto model = std::make_unique<FloatBallWidgetModel>();
        model->attach(*w.container);
        QVERIFY(!model->shown());
        QTRY_VERIFY(model->shown());
        QCOMPARE(model->url(), test::sampleBall().url);
        QCOMPARE(model->ballWidth(), 64);
        w.container->collectUnused();
        QVERIFY(w.container->exists(floatBallNotifierProvider));
        w.container->notifier(floatBallDismissedProvider)->dismiss();
        QVERIFY(!model->shown());
        model.reset();
        w.container->collectUnused();
        QVERIFY(!w.container->exists(floatBallNotifierProvider));
        QVERIFY(w.container->exists(floatBallDismissedProvider));
    }

    // --- geometry -----------------------------------------------------------------------------

    void geometry_data()
    {
        QTest::addColumn<FloatBallGeometry>("g");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<double>("maxX");
        QTest::addColumn<double>("outLeft");
        QTest::addColumn<double>("outRight");
        QTest::addColumn<double>("tuckedLeft");
        QTest::addColumn<double>("tuckedRight");
        QTest::newRow("main window") << mainWindow() << QPointF(320, 556) << 596.0 << 336.0 << 16.0 << 320.0 << -38.4
                                     << 374.4;
        QTest::newRow("larger ball") << FloatBallGeometry{400, 740, 100, 80, {}} << QPointF(284, 540) << 580.0 << 300.0
                                     << 16.0 << 284.0 << -60.0 << 360.0;
        QTest::newRow("too low: vertical range is 80") << FloatBallGeometry{400, 200, 64, 64, {}} << QPointF(320, 80)
                                                       << 80.0 << 336.0 << 16.0 << 320.0 << -38.4 << 374.4;
        QTest::newRow("too narrow: horizontal range is 0")
            << FloatBallGeometry{50, 740, 64, 64, {}} << QPointF(0, 556) << 596.0 << 0.0 << 0.0 << 0.0 << -38.4 << 24.4;
        QTest::newRow("out positions clamped")
            << FloatBallGeometry{70, 740, 64, 64, {}} << QPointF(0, 556) << 596.0 << 6.0 << 6.0 << 0.0 << -38.4 << 44.4;
    }
    void geometry()
    {
        QFETCH(FloatBallGeometry, g);
        QFETCH(QPointF, start);
        QFETCH(double, maxY);
        QFETCH(double, maxX);
        QFETCH(double, outLeft);
        QFETCH(double, outRight);
        QFETCH(double, tuckedLeft);
        QFETCH(double, tuckedRight);
        QCOMPARE(g.startPosition(), start);
        QCOMPARE(g.minY(), 80.0);
        QCOMPARE(g.maxY(), maxY);
        QCOMPARE(g.maxX(), maxX);
        QCOMPARE(g.edgeOffset(FloatBallDockSide::left, 300, false).x(), outLeft);
        QCOMPARE(g.edgeOffset(FloatBallDockSide::right, 300, false).x(), outRight);
        QCOMPARE(g.edgeOffset(FloatBallDockSide::left, 300, true).x(), tuckedLeft);
        QCOMPARE(g.edgeOffset(FloatBallDockSide::right, 300, true).x(), tuckedRight);
        // y is clamped in every edge position
        QCOMPARE(g.edgeOffset(FloatBallDockSide::right, -50, true).y(), 80.0);
        QCOMPARE(g.edgeOffset(FloatBallDockSide::left, 5000, false).y(), maxY);
        QCOMPARE(g.clamp(QPointF(-500, -500)), QPointF(0, 80));
        QCOMPARE(g.clamp(QPointF(5000, 5000)), QPointF(maxX, maxY));
    }

    // The first position keeps clear of the connect button and its figures: just below them
    // when the range allows, else just above, else (no room either way) the corner.
    void startKeepsClearOfTheFigures_data()
    {
        QTest::addColumn<QRectF>("keepClear");
        QTest::addColumn<QPointF>("start");
        QTest::newRow("nothing to keep clear of") << QRectF() << QPointF(320, 556);
        QTest::newRow("figures above the corner") << QRectF(20, 200, 360, 300) << QPointF(320, 556);
        QTest::newRow("figures reach the corner: below") << QRectF(20, 260, 360, 300) << QPointF(320, 568);
        QTest::newRow("no room below: above") << QRectF(20, 300, 360, 300) << QPointF(320, 228);
        QTest::newRow("no room at all: corner") << QRectF(20, 100, 360, 560) << QPointF(320, 556);
    }
    void startKeepsClearOfTheFigures()
    {
        QFETCH(QRectF, keepClear);
        QFETCH(QPointF, start);
        FloatBallGeometry g = mainWindow();
        g.keepClear = keepClear;
        QCOMPARE(g.startPosition(), start);
    }

    void dockSide_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<FloatBallDockSide>("side");
        // centre = x + 32; W/2 = 200
        QTest::newRow("centre exactly at the middle") << 168.0 << FloatBallDockSide::right;
        QTest::newRow("just left of the middle") << 167.5 << FloatBallDockSide::left;
        QTest::newRow("far left") << 0.0 << FloatBallDockSide::left;
        QTest::newRow("far right") << 336.0 << FloatBallDockSide::right;
    }
    void dockSide()
    {
        QFETCH(double, x);
        QFETCH(FloatBallDockSide, side);
        QCOMPARE(mainWindow().nearestSide(QPointF(x, 300)), side);
    }

    // --- movement -----------------------------------------------------------------------------

    void motionEasesOutAndEndsExactly()
    {
        FakeClock clock;
        QList<QPointF> frames;
        FloatBallMotion motion(clock, [&frames](QPointF p) { frames << p; });
        int completed = 0;
        motion.animateTo(QPointF(0, 0), QPointF(100, 40), [&completed] { ++completed; });
        clock.advance(Millis(128));
        QVERIFY(motion.running());
        const double e = FloatBallMotion::easeOutCubic(128.0 / 260);
        QCOMPARE(frames.last(), QPointF(100 * e, 40 * e));
        QVERIFY(frames.last().x() > 50); // ease-out: more than half the way at half the time
        clock.advance(Millis(132));
        QCOMPARE(frames.last(), QPointF(100, 40));
        QCOMPARE(completed, 1);
        QVERIFY(!motion.running());
        QCOMPARE(clock.pending(), 0);
        QCOMPARE(FloatBallMotion::easeOutCubic(0), 0.0);
        QCOMPARE(FloatBallMotion::easeOutCubic(1), 1.0);
    }

    // A movement stopped, or replaced by another one, runs nothing at its end.
    void stoppedMotionRunsNoCompletion()
    {
        FakeClock clock;
        QPointF at;
        FloatBallMotion motion(clock, [&at](QPointF p) { at = p; });
        QStringList done;
        motion.animateTo(QPointF(0, 0), QPointF(100, 0), [&done] { done << "first"; });
        clock.advance(Millis(100));
        motion.animateTo(at, QPointF(0, 0), [&done] { done << "second"; });
        clock.advance(Millis(1000));
        QCOMPARE(done, QStringList{"second"});
        QCOMPARE(at, QPointF(0, 0));
        motion.animateTo(at, QPointF(50, 0), [&done] { done << "third"; });
        clock.advance(Millis(100));
        motion.stop();
        clock.advance(Millis(1000));
        QCOMPARE(done, QStringList{"second"});
        QCOMPARE(clock.pending(), 0);
    }

    // --- the ball's state machine ---------------------------------------------------------------

    // First shown near the bottom-right corner, out, and it never tucks before it is touched.
    void startsOutAndWaitsForATouch()
    {
        World w;
        auto c = w.controller();
        QVERIFY(c->placed());
        QCOMPARE(c->position(), QPointF(320, 556));
        QCOMPARE(c->dockSide(), FloatBallDockSide::right);
        QVERIFY(!c->tucked());
        QCOMPARE(w.clock.pending(), 0);
        w.clock.advance(Millis(10000));
        QVERIFY(!c->tucked());
        QCOMPARE(c->position(), QPointF(320, 556));
    }

    // Not placed until the area has a size; the start is taken once and a resize moves nothing.
    void startPositionIsTakenOnce()
    {
        World w;
        FloatBallController c;
        c.attach(w.container.get(), w.clock);
        c.setBallWidth(64);
        c.setBallHeight(64);
        c.setAreaWidth(400);
        QVERIFY(!c.placed());
        c.setAreaHeight(740);
        QVERIFY(c.placed());
        QCOMPARE(c.position(), QPointF(320, 556));
        c.setAreaWidth(300);
        c.setAreaHeight(500);
        QCOMPARE(c.position(), QPointF(320, 556));
        // the next touch clamps into the new ranges
        c.dragStarted();
        c.dragUpdated(0, 0);
        QCOMPARE(c.position(), QPointF(236, 356));
    }

    // Drag, release on the left half: glides to the left edge, waits 2 s, tucks in.
    void dragDocksThenTucks()
    {
        World w;
        auto c = w.controller();
        c->dragStarted();
        c->dragUpdated(-250, -1000);
        QCOMPARE(c->position(), QPointF(70, 80));
        c->dragUpdated(-500, 100);
        QCOMPARE(c->position(), QPointF(0, 180));
        c->dragEnded();
        QCOMPARE(c->dockSide(), FloatBallDockSide::left);
        QVERIFY(c->moving());
        w.clock.advance(Millis(130));
        QVERIFY(c->x() > 0 && c->x() < 16);
        w.clock.advance(Millis(130));
        QCOMPARE(c->position(), QPointF(16, 180));
        QVERIFY(!c->moving());
        QVERIFY(c->tuckPending());
        w.clock.advance(Millis(1999));
        QVERIFY(!c->tucked());
        w.clock.advance(Millis(1));
        QVERIFY(c->tucked());
        QVERIFY(!c->tuckPending());
        w.clock.advance(Millis(260));
        QCOMPARE(c->position(), QPointF(-38.4, 180));
        QCOMPARE(w.clock.pending(), 0);
        QCOMPARE(c->dockSide(), FloatBallDockSide::left);
    }

    void releaseSide_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<QPointF>("docked");
        QTest::addColumn<QString>("side");
        // from x = 320: centre at W/2 exactly when x = 168
        QTest::newRow("centre at the middle: right") << -152.0 << QPointF(320, 556) << "right";
        QTest::newRow("just left of it: left") << -152.5 << QPointF(16, 556) << "left";
    }
    void releaseSide()
    {
        QFETCH(double, dx);
        QFETCH(QPointF, docked);
        QFETCH(QString, side);
        World w;
        auto c = w.controller();
        c->dragStarted();
        c->dragUpdated(dx, 0);
        c->dragEnded();
        QCOMPARE(c->dockSideName(), side);
        w.clock.advance(Millis(260));
        QCOMPARE(c->position(), docked);
    }

    // A drag that starts on a tucked ball makes it jump out to its edge position, then follow.
    void dragOnTuckedBallJumpsOutFirst()
    {
        World w;
        auto c = w.controller();
        c->tapped(); // schedules the tuck
        w.clock.advance(Millis(2000 + 260));
        QVERIFY(c->tucked());
        QCOMPARE(c->position(), QPointF(374.4, 556));
        c->dragStarted();
        QVERIFY(!c->tucked());
        QCOMPARE(c->position(), QPointF(320, 556));
        QVERIFY(!c->tuckPending());
        c->dragUpdated(-10, -6);
        QCOMPARE(c->position(), QPointF(310, 550));
    }

    // A tap on a tucked ball brings it out and opens nothing, nor does the second tap of a double
    // click; the next tap opens the page.
    void tapOnTuckedBallOnlyBringsItOut()
    {
        World w;
        auto c = w.controller(QStringLiteral("https://promo.example/a"), QStringLiteral("browser"));
        c->dragStarted();
        c->dragEnded();
        w.clock.advance(Millis(260 + 2000 + 260));
        QVERIFY(c->tucked());
        c->tapped();
        QVERIFY(!c->tucked());
        QVERIFY(w.launcher->launched.isEmpty());
        c->tapped();
        QCoreApplication::processEvents();
        QVERIFY(w.launcher->launched.isEmpty());
        w.clock.advance(Millis(std::max<qint64>(260, tavrel::widgets::gestureIntervalMs())));
        QCOMPARE(c->position(), QPointF(320, 556));
        QVERIFY(c->tuckPending());
        c->tapped();
        QTRY_COMPARE(w.launcher->launched.size(), 1);
        QCOMPARE(w.launcher->launched.first(), QUrl(QStringLiteral("https://promo.example/a")));
        // the tap rescheduled the tuck: 2 s from now
        w.clock.advance(Millis(1999));
        QVERIFY(!c->tucked());
        w.clock.advance(Millis(1));
        QVERIFY(c->tucked());
    }

    // At most one tuck timer: every tap restarts the 2 s.
    void oneTuckTimerAtMost()
    {
        World w;
        auto c = w.controller();
        c->tapped();
        QCOMPARE(w.clock.pending(), 1);
        w.clock.advance(Millis(1500));
        c->tapped();
        QCOMPARE(w.clock.pending(), 1);
        w.clock.advance(Millis(1500));
        QVERIFY(!c->tucked());
        w.clock.advance(Millis(500));
        QVERIFY(c->tucked());
    }

    // A docking movement stopped by a new drag never schedules its tuck.
    void stoppedDockingSchedulesNothing()
    {
        World w;
        auto c = w.controller();
        c->dragStarted();
        c->dragUpdated(-100, 0);
        c->dragEnded();
        w.clock.advance(Millis(100));
        c->dragStarted();
        QVERIFY(!c->moving());
        const QPointF held = c->position();
        w.clock.advance(Millis(5000));
        QVERIFY(!c->tuckPending());
        QVERIFY(!c->tucked());
        QCOMPARE(c->position(), held);
        QCOMPARE(w.clock.pending(), 0);
    }

    // The close badge cancels the tuck and hides the ball for the run.
    void closeBadgeDismisses()
    {
        World w;
        auto c = w.controller();
        c->tapped();
        QVERIFY(c->tuckPending());
        c->closeTapped();
        QVERIFY(!c->tuckPending());
        QCOMPARE(w.container->read(floatBallDismissedProvider), true);
        QCOMPARE(w.clock.pending(), 0);
    }

    // A ball that goes away takes its timer and movement with it.
    void destroyedBallLeavesNothingPending()
    {
        World w;
        auto c = w.controller();
        c->dragStarted();
        c->dragEnded();
        QVERIFY(w.clock.pending() > 0);
        c.reset();
        QCOMPARE(w.clock.pending(), 0);
        w.clock.advance(Millis(5000));
    }

    // --- opening ------------------------------------------------------------------------------

    void opensByType_data()
    {
        QTest::addColumn<QString>("openType");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // "campaign", "browser", "refused" or "nothing"
        const QString page = QStringLiteral("https://promo.example/ball?x=1&y=2#top");
        QTest::newRow("webview") << "webview" << page << "campaign";
        QTest::newRow("no open type") << "" << page << "campaign";
        QTest::newRow("External in other case") << "External" << page << "campaign";
        QTest::newRow("browser") << "browser" << page << "browser";
        QTest::newRow("external") << "external" << page << "browser";
        QTest::newRow("external plain http") << "external"
                                             << "http://promo.example/"
                                             << "browser";
        QTest::newRow("external file address refused") << "external"
                                                       << "file:///etc/passwd"
                                                       << "refused";
        QTest::newRow("external script refused") << "browser"
                                                 << "javascript:alert(1)"
                                                 << "refused";
        QTest::newRow("external custom scheme refused") << "browser"
                                                        << "tavrel-helper://run"
                                                        << "refused";
        QTest::newRow("external unparsable: nothing") << "external"
                                                      << "http://[::1"
                                                      << "nothing";
        QTest::newRow("empty url: nothing") << "browser"
                                            << ""
                                            << "nothing";
        QTest::newRow("empty url webview: nothing") << "webview"
                                                    << ""
                                                    << "nothing";
        QTest::newRow("webview any address: the campaign page judges") << "webview"
                                                                       << "not a url"
                                                                       << "campaign";
    }
    void opensByType()
    {
        QFETCH(QString, openType);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        World w;
        test::ToastRecorder toasts;
        test::await(openFloatBallPage(w.container.get(), openType, url));
        const bool pushed = w.router->location().startsWith(QStringLiteral("/activity"));
        QCOMPARE(pushed, expected == u"campaign");
        QCOMPARE(!w.launcher->launched.isEmpty(), expected == u"browser");
        QCOMPARE(toasts.errors(), expected == u"refused" ? QStringList{platform::refusedUrlMessage()} : QStringList{});
        if (expected == u"browser") QCOMPARE(w.launcher->launched.first(), QUrl(url));
        if (pushed) {
            const auto location = RouteLocation::parse(w.router->location());
            QCOMPARE(location.path, QStringLiteral("/activity"));
            QCOMPARE(location.query.queryItemValue("bizCode"), QStringLiteral("float_ball"));
            QCOMPARE(location.query.queryItemValue("url", QUrl::FullyDecoded), url);
            QCOMPARE(location.query.queryItemValue("needLogin"), QStringLiteral("0"));
        }
    }
};

QTEST_MAIN(TestFloatBall)
#include "tst_float_ball.moc"
