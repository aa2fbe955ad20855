#include <QTest>

#include "base/platform/clipboard.h"
#include "base/platform/preference_storage.h"
#include "app/core/platform/system_tray.h"
#include "app/core/platform/window_manager.h"
#include "base/preferences/preference_store.h"
#include "app/feature/desktop/model/desktop_close_behavior.h"
#include "app/feature/desktop/notifier/desktop_controllers.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/hang.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::desktop;
using platform::FakeSystemTray;
using platform::FakeWindowManager;
using platform::PlatformError;
using platform::TrayEvent;

namespace {

/// The engine behind the quit sequence: its stop succeeds, fails or never ends.
class FakeEngine {
public:
    enum class Stop { stops, fails, hangs };
    Stop mode = Stop::stops;
    int stops = 0;
    bool stopped = false;

    QCoro::Task<> stop()
    {
        ++stops;
        switch (mode) {
        case Stop::stops: stopped = true; co_return;
        case Stop::fails: throw std::runtime_error("engine refused to stop");
        case Stop::hangs: co_await m_never.wait(); co_return;
        }
    }

private:
    test::Hang m_never;
};

struct Desktop {
    std::shared_ptr<FakeWindowManager> window = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeSystemTray> tray = std::make_shared<FakeSystemTray>();
    std::shared_ptr<test::RecordingStore> store = std::make_shared<test::RecordingStore>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    FakeClock clock;
    std::unique_ptr<di::Container> c;

    explicit Desktop(std::optional<QString> storedBehavior = std::nullopt)
    {
        if (storedBehavior) store->set(QStringLiteral("desktop_close_behavior"), *storedBehavior);
        const auto engineRef = engine;
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            platform::windowManagerProvider.overrideWithValue(window),
            platform::systemTrayProvider.overrideWithValue(tray),
            preferenceStorageProvider.overrideWithValue(store),
            clockProvider.overrideWithValue(&clock),
            desktopTunShutdownProvider.overrideWithValue(DesktopTunShutdown([engineRef] { return engineRef->stop(); })),
        });
        test::await(c->future(sharedPreferencesProvider));
    }

    std::shared_ptr<DesktopWindowController> windowController() { return c->read(desktopWindowControllerProvider); }
    std::shared_ptr<DesktopSystemTrayController> trayController()
    {
        return c->read(desktopSystemTrayControllerProvider);
    }

    /// Both start-up steps, as start-up runs them.
    void start()
    {
        test::await(windowController()->init());
        test::await(trayController()->init());
        window->calls.clear();
        tray->calls.clear();
    }

    /// Lets queued continuations run (detached actions finish within one loop turn here).
    static void settle() { QCoreApplication::processEvents(); }
};

QStringList desktopLines(const test::LogCapture& log)
{
    QStringList out;
    for (const auto& m : log.messages())
        if (m.startsWith("[DesktopWindow]")) out << m;
    return out;
}

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT

private slots:
    void windowSetUpIsFixedCentredAndOnce()
    {
        Desktop d;
        const auto controller = d.windowController();
        test::await(controller->init());
        // Without a UI engine the first frame counts as drawn: the close button is taken over first.
        QCOMPARE(d.window->calls,
                 (QStringList{"setPreventClose:true", "ensureInitialized", "setTitle:Tavrel", "setMinimumSize:400x740",
                              "setMaximumSize:400x740", "setSize:400x740", "setResizable:false",
                              "waitUntilReadyToShow:400x740:center", "show", "focus"}));
        QVERIFY(d.window->shownWith.transparentBackground);
        QVERIFY(!d.window->shownWith.skipTaskbar);
        QCOMPARE(d.window->shownWith.titleBarStyle, QStringLiteral("normal"));
        QVERIFY(!d.window->resizable);
        QCOMPARE(d.window->minimumSize, d.window->maximumSize);

        test::await(controller->init());
        QCOMPARE(d.window->calls.size(), 10);
    }

    // A failed step reaches the caller and is not retried, but the close button and the tray
    // clicks work all the same: they do not depend on the rest of the set-up.
    void failedSetUpKeepsCloseAndTrayWorking_data()
    {
        QTest::addColumn<QString>("windowStep");
        QTest::addColumn<QString>("trayStep");
        QTest::newRow("window not ready") << "ensureInitialized"
                                          << "";
        QTest::newRow("title refused") << "setTitle"
                                       << "";
        QTest::newRow("show refused") << "show"
                                      << "";
        QTest::newRow("tray icon refused") << ""
                                           << "setIcon";
        QTest::newRow("both fail") << "setTitle"
                                   << "setContextMenu";
    }
    void failedSetUpKeepsCloseAndTrayWorking()
    {
        QFETCH(QString, windowStep);
        QFETCH(QString, trayStep);
        Desktop d(QStringLiteral("quitApp"));
        d.window->failing = windowStep;
        d.tray->failing = trayStep;
        const auto window = d.windowController();
        const auto tray = d.trayController();
        if (windowStep.isEmpty()) test::await(window->init());
        else QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(window->init()));
        if (trayStep.isEmpty()) test::await(tray->init());
        else QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(tray->init()));
        QVERIFY(window->initialized());
        QVERIFY(tray->initialized());
        d.window->failing.clear();
        d.tray->failing.clear();

        // Not retried.
        const QStringList before = d.window->calls;
        test::await(window->init());
        QCOMPARE(d.window->calls, before);

        // The tray's left click shows the window, its right click pops the menu up.
        test::await(window->close());
        d.tray->click(TrayEvent::leftMouseDown);
        QTRY_VERIFY(d.window->visible && d.window->focused);
        d.tray->click(TrayEvent::rightMouseDown);
        QTRY_COMPARE(d.tray->popUps, 1);

        // The close button runs the quit sequence instead of closing the window by itself.
        QVERIFY(d.window->preventClose);
        d.window->pressClose();
        QTRY_VERIFY(d.window->destroyed);
        QCOMPARE(d.engine->stops, 1);
    }

    void trayHasIconTooltipAndMenu()
    {
        Desktop d;
        test::await(d.trayController()->init());
        QCOMPARE(d.tray->calls,
                 (QStringList{"setIcon:assets/images/tray_icon.svg", "setToolTip:Tavrel", "setContextMenu"}));
        QCOMPARE(d.tray->menu.size(), 3);
        QCOMPARE(d.tray->menu[0].label, QStringLiteral("控制台"));
        QCOMPARE(d.tray->menu[1].kind, platform::TrayMenuItem::Kind::separator);
        QCOMPARE(d.tray->menu[2].label, QStringLiteral("退出"));
        test::await(d.trayController()->init());
        QCOMPARE(d.tray->calls.size(), 3);
    }

    void trayClicksAndConsoleChoice()
    {
        Desktop d;
        d.start();
        test::await(d.windowController()->close());
        QVERIFY(!d.window->visible);

        d.tray->click(TrayEvent::leftMouseDown);
        QTRY_VERIFY(d.window->visible && d.window->focused);

        d.tray->click(TrayEvent::rightMouseDown);
        QTRY_COMPARE(d.tray->popUps, 1);

        test::await(d.windowController()->close());
        d.tray->click(TrayEvent::other);
        Desktop::settle();
        QVERIFY(!d.window->visible);
        QCOMPARE(d.tray->popUps, 1);

        d.tray->choose(QStringLiteral("open"));
        QTRY_VERIFY(d.window->visible && d.window->focused);
    }

    void quitSequence_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("engineStopped");
        QTest::newRow("engine stops") << int(FakeEngine::Stop::stops) << true;
        QTest::newRow("engine fails") << int(FakeEngine::Stop::fails) << false;
    }

    void quitSequence()
    {
        QFETCH(int, mode);
        QFETCH(bool, engineStopped);
        test::LogCapture log;
        Desktop d;
        d.start();
        d.engine->mode = FakeEngine::Stop(mode);
        test::await(d.windowController()->quit());
        QCOMPARE(d.engine->stops, 1);
        QCOMPARE(d.engine->stopped, engineStopped);
        QCOMPARE(d.tray->calls, QStringList{"destroy"});
        QVERIFY(!d.tray->present);
        QVERIFY(d.window->destroyed);
        QVERIFY(!d.windowController()->quitting());
        // The session's end asking again before the loop ends: the quit is not run twice.
        test::await(d.windowController()->quit());
        QCOMPARE(d.engine->stops, 1);
        QCOMPARE(d.tray->calls, QStringList{"destroy"});
        QCOMPARE(d.window->calls.count("destroy"), 1);
        const QStringList lines = desktopLines(log);
        QCOMPARE(lines.first(), QStringLiteral("[DesktopWindow] application quit requested"));
        // The tray icon goes with the window, before the wait for the engine's stop, whose end
        // is said as it was.
        QCOMPARE(lines.at(1), QStringLiteral("[DesktopWindow] system tray destroyed"));
        QCOMPARE(lines.last(),
                 engineStopped ? QStringLiteral("[DesktopWindow] desktop TUN shutdown completed")
                               : QStringLiteral("[DesktopWindow] desktop TUN shutdown failed: engine "
                                                "refused to stop"));
    }

    void quitWithAHangingEngineEndsAfterTwelveSeconds()
    {
        Desktop d;
        d.start();
        d.engine->mode = FakeEngine::Stop::hangs;
        d.tray->choose(QStringLiteral("quit"));
        Desktop::settle();
        QCOMPARE(d.engine->stops, 1);
        QVERIFY(d.windowController()->quitting());
        // The window went at once, not with the end of the wait.
        QVERIFY(!d.window->visible);
        QCOMPARE(d.window->calls.first(), QStringLiteral("hide"));
        // And the tray icon with it: nothing brings back a window whose pages do nothing.
        QVERIFY(!d.tray->present);
        test::await(d.windowController()->open());
        QVERIFY(!d.window->visible);

        // A second request while the first waits (tray menu and close button together).
        d.tray->choose(QStringLiteral("quit"));
        test::await(d.windowController()->quit());
        Desktop::settle();
        QCOMPARE(d.engine->stops, 1);

        d.clock.advance(Millis(11999));
        QVERIFY(!d.window->destroyed);
        d.clock.advance(Millis(1));
        QVERIFY(d.window->destroyed);
        QCOMPARE(d.window->calls.count("destroy"), 1);
        QCOMPARE(d.tray->calls.count("destroy"), 1);
        QVERIFY(!d.windowController()->quitting());
    }

    void failingTrayRemovalClearsQuittingAndReachesTheCaller()
    {
        Desktop d;
        d.start();
        d.tray->failing = "destroy";
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(d.windowController()->quit()));
        QVERIFY(!d.window->destroyed);
        QVERIFY(!d.windowController()->quitting());
        d.tray->failing.clear();
        test::await(d.windowController()->quit());
        QVERIFY(d.window->destroyed);
        QCOMPARE(d.engine->stops, 2);
    }

    void closeButtonFollowsTheStoredBehaviour_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<QString>("outcome"); // quits, hides or minimises
        QTest::newRow("nothing stored") << std::optional<QString>() << true << "hides";
        QTest::newRow("minimizeToTray") << std::optional<QString>("minimizeToTray") << true << "hides";
        QTest::newRow("quitApp") << std::optional<QString>("quitApp") << true << "quits";
        QTest::newRow("other letter case") << std::optional<QString>("QuitApp") << true << "hides";
        QTest::newRow("unknown text") << std::optional<QString>("exit") << true << "hides";
        // No tray to come back from: the window is minimised, never hidden for good.
        QTest::newRow("minimizeToTray, no tray") << std::optional<QString>("minimizeToTray") << false << "minimises";
        QTest::newRow("quitApp, no tray") << std::optional<QString>("quitApp") << false << "quits";
    }

    void closeButtonFollowsTheStoredBehaviour()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, trayHost);
        QFETCH(QString, outcome);
        Desktop d(stored);
        d.tray->available = trayHost;
        d.start();
        d.window->visible = true;
        QVERIFY(d.window->preventClose);
        d.window->pressClose();
        if (outcome == "quits") QTRY_VERIFY(d.window->destroyed);
        if (outcome == "hides") QTRY_VERIFY(!d.window->visible);
        if (outcome == "minimises") {
            QTRY_VERIFY(d.window->minimized);
            QVERIFY(d.window->visible);
            QVERIFY(!d.window->calls.contains("hide"));
        }
        QCOMPARE(d.engine->stops, outcome == "quits" ? 1 : 0);
        QCOMPARE(d.tray->present, outcome != "quits");
    }

    // The system ending the program (a signal, the session's end) quits whatever the close
    // button does: the engine stops, the tray icon and the window go.
    void theSystemsEndQuitsWhateverTheCloseBehaviour()
    {
        Desktop d(QStringLiteral("minimizeToTray"));
        d.start();
        d.window->visible = true;
        emit d.window->quitRequested();
        QTRY_VERIFY(d.window->destroyed);
        QCOMPARE(d.engine->stops, 1);
        QVERIFY(!d.tray->present);
    }

    void choosingQuitAppMakesTheNextCloseQuit()
    {
        Desktop d;
        d.start();
        const auto behavior = d.c->notifier(desktopCloseBehaviorProvider);
        QCOMPARE(behavior->state(), DesktopCloseBehavior::minimizeToTray);
        test::await(behavior->update(DesktopCloseBehavior::quitApp));
        QCOMPARE(d.store->get("desktop_close_behavior"), std::optional<QVariant>(QStringLiteral("quitApp")));
        d.window->pressClose();
        QTRY_VERIFY(d.window->destroyed);
    }

    void behaviourNamesReadBackExactly()
    {
        using B = DesktopCloseBehavior;
        QCOMPARE(desktopCloseBehaviorFromStorage("quitApp", B::minimizeToTray), B::quitApp);
        QCOMPARE(desktopCloseBehaviorFromStorage("minimizeToTray", B::quitApp), B::minimizeToTray);
        QCOMPARE(desktopCloseBehaviorFromStorage("quitapp", B::minimizeToTray), B::minimizeToTray);
        QCOMPARE(desktopCloseBehaviorFromStorage("", B::quitApp), B::quitApp);
        QCOMPARE(desktopCloseBehaviorName(B::quitApp), QStringLiteral("quitApp"));
    }
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktop_window.moc"
