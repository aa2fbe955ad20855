#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "base/platform/preference_storage.h"
#include "app/core/platform/system_tray.h"
#include "app/core/platform/window_manager.h"
#include "base/preferences/preference_store.h"
#include "app/feature/desktop/notifier/desktop_controllers.h"
#include "host/system_tray_plugin.h"
#include "host/window_manager_plugin.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/busy_machine.h"

using namespace tavrel;
using namespace tavrel::desktop;

// A real window on a virtual X display, driven through the same channels the program uses.
class TestDesktopXvfb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TAVREL_NO_XVFB")) QSKIP("xvfb-run is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void trayMenuShowsAndQuitEndsTheWindow()
    {
        QTemporaryDir assets;
        QVERIFY(QDir(assets.path()).mkpath("assets/images"));
        QVERIFY(QFile::copy(TAVREL_TRAY_ICON, assets.filePath("assets/images/tray_icon.svg")));

        vespral::BinaryMessenger messenger;
        auto* window = new QQuickWindow;
        window->setGeometry(10, 10, 400, 740);
        QPointer<QQuickWindow> alive(window);
        auto* windowPlugin = new host::WindowManagerPlugin(&messenger, window, window);
        Q_UNUSED(windowPlugin);
        host::SystemTrayPlugin trayPlugin(&messenger, assets.path());

        int engineStops = 0;
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            platform::windowManagerProvider.overrideWithValue(
                std::shared_ptr<platform::WindowManager>(std::make_shared<platform::ChannelWindowManager>(&messenger))),
            platform::systemTrayProvider.overrideWithValue(
                std::shared_ptr<platform::SystemTray>(std::make_shared<platform::ChannelSystemTray>(&messenger))),
            preferenceStorageProvider.overrideWithValue(std::make_shared<test::RecordingStore>()),
            desktopTunShutdownProvider.overrideWithValue(DesktopTunShutdown([&engineStops]() -> QCoro::Task<> {
                ++engineStops;
                co_return;
            })),
        });
        test::await(c->future(sharedPreferencesProvider), test::kSettleLimitMs);
        test::await(c->read(desktopWindowControllerProvider)->init(), test::kSettleLimitMs);
        test::await(c->read(desktopSystemTrayControllerProvider)->init(), test::kSettleLimitMs);

        QVERIFY(QTest::qWaitForWindowExposed(window, test::kSettleLimitMs));
        QCOMPARE(window->title(), QStringLiteral("Tavrel"));
        QCOMPARE(window->size(), QSize(400, 740));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QVERIFY(trayPlugin.icon());
        QCOMPARE(trayPlugin.icon()->toolTip(), QStringLiteral("Tavrel"));
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            qInfo("no tray host on this display: the menu is popped up through the plug-in, as a right click would");

        // The right click the tray host would deliver; the menu is a real pop-up window.
        emit trayPlugin.icon()->activated(QSystemTrayIcon::Context);
        QMenu* menu = trayPlugin.menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        const auto actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("控制台"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("退出"));

        // The close button hides to the tray (nothing stored) where a tray host runs, and
        // "控制台" brings it back; with none (the bare display) it minimises the window, which
        // could not be found again hidden.
        window->close();
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QTRY_VERIFY(!window->isVisible());
        } else {
            QTRY_VERIFY(window->windowStates() & Qt::WindowMinimized);
            QVERIFY(window->isVisible());
        }
        QVERIFY(alive);
        menu->hide();
        actions[0]->trigger();
        QTRY_VERIFY(window->isVisible() && !(window->windowStates() & Qt::WindowMinimized));

        actions[2]->trigger();
        QTRY_VERIFY(!alive);
        QCOMPARE(engineStops, 1);
        QVERIFY(!trayPlugin.icon());
    }
};

QTEST_MAIN(TestDesktopXvfb)
#include "tst_desktop_xvfb.moc"
