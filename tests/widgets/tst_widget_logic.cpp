#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTouchEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFontMetricsF>
#include <QTest>
#include <QFile>
#include <cmath>

#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/core/widgets/dialog_click_shield.h"
#include "app/core/widgets/brand_image_item.h"
#include "app/core/widgets/country_flags.h"
#include "app/core/widgets/gradient_text.h"
#include "app/core/widgets/loading_hud.h"
#include "app/core/widgets/loading_switcher.h"
#include "app/core/widgets/marquee_model.h"
#include "app/core/widgets/notice_style.h"
#include "app/core/widgets/refresh_indicator_model.h"
#include "app/core/widgets/web_view_page_controller.h"
#include "tests/support/await.h"
#include "tests/support/qml_clock_scope.h"

using namespace tavrel;
using namespace tavrel::widgets;
using Mode = RefreshIndicatorModel::Mode;

// A 200×200 window with an item over the whole of it, counting the presses the window lets
// through: its counter is installed before the window's gesture guard, so it sees what the
// guard lets through.
struct CountedWindow : QObject {
    QQuickWindow window;
    QQuickItem beneath{window.contentItem()};
    int presses = 0;
    CountedWindow()
    {
        window.resize(200, 200);
        beneath.setSize(QSizeF(200, 200));
        window.installEventFilter(this);
    }
    ~CountedWindow() override { window.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

// An item that counts the presses reaching it; it takes touches itself, or
// only mouse buttons, as a MouseArea does (the toolkit then makes mouse events of a touch).
struct PressCountingItem : QQuickItem {
    PressCountingItem(QQuickItem* parent, bool touches) : QQuickItem(parent)
    {
        setSize(QSizeF(200, 200));
        setAcceptedMouseButtons(Qt::LeftButton);
        setAcceptTouchEvents(touches);
    }
    int presses = 0;
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
    void touchEvent(QTouchEvent* e) override
    {
        if (e->type() == QEvent::TouchBegin) ++presses;
        e->accept();
    }
};

class TestWidgetLogic : public QObject {
    Q_OBJECT

    /// A pull on a 400-high list: starts at the top and drags down `pixels` in steps of 10.
    static void pull(RefreshIndicatorModel& m, double pixels, double start = 0)
    {
        m.scrollStarted(true, true, start, 54);
        for (double done = 0; done < pixels; done += 10) m.scrollUpdated(true, start - done - 10, 10, 400);
    }

private slots:
    // ---- One click, one action ----
    // While an action runs no click starts another; once it has ended, a click of the same
    // gesture (within the double-click interval of the click before) does not either, however
    // quickly the action ended; a later click does. The owner hears each start and end (its busy
    // flag is the gate's), and a ticket outliving its gate ends safely, calling nothing.
    void actionGateLetsOneActionPerGesture()
    {
        FakeClock clock;
        const Millis gesture(widgets::gestureIntervalMs());
        int changes = 0;
        auto gate = std::make_unique<widgets::ActionGate>([&] { ++changes; });
        auto first = gate->enter(clock);
        QVERIFY(first && gate->running());
        QCOMPARE(changes, 1);
        clock.advance(gesture * 2);
        QVERIFY2(!gate->enter(clock), "a click while the action runs");
        QCOMPARE(changes, 1);
        first.release();
        QVERIFY(!gate->running());
        QCOMPARE(changes, 2);
        clock.advance(gesture * 2);
        auto second = gate->enter(clock);
        QVERIFY2(second, "a click after the action and its gesture");
        second.release(); // done at once, as an order answered quickly
        clock.advance(gesture / 3);
        QVERIFY2(!gate->enter(clock), "the double click's second click");
        clock.advance(gesture / 3);
        QVERIFY2(!gate->enter(clock), "a triple click's third click");
        clock.advance(gesture);
        auto third = gate->enter(clock);
        QVERIFY(third);
        const int before = changes;
        gate.reset();
        third.release();
        QCOMPARE(changes, before);
    }

    // A program too busy to take the second click of a double click within the interval: the
    // window says it is the same gesture, and the gate lets nothing more through; the window's
    // next gesture starts the action again.
    void actionGateKnowsTheWindowsGesture()
    {
        FakeClock clock;
        const Millis gesture(widgets::gestureIntervalMs());
        widgets::ActionGate gate;
        {
            const widgets::DeliveringGesture first(41);
            QVERIFY(gate.enter(clock)); // a failure at once: the ticket goes here
        }
        clock.advance(gesture * 3);
        {
            const widgets::DeliveringGesture again(41);
            QVERIFY2(!gate.enter(clock), "the double click's second click, taken late");
        }
        QCOMPARE(widgets::deliveredGesture(), std::nullopt);
        clock.advance(Millis(1));
        const widgets::DeliveringGesture next(42);
        QVERIFY(gate.enter(clock));
    }

    // A press that belongs to the gesture of the click that closed a dialog, or to the one that
    // opened it, at the same place, reaches nothing; a press elsewhere, or after the gesture,
    // does. The hold is the window's: it outlives a dialog destroyed while shown.
    void dialogShieldKeepsTheClosingGestureFromBeneath()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        CountedWindow counted;
        QQuickWindow& window = counted.window;
        QQuickItem& beneath = counted.beneath;
        int& presses = counted.presses;
        auto shield = std::make_unique<widgets::DialogClickShield>();
        scope.adopt(*shield);
        shield->setItem(&beneath);
        const auto press = [&](QPoint at) {
            QMouseEvent down(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                             {});
            QCoreApplication::sendEvent(&window, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           {});
            QCoreApplication::sendEvent(&window, &up);
        };
        const Millis gesture(widgets::gestureIntervalMs());
        shield->opened();
        press(QPoint(50, 50)); // the dialog's button
        QCOMPARE(presses, 1);
        clock.advance(gesture / 4);
        shield->closed(); // its action ended quickly
        QVERIFY(shield->holding());
        press(QPoint(50, 50)); // the double click's second press
        QCOMPARE(presses, 1);
        press(QPoint(150, 150)); // elsewhere: a click of its own
        QCOMPARE(presses, 2);
        QVERIFY(!shield->holding());

        clock.advance(gesture * 2);
        shield->opened();
        press(QPoint(50, 50));
        clock.advance(gesture * 2);
        shield->closed(); // a slow action: the gesture was over before the dialog went
        QVERIFY(!shield->holding());
        press(QPoint(50, 50));
        QCOMPARE(presses, 4);

        // The click that opened the dialog: the rest of its gesture stays off the dialog too.
        shield->opened();
        QVERIFY(shield->holding());
        press(QPoint(50, 50));
        QCOMPARE(presses, 4);
        clock.advance(gesture * 2);
        QVERIFY(!shield->holding());
        press(QPoint(50, 50));
        QCOMPARE(presses, 5);

        // Destroyed while shown, as an unloaded panel's: the rest of the gesture is still kept.
        shield.reset();
        press(QPoint(50, 50));
        QCOMPARE(presses, 5);
        clock.advance(gesture);
        press(QPoint(50, 50));
        QCOMPARE(presses, 6);
    }

    // Whether a press at the spot of the click that closed a dialog belongs to that click's
    // gesture: where both presses carry the window system's stamps, the stamps say, whatever our
    // clock says (a busy program takes a double click's second press late; an idle one takes a
    // press made well after the gesture at once); presses without stamps go by the clock.
    void gestureGuardTimesPressesByTheirStamps_data()
    {
        QTest::addColumn<int>("stampGap"); // ms between the presses by their stamps; 0: unstamped
        QTest::addColumn<int>("clockGap"); // ms between the presses as the program took them
        QTest::addColumn<bool>("reaches");
        const int gesture = int(widgets::gestureIntervalMs());
        QTest::newRow("a double click taken late by a busy program") << gesture / 3 << gesture * 3 << false;
        QTest::newRow("a press made later, taken at once") << gesture + 200 << gesture / 4 << true;
        QTest::newRow("a press made much later, taken at once") << gesture * 5 << 10 << true;
        QTest::newRow("unstamped, soon") << 0 << gesture / 4 << false;
        QTest::newRow("unstamped, later") << 0 << gesture * 3 << true;
    }
    void gestureGuardTimesPressesByTheirStamps()
    {
        QFETCH(int, stampGap);
        QFETCH(int, clockGap);
        QFETCH(bool, reaches);
        test::QmlClockScope scope;
        CountedWindow counted;
        QQuickWindow& window = counted.window;
        QQuickItem& beneath = counted.beneath;
        int& presses = counted.presses;
        widgets::DialogClickShield shield;
        scope.adopt(shield);
        shield.setItem(&beneath);
        const QPoint at(50, 50);
        const auto click = [&](quint64 stamp) {
            QMouseEvent down(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                             {});
            down.setTimestamp(stamp);
            QCoreApplication::sendEvent(&window, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                           {});
            up.setTimestamp(stamp == 0 ? 0 : stamp + 1);
            QCoreApplication::sendEvent(&window, &up);
        };
        const quint64 first = stampGap == 0 ? 0 : 1'000'000;
        shield.opened();
        click(first); // the dialog's button, whose action closes it at once
        shield.closed();
        QCOMPARE(presses, 1);
        scope.clock.advance(Millis(clockGap));
        click(stampGap == 0 ? 0 : first + quint64(stampGap));
        QCOMPARE(presses, reaches ? 2 : 1);
    }

    // A touch is a press as a click is: a double tap (or a tap and a click) whose first press
    // opened or closed a dialog keeps the rest of its gesture from the window, as a double click
    // does, and a touch after the gesture reaches what lies there, once, whether what lies there
    // takes touches or only the mouse events the toolkit makes of them. The window's own events,
    // made by QTest's touch support; "soon" and "later" by the double-click interval, set so that
    // the machine's speed decides nothing.
    void gestureGuardJoinsTouchPresses_data()
    {
        QTest::addColumn<QString>("first"); // "tap" or "click"
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("surface"); // what the first press's gesture did: "opened", "closed", ""
        QTest::addColumn<bool>("soon");
        QTest::addColumn<bool>("touchItem"); // what lies there takes touches itself
        QTest::addColumn<int>("reached"); // presses that reached what lies there
        QTest::newRow("a double tap on the button that closes a dialog") << "tap"
                                                                         << "tap"
                                                                         << "closed" << true << false << 1;
        QTest::newRow("a double tap on a touch item that closes a dialog") << "tap"
                                                                           << "tap"
                                                                           << "closed" << true << true << 1;
        QTest::newRow("a double tap that opens a dialog") << "tap"
                                                          << "tap"
                                                          << "opened" << true << false << 1;
        QTest::newRow("a tap that closes, then a click of its gesture") << "tap"
                                                                        << "click"
                                                                        << "closed" << true << false << 1;
        QTest::newRow("a click that closes, then a tap of its gesture") << "click"
                                                                        << "tap"
                                                                        << "closed" << true << false << 1;
        QTest::newRow("a click that opens, then a tap of its gesture") << "click"
                                                                       << "tap"
                                                                       << "opened" << true << false << 1;
        QTest::newRow("a tap after the gesture that closed a dialog") << "tap"
                                                                      << "tap"
                                                                      << "closed" << false << false << 2;
        QTest::newRow("a click after the tap that closed a dialog") << "tap"
                                                                    << "click"
                                                                    << "closed" << false << false << 2;
        QTest::newRow("a double tap, nothing opened or closed") << "tap"
                                                                << "tap"
                                                                << "" << true << false << 2;
        QTest::newRow("a double tap on a touch item, nothing opened or closed") << "tap"
                                                                                << "tap"
                                                                                << "" << true << true << 2;
    }
    void gestureGuardJoinsTouchPresses()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, surface);
        QFETCH(bool, soon);
        QFETCH(bool, touchItem);
        QFETCH(int, reached);
        test::QmlClockScope scope;
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
        hints->setMouseDoubleClickInterval(soon ? 600'000 : 1);
        QQuickWindow window;
        window.resize(200, 200);
        // What lies there is the dialog's button and, once the dialog has gone, what it uncovers:
        // in the window's overlay, which a dialog's gesture leaves alone.
        QQmlEngine engine;
        QQmlComponent finder(&engine);
        finder.setData("import QtQuick\nimport QtQuick.Templates as T\nItem { readonly property Item overlay: "
                       "T.Overlay.overlay }",
                       QUrl());
        std::unique_ptr<QQuickItem> asker(qobject_cast<QQuickItem*>(finder.create()));
        QVERIFY2(asker, qPrintable(finder.errorString()));
        asker->setParentItem(window.contentItem());
        auto* overlay = asker->property("overlay").value<QQuickItem*>();
        QVERIFY(overlay);
        PressCountingItem beneath(overlay, touchItem);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        widgets::DialogClickShield shield;
        scope.adopt(shield);
        shield.setItem(&beneath);
        static QPointingDevice* const screen = QTest::createTouchDevice();
        const QPoint at(50, 50);
        const auto press = [&](const QString& how) {
            if (how == u"tap") {
                QTest::touchEvent(&window, screen).press(0, at, &window);
                QTest::touchEvent(&window, screen).release(0, at, &window);
            } else {
                // Unstamped, as a window system without stamps sends it: timed on our clock.
                QMouseEvent down(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton,
                                 Qt::LeftButton, {});
                QCoreApplication::sendEvent(&window, &down);
                QMouseEvent up(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                               {});
                QCoreApplication::sendEvent(&window, &up);
            }
            scope.clock.advance(Millis(2));
        };
        if (surface == u"closed") shield.opened();
        scope.clock.advance(Millis(soon ? 600'000 : 2) * 2); // the gesture that showed it is over
        press(first);
        QCOMPARE(beneath.presses, 1);
        if (surface == u"closed") shield.closed();
        if (surface == u"opened") shield.opened();
        press(second);
        QCOMPARE(beneath.presses, reached);
    }

    // ---- BrandLoadingSwitcher's minimum of one second ----
    void switcherShortLoadStaysOneSecond()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        LoadingSwitcherModel m;
        scope.adopt(m);
        m.setIsLoading(false);
        QVERIFY(!m.showLoading()); // created with false: content at once
        m.setIsLoading(true);
        QVERIFY(m.showLoading());
        clock.advance(Millis(300));
        m.setIsLoading(false);
        QVERIFY(m.showLoading());
        clock.advance(Millis(699));
        QVERIFY(m.showLoading());
        clock.advance(Millis(1));
        QVERIFY(!m.showLoading());
    }
    void switcherLongLoadHidesAtOnce()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        LoadingSwitcherModel m;
        scope.adopt(m);
        m.setIsLoading(true); // created loading: shown from the start
        QVERIFY(m.showLoading());
        clock.advance(Millis(1500));
        m.setIsLoading(false);
        QVERIFY(!m.showLoading());
        QCOMPARE(clock.pending(), 0);
    }
    void switcherFlickerKeepsFirstStart()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        LoadingSwitcherModel m;
        scope.adopt(m);
        m.setIsLoading(false);
        m.setIsLoading(true);
        clock.advance(Millis(200));
        m.setIsLoading(false);
        clock.advance(Millis(300));
        m.setIsLoading(true); // back before the second is over: the pending switch is cancelled
        QCOMPARE(clock.pending(), 0);
        clock.advance(Millis(2000));
        QVERIFY(m.showLoading());
        m.setIsLoading(false); // well past the first appearance: at once
        QVERIFY(!m.showLoading());
    }
    void switcherTimerDiesWithIt()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        {
            LoadingSwitcherModel m;
            scope.adopt(m);
            m.setIsLoading(true);
            m.setIsLoading(false);
            QCOMPARE(clock.pending(), 1);
        }
        QCOMPARE(clock.pending(), 0);
        clock.advance(Millis(2000)); // nothing to reach
    }

    // ---- pull to refresh ----
    void refreshPullStartRules_data()
    {
        QTest::addColumn<bool>("byDrag");
        QTest::addColumn<bool>("verticalDown");
        QTest::addColumn<double>("pastTop");
        QTest::addColumn<double>("boxHeight");
        QTest::addColumn<bool>("starts");
        QTest::newRow("at the top") << true << true << 0.0 << 54.0 << true;
        QTest::newRow("5 below the top") << true << true << 5.0 << 54.0 << true;
        QTest::newRow("6 below the top") << true << true << 6.0 << 54.0 << false;
        QTest::newRow("horizontal list") << true << false << 0.0 << 54.0 << false;
        QTest::newRow("fling, not a drag") << false << true << 0.0 << 54.0 << false;
        QTest::newRow("not laid out") << true << true << 0.0 << 0.0 << false;
    }
    void refreshPullStartRules()
    {
        QFETCH(bool, byDrag);
        QFETCH(bool, verticalDown);
        QFETCH(double, pastTop);
        QFETCH(double, boxHeight);
        QFETCH(bool, starts);
        RefreshIndicatorModel m;
        m.scrollStarted(byDrag, verticalDown, pastTop, boxHeight);
        QCOMPARE(m.mode() == Mode::Drag, starts);
    }

    void refreshShortPullRetractsWithoutRefresh()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        QSignalSpy refreshes(&m, &RefreshIndicatorModel::refreshRequested);
        pull(m, 60); // a quarter of 400 is 100
        QCOMPARE(m.mode(), Mode::Drag);
        QCOMPARE(m.position(), 0.6);
        QCOMPARE(m.statusText(), QStringLiteral("下拉刷新"));
        m.scrollEnded();
        QCOMPARE(m.position(), 0.0);
        QVERIFY(m.positionAnimated());
        QCOMPARE(m.statusText(), QStringLiteral("下拉刷新"));
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);
        QCOMPARE(refreshes.count(), 0);
    }

    void refreshArmsAndDisarms()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        QSignalSpy refreshes(&m, &RefreshIndicatorModel::refreshRequested);
        pull(m, 120);
        QCOMPARE(m.mode(), Mode::Armed);
        QCOMPARE(m.position(), 1.0);
        QCOMPARE(m.statusText(), QStringLiteral("松开刷新"));
        m.scrollUpdated(true, -90, -30, 400); // back below the quarter
        QCOMPARE(m.mode(), Mode::Drag);
        QCOMPARE(m.statusText(), QStringLiteral("下拉刷新"));
        m.scrollEnded();
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);
        QCOMPARE(refreshes.count(), 0);
    }

    void refreshRunsOnceAndEndsDone()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        QSignalSpy refreshes(&m, &RefreshIndicatorModel::refreshRequested);
        pull(m, 110);
        m.scrollEnded();
        QCOMPARE(m.mode(), Mode::Refresh);
        QCOMPARE(m.statusText(), QStringLiteral("正在刷新..."));
        QCOMPARE(refreshes.count(), 1);
        // Pulls while refreshing start nothing; a second release does not refresh again.
        pull(m, 150);
        m.scrollEnded();
        QCOMPARE(refreshes.count(), 1);
        QCOMPARE(m.mode(), Mode::Refresh);
        m.finishRefresh();
        QCOMPARE(m.mode(), Mode::Done);
        QCOMPARE(m.statusText(), QStringLiteral("刷新完成"));
        pull(m, 150); // nor during the done phase
        m.scrollEnded();
        QCOMPARE(refreshes.count(), 1);
        clock.advance(Millis(200)); // a release in done retracts at once
        QCOMPARE(m.mode(), Mode::None);
        QCOMPARE(clock.pending(), 0);
    }

    void refreshDoneHoldsHalfASecond()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        pull(m, 110);
        m.scrollEnded();
        m.finishRefresh();
        clock.advance(Millis(499));
        QCOMPARE(m.mode(), Mode::Done);
        clock.advance(Millis(1));
        QCOMPARE(m.position(), 0.0); // retracting
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);
    }

    void refreshFailureEndsLikeSuccess()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        int calls = 0;
        m.setOnRefresh([&calls]() -> QCoro::Task<> {
            ++calls;
            throw std::runtime_error("offline");
            co_return;
        });
        pull(m, 110);
        m.scrollEnded();
        QCOMPARE(calls, 1);
        QCOMPARE(m.mode(), Mode::Done);
    }

    void refreshDismissRules()
    {
        test::QmlClockScope scope;
        FakeClock& clock = scope.clock;
        RefreshIndicatorModel m;
        scope.adopt(m);
        pull(m, 40);
        m.scrollUpdated(false, -30, 0, 400); // a settle dismisses a drag
        QCOMPARE(m.position(), 0.0);
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);

        pull(m, 120);
        m.scrollUpdated(false, -100, 0, 400); // but leaves an armed pull alone
        QCOMPARE(m.mode(), Mode::Armed);
        m.overscrolled(3, -100, 400); // past the far end
        QCOMPARE(m.position(), 0.0);
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);

        pull(m, 30);
        m.overscrolled(-80, 0, 400); // overscroll at the top adds to the pull
        QCOMPARE(m.mode(), Mode::Armed);
        m.scrollUpdated(true, 20, 0, 400); // scrolled down into the list
        clock.advance(Millis(200));
        QCOMPARE(m.mode(), Mode::None);
    }

    // ---- LoadingHUD ----
    void hudFirstMessageWins()
    {
        auto& hud = LoadingHud::instance();
        hud.show(QStringLiteral("正在加载数据..."));
        QVERIFY(!hud.showing()); // no host yet: nothing
        QObject host;
        hud.attachHost(&host);
        hud.show(QStringLiteral("正在加载数据..."));
        hud.show(QStringLiteral("点击背景关闭"), true);
        QVERIFY(hud.showing());
        QCOMPARE(hud.message(), QStringLiteral("正在加载数据..."));
        hud.barrierTapped(); // not dismissible
        QVERIFY(hud.showing());
        hud.hide();
        QVERIFY(!hud.showing());
        hud.hide(); // harmless
        hud.show(QStringLiteral("点击背景关闭"), true);
        hud.barrierTapped();
        QVERIFY(!hud.showing());
        hud.show(QStringLiteral("x"));
        hud.detachHost(&host); // the window goes: so does the card
        QVERIFY(!hud.showing());
    }

    // ---- the banner's marquee ----
    void marqueeTiming()
    {
        MarqueeModel m;
        m.setAvailableWidth(200);
        m.setTextWidth(200);
        QVERIFY(!m.scrolls()); // fits: stands still
        QCOMPARE(m.offsetAt(500), 0.0);
        m.setTextWidth(304); // a pass of 360 px: 10 s at 36 px/s, plus the ramps
        QVERIFY(m.scrolls());
        QCOMPARE(m.passDistance(), 360.0);
        QCOMPARE(m.passMs(), 10300);
        QCOMPARE(m.cycleMs(), 11500);
        QCOMPARE(m.offsetAt(0), 0.0);
        QCOMPARE(m.offsetAt(300), 5.4); // end of the speed-up
        QCOMPARE(m.offsetAt(1300), 5.4 + 36.0); // one second at full speed
        QVERIFY(qAbs(m.offsetAt(10299) - 360.0) < 0.01); // the repetition ends where the text was
        QCOMPARE(m.offsetAt(10800), 0.0); // pausing
        QCOMPARE(m.offsetAt(11500 + 1300), 5.4 + 36.0); // the next pass
        // Never backwards within a pass.
        double last = 0;
        for (int t = 0; t < 10300; t += 50) {
            QVERIFY(m.offsetAt(t) >= last);
            last = m.offsetAt(t);
        }
    }

    // ---- the external page's address rule ----
    void externalPageAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened"); // empty: invalid
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("https") << "https://example.com/a?b=1"
                               << "https://example.com/a?b=1";
        QTest::newRow("http") << "http://example.com"
                              << "http://example.com";
        QTest::newRow("capital scheme kept") << "HTTPS://Example.com/X"
                                             << "HTTPS://Example.com/X";
        QTest::newRow("other scheme") << "ftp://example.com"
                                      << "";
        QTest::newRow("javascript scheme") << "javascript://alert(1)"
                                           << "";
        QTest::newRow("file scheme") << "file:///etc/passwd"
                                     << "";
        QTest::newRow("host with a dot") << "example.com/news"
                                         << "https://example.com/news";
        QTest::newRow("digits only") << "12345"
                                     << "";
        QTest::newRow("single word") << "localhost"
                                     << "";
        QTest::newRow("unparsable") << "https://exa mple.com"
                                    << "";
    }
    void externalPageAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        QCOMPARE(validateAndFormatUrl(url).value_or(QString()), opened);
        WebViewPageController page;
        page.setUrl(url);
        QCOMPARE(page.valid(), !opened.isEmpty());
        QCOMPARE(page.displayAddress(), opened.isEmpty() ? url : opened);
    }

    // ---- The button a dialog's keyboard focus starts on ----
    void safeActionOfADialog_data()
    {
        QTest::addColumn<QVariantList>("actions");
        QTest::addColumn<int>("safe");
        const auto action = [](const char* label, bool primary, bool destructive) {
            return QVariant(QVariantMap{{"label", label}, {"isPrimary", primary}, {"isDestructive", destructive}});
        };
        QTest::newRow("cancel, then the red confirm")
            << QVariantList{action("再想想", false, false), action("确认退出", true, true)} << 0;
        QTest::newRow("the red confirm first")
            << QVariantList{action("确认", true, true), action("取消", false, false)} << 1;
        QTest::newRow("one button") << QVariantList{action("关闭", true, false)} << 0;
        QTest::newRow("two primaries, one red")
            << QVariantList{action("清空", true, true), action("知道了", true, false)} << 1;
        QTest::newRow("only a red one") << QVariantList{action("删除", true, true)} << 0;
        QTest::newRow("flags left out") << QVariantList{QVariantMap{{"isPrimary", true}}, QVariantMap{}} << 1;
        QTest::newRow("none") << QVariantList{} << -1;
    }
    void safeActionOfADialog()
    {
        QFETCH(QVariantList, actions);
        QFETCH(int, safe);
        QCOMPARE(widgets::BrandDialogs::safeAction(actions), safe);
    }

    // Where a question's line may end: after a clause's punctuation (and the brackets that close
    // with it) or at a space; never inside a clause, nor before punctuation.
    void clauseBreaks_data()
    {
        QTest::addColumn<QString>("text"); // "|" marks the place asked about
        QTest::addColumn<bool>("allowed");
        QTest::newRow("after a question mark") << "清除吗？|此操作" << true;
        QTest::newRow("after a comma") << "登录状态，|已购买" << true;
        QTest::newRow("inside a word") << "不可恢|复。" << false;
        QTest::newRow("before the full stop") << "不可恢复|。" << false;
        QTest::newRow("after a closed quote and its stop") << "「好」。|下一句" << true;
        QTest::newRow("between the stop and its closer") << "他说：「好。|」" << false;
        QTest::newRow("before a closing bracket") << "设备「Pixel 8|」吗" << false;
        QTest::newRow("at a space") << "张三的 |MacBook" << true;
        QTest::newRow("the end") << "完。|" << true;
    }
    void clauseBreaks()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        const qsizetype at = text.indexOf(u'|');
        QCOMPARE(widgets::clauseBreakAt(text.remove(at, 1), at), allowed);
    }

    // A line that would end inside a clause is narrowed to the clause's end; a clause longer
    // than a line keeps the full width and breaks as the text would.
    void clauseLineWidths()
    {
        QFont font;
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        const QString twoClauses = QStringLiteral("确定要清除所有测速记录吗？此操作不可恢复。");
        const qreal width = metrics.horizontalAdvance(twoClauses.left(16)) + 1;
        const QVariantList narrowed = widgets::clauseLineWidths(twoClauses, font, width);
        QCOMPARE(narrowed.size(), 1);
        QVERIFY2(narrowed[0].toReal() < width, qPrintable(narrowed[0].toString()));
        QVERIFY(narrowed[0].toReal() >= metrics.horizontalAdvance(twoClauses.left(13)));
        const QString oneClause = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
        for (const QVariant& w : widgets::clauseLineWidths(oneClause, font, width)) QCOMPARE(w.toReal(), width);
        QVERIFY(widgets::clauseLineWidths(QStringLiteral("短句。"), font, width).isEmpty());
    }

    // ---- showBrandConfirmDialog ----
    void confirmResults_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 none
        QTest::newRow("confirm") << QVariant(true) << 1;
        QTest::newRow("cancel") << QVariant(false) << 0;
        QTest::newRow("barrier or Escape") << QVariant() << -1;
        QTest::newRow("not a boolean") << QVariant(QStringLiteral("true")) << -1;
    }
    void confirmResults()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, expected);
        auto& dialogs = BrandDialogs::instance();
        QObject host;
        dialogs.attachHost(&host);
        auto task = showBrandConfirmDialog(QStringLiteral("退出登录"), QStringLiteral("确定要退出吗？"),
                                           QStringLiteral("退出"), QStringLiteral("取消"));
        const QVariantMap q = dialogs.current();
        QCOMPARE(q.value("title").toString(), QStringLiteral("退出登录"));
        QCOMPARE(q.value("confirmText").toString(), QStringLiteral("退出"));
        dialogs.answer(q.value("id").toInt() + 100, true); // a stale id changes nothing
        QVERIFY(!dialogs.current().isEmpty());
        dialogs.answer(q.value("id").toInt(), answer);
        const ConfirmResult result = test::await(std::move(task));
        QCOMPARE(result.has_value() ? int(*result) : -1, expected);
        QVERIFY(dialogs.current().isEmpty());
        dialogs.detachHost(&host);
    }
    void confirmWithoutWindowOrAfterItIsNone()
    {
        auto& dialogs = BrandDialogs::instance();
        QCOMPARE(test::await(showBrandConfirmDialog("a", "b", "c", "d")), ConfirmResult());
        QObject host;
        dialogs.attachHost(&host);
        auto first = showBrandConfirmDialog("1", "b", "c", "d");
        auto second = showBrandConfirmDialog("2", "b", "c", "d"); // waits its turn
        QCOMPARE(dialogs.current().value("title").toString(), QStringLiteral("1"));
        dialogs.detachHost(&host);
        QCOMPARE(test::await(std::move(first)), ConfirmResult());
        QCOMPARE(test::await(std::move(second)), ConfirmResult());
    }

    // ---- flags ----
    void flagCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("alpha2");
        QTest::newRow("alpha-2") << "JP"
                                 << "jp";
        QTest::newRow("alpha-2 lower") << "us"
                                       << "us";
        QTest::newRow("alpha-3") << "DEU"
                                 << "de";
        QTest::newRow("alpha-3 lower") << "gbr"
                                       << "gb";
        QTest::newRow("unknown") << "ZZ"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("path") << "../x"
                              << "";
    }
    void flagCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, alpha2);
        CountryFlags flags;
        QCOMPARE(flags.alpha2(code), alpha2);
        const QString source = flags.source(code);
        QCOMPARE(source.isEmpty(), alpha2.isEmpty());
        if (!source.isEmpty()) QVERIFY(source.endsWith(u'/' + alpha2 + QStringLiteral(".svg")));
    }
    void flagTableMissingOrBroken()
    {
        QTemporaryDir dir;
        CountryFlags missing(dir.path(), dir.filePath("none.json"));
        QCOMPARE(missing.source("DEU"), QString());
        QFile broken(dir.filePath("broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"3166-1\": [1, {\"alpha_2\": 5}");
        broken.close();
        CountryFlags bad(dir.path(), broken.fileName());
        QCOMPARE(bad.alpha2("DEU"), QString());
    }

    // ---- notice HTML ----
    void noticeHtmlFetchesNothing()
    {
        const QString html =
            QStringLiteral("<p>维护 <b>通知</b></p><img src=\"http://198.51.100.1/x.png\"><script>alert(1)</script>"
                           "<p style=\"background-image:url(http://198.51.100.1/y.png)\">x</p>"
                           "<table background=\"http://198.51.100.1/z.png\"><tr><td>t</td></tr></table>"
                           "<a href=\"https://example.com\">链接</a><STYLE>p{}</STYLE>");
        const QString safe = sanitizeNoticeHtml(html);
        QVERIFY(!safe.contains(QStringLiteral("198.51.100.1")));
        QVERIFY(!safe.contains(QStringLiteral("alert")));
        QVERIFY(!safe.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
        QVERIFY(safe.contains(QStringLiteral("<b>通知</b>")));
        QVERIFY(safe.contains(QStringLiteral("链接")));
        // Words in the text are not attributes.
        QCOMPARE(sanitizeNoticeHtml(QStringLiteral("<p>the background src=1 data</p>")),
                 QStringLiteral("<p>the background src=1 data</p>"));
    }
    // The body is rebuilt from a parse: the exact output shows what survives.
    void noticeHtmlRebuilt_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("safe");
        const QString far = QStringLiteral("http://198.51.100.1/x.png");
        // A ">" inside a quoted value does not end the tag: what follows is still an attribute.
        QTest::newRow("quoted > then background")
            << "<table><tr><td title=\">\" background=\"" + far + "\">t</td></tr></table>"
            << "<table><tr><td>t</td></tr></table>";
        QTest::newRow("quoted > then style url") << "<p title=\">\" style=\"background-image:url(" + far + ")\">t</p>"
                                                 << "<p>t</p>";
        QTest::newRow("single-quoted > then bare background") << "<td title='a>b' background=" + far + ">t</td>"
                                                              << "<td>t</td>";
        // Entities and CSS tricks are undone before the check.
        QTest::newRow("entity in url(") << "<p style=\"background-image:u&#114;l(" + far + ")\">t</p>"
                                        << "<p>t</p>";
        QTest::newRow("hex entity, no semicolon") << "<p style=\"background:u&#x72l(" + far + ")\">t</p>"
                                                  << "<p>t</p>";
        QTest::newRow("named entity for (") << "<p style=\"background:url&lpar;" + far + ")\">t</p>"
                                            << "<p>t</p>";
        QTest::newRow("css escape") << "<p style=\"background-image:u\\72l(" + far + ")\">t</p>"
                                    << "<p>t</p>";
        QTest::newRow("css comment") << "<p style=\"background-image:ur/**/l(" + far + ")\">t</p>"
                                     << "<p>t</p>";
        QTest::newRow("encoded scheme in background")
            << "<table background=\"&#104;ttp://198.51.100.1/x.png\"><tr><td>t</td></tr></table>"
            << "<table><tr><td>t</td></tr></table>";
        QTest::newRow("body background") << "<body background=\"" + far + "\">t</body>"
                                         << "t";
        QTest::newRow("first of a repeated name counts")
            << "<p style=\"background:url(" + far + ")\" style=\"color:red\">t</p>"
            << "<p>t</p>";
        // Fetching and active elements go, with their content where it is code or a document.
        QTest::newRow("img, bare src") << "a<IMG SRC=" + far + ">b"
                                       << "ab";
        QTest::newRow("link stylesheet") << "<link rel=stylesheet href=\"" + far + "\">t"
                                         << "t";
        QTest::newRow("style block with import") << "<style>@import url(" + far + ");</style>t"
                                                 << "t";
        QTest::newRow("script with > inside") << "<script>if (a > b) x = '</p>';</script >t"
                                              << "t";
        QTest::newRow("script never closed") << "t<script>document.write(1)"
                                             << "t";
        QTest::newRow("svg image") << "<svg><image href=\"" + far + "\"/></svg>t"
                                   << "t";
        QTest::newRow("comment hides a tag") << "<!-- <img src=" + far + "> -->t<!-- open"
                                             << "t";
        QTest::newRow("tag cut off by the end") << "t<p title=\"x"
                                                << "t";
        QTest::newRow("end tag with a quoted >") << "<p>t</p title=\">\">u"
                                                 << "<p>t</p>u";
        // Links stay inert and readable; only web and mail addresses are kept.
        QTest::newRow("javascript link") << "<a href=\"javascript:alert(1)\">x</a>"
                                         << "<a>x</a>";
        QTest::newRow("link with an encoded quote") << "<a href=\"https://x.example/&quot; onclick=&quot;y\">x</a>"
                                                    << "<a href=\"https://x.example/&quot; onclick=&quot;y\">x</a>";
        QTest::newRow("link query kept") << "<A HREF='HTTPS://x.example/?a=1&amp;b=2'>x</A>"
                                         << "<a href=\"HTTPS://x.example/?a=1&amp;b=2\">x</a>";
        // Formatting survives, written out canonically.
        QTest::newRow("plain styles kept")
            << "<p style=\"COLOR: #DC2626; font-weight:bold; background-image:url(x)\">t</p>"
            << "<p style=\"color:#DC2626;font-weight:bold\">t</p>";
        QTest::newRow("rgb colour") << "<span style=\"color:rgb(1, 2, 3)\">t</span>"
                                    << "<span style=\"color:rgb(1, 2, 3)\">t</span>";
        QTest::newRow("table attributes")
            << "<table border=1 onclick=x><tr><td colspan=\"2\" align=\"CENTER\" width=9>t</td></tr></table>"
            << "<table border=\"1\"><tr><td colspan=\"2\" align=\"center\">t</td></tr></table>";
        QTest::newRow("void tags") << "a<br/>b<hr>c</br>"
                                   << "a<br>b<hr>c";
        QTest::newRow("text stays text") << "1 < 2 &amp; 3 > 2 &lt;img src=x&gt; &bogus; &#0;"
                                         << "1 &lt; 2 &amp; 3 &gt; 2 &lt;img src=x&gt; &amp;bogus; \uFFFD";
        QTest::newRow("named entities") << "a&nbsp;b&mdash;c"
                                        << "a\u00A0b\u2014c";
    }
    void noticeHtmlRebuilt()
    {
        QFETCH(QString, html);
        QFETCH(QString, safe);
        QCOMPARE(sanitizeNoticeHtml(html), safe);
    }
    void noticeAccentColours()
    {
        // #DC2626 towards #B45309 at 0.22, then towards white at 0.18 in the dark theme
        // (channels truncated, like every blend of the theme).
        QCOMPARE(noticeAccent(false).name(), QStringLiteral("#d32f1f"));
        QCOMPARE(noticeAccent(true).name(), QStringLiteral("#da5447"));
    }

    // ---- icons ----
    void tintKeepsShape()
    {
        QImage image(4, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(10, 200, 30, 255));
        image.setPixel(1, 0, qRgba(0, 0, 0, 0));
        image.setPixel(2, 0, qRgba(255, 255, 255, 128));
        image.setPixel(3, 0, qRgba(1, 2, 3, 255));
        const QImage tinted = tintImage(image, QColor("#DC2626")).convertToFormat(QImage::Format_ARGB32);
        for (int x = 0; x < 4; ++x) QCOMPARE(qAlpha(tinted.pixel(x, 0)), qAlpha(image.pixel(x, 0)));
        QCOMPARE(QColor(tinted.pixel(0, 0)).name(), QStringLiteral("#dc2626"));
        QCOMPARE(QColor(tinted.pixel(3, 0)).name(), QStringLiteral("#dc2626"));
        const QImage soft = softenLogo(image);
        QCOMPARE(qAlpha(soft.pixel(0, 0)), 217); // 0.85 of 255
        QCOMPARE(qGreen(soft.pixel(0, 0)), 192);
    }
    /// Mean colour of the fully covered pixels of `image` whose `coordinate` (x or y) lies in [from, to).
    static QColor meanCovered(const QImage& image, bool alongX, int from, int to)
    {
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int c = alongX ? x : y;
                const QRgb p = image.pixel(x, y);
                if (c < from || c >= to || qAlpha(p) != 255) continue;
                r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
            }
        return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
    }
    void gradientTextFillsItsGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        QTest::newRow("title, top to bottom") << "Tavrel" << true << QColor("#FFFFFF") << QColor("#A0A0A0");
        QTest::newRow("slogan, left to right")
            << "极速网络 畅享无限" << false << QColor("#7C3AED") << QColor("#3B82F6");
    }
    void gradientTextFillsItsGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(bool, vertical);
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        GradientText item;
        QFont font;
        font.setPixelSize(32);
        font.setBold(true);
        item.setFont(font);
        item.setText(text);
        item.setVertical(vertical);
        item.setFrom(from);
        item.setTo(to);
        // Its size is the text's, so a layout can centre it like a Text.
        QCOMPARE(item.implicitWidth(), std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
        QCOMPARE(item.implicitHeight(), std::ceil(QFontMetricsF(font).height()));
        // Built by a page, part by part, it measures itself once, when complete.
        GradientText built;
        auto* status = static_cast<QQmlParserStatus*>(&built);
        status->classBegin();
        built.setFont(font);
        built.setText(text);
        QCOMPARE(built.implicitWidth(), 0.0);
        status->componentComplete();
        QCOMPARE(built.implicitWidth(), item.implicitWidth());
        QCOMPARE(built.implicitHeight(), item.implicitHeight());
        item.setSize(QSizeF(item.implicitWidth(), item.implicitHeight()));
        QImage image(item.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            item.paint(&painter);
        }
        // The glyphs are drawn, in the first colour at the start and the second at the end.
        const int extent = vertical ? image.height() : image.width();
        const QColor start = meanCovered(image, !vertical, 0, extent / 3);
        const QColor end = meanCovered(image, !vertical, extent - extent / 3, extent);
        QVERIFY(start.isValid() && end.isValid());
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        QVERIFY2(distance(start, from) < distance(start, to), qPrintable(start.name()));
        QVERIFY2(distance(end, to) < distance(end, from), qPrintable(end.name()));
    }
    void ownAssetsLoad()
    {
        for (const char* name : {"assets/images/cat.svg", "assets/images/cat_idle.svg", "assets/icons/paw.svg",
                                 "assets/icons/lock.svg", "assets/icons/crown.svg", "assets/icons/fa-box-open.svg"})
            QVERIFY2(!loadImage(QStringLiteral("qrc:/") + QLatin1String(name), QSize(24, 24)).isNull(), name);
        QVERIFY(loadImage(QStringLiteral("qrc:/assets/images/cat.png"), QSize(24, 24)).isNull());
    }
    // Whether the source can be read is known as it is set, from its header; a drawing that
    // only fails when it is drawn reports so at its first paint, and the fallback shows.
    void brandImageKnowsItsSourceAtOnce()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath("broken.svg");
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><path d=");
        }
        QVERIFY(canReadImage(QStringLiteral("qrc:/assets/images/cat.svg")));
        QVERIFY(!canReadImage(QStringLiteral("qrc:/assets/images/cat.png")));
        QVERIFY(!canReadImage(QString()));

        BrandImage item;
        item.setSize(QSizeF(24, 24));
        item.setFallbackSource(QStringLiteral("qrc:/assets/icons/paw.svg"));
        item.setFallbackColor(Qt::black);
        QSignalSpy loadedChanged(&item, &BrandImage::loadedChanged);
        item.setSource(QStringLiteral("qrc:/assets/images/cat.svg"));
        QVERIFY(item.loaded());
        item.setSource(QStringLiteral("qrc:/assets/images/cat.png"));
        QVERIFY(!item.loaded());
        item.setSource(QUrl::fromLocalFile(broken).toString());
        QVERIFY(item.loaded());
        loadedChanged.clear();
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            item.paint(&painter);
        }
        QTRY_COMPARE(loadedChanged.size(), 1);
        QVERIFY(!item.loaded());
        // The paw was drawn in the source's place.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }
};

QTEST_MAIN(TestWidgetLogic)
#include "tst_widget_logic.moc"
