#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "base/platform/clipboard.h"
#include "app/core/platform/system_tray.h"
#include "app/core/platform/window_manager.h"
#include "host/system_tray_plugin.h"
#include "host/window_manager_plugin.h"
#include "tests/support/await.h"

using namespace tavrel;
using platform::PlatformError;

class TestDesktopPlugins : public QObject {
    Q_OBJECT

private slots:
    void windowCallsReachTheWindow()
    {
        vespral::BinaryMessenger messenger;
        auto* window = new QQuickWindow;
        QPointer<QQuickWindow> guard(window);
        host::WindowManagerPlugin plugin(&messenger, window);
        platform::ChannelWindowManager manager(&messenger);

        test::await(manager.ensureInitialized());
        test::await(manager.setTitle(QStringLiteral("Tavrel")));
        test::await(manager.setSize(QSize(400, 740)));
        test::await(manager.setResizable(false));
        platform::WindowOptions options;
        options.size = QSize(400, 740);
        options.center = true;
        options.transparentBackground = true;
        test::await(manager.waitUntilReadyToShow(options));
        test::await(manager.show());

        QCOMPARE(window->title(), QStringLiteral("Tavrel"));
        QCOMPARE(window->size(), QSize(400, 740));
        QCOMPARE(window->minimumSize(), QSize(400, 740));
        QCOMPARE(window->maximumSize(), QSize(400, 740));
        QCOMPARE(window->color(), QColor(Qt::transparent));
        QVERIFY(window->isVisible());
        const QRect area = window->screen()->availableGeometry();
        QCOMPARE(QRect(window->position(), window->size()).center(), area.center());

        test::await(manager.minimize());
        QVERIFY(window->windowStates() & Qt::WindowMinimized);
        test::await(manager.show());
        QVERIFY(!(window->windowStates() & Qt::WindowMinimized));

        test::await(manager.hide());
        QVERIFY(!window->isVisible());
        delete window;
    }

    // The host's "the system ends the program" reaches the application's window manager; the
    // host hears whether anything there will quit (before start-up takes the window over,
    // nothing does, and the host ends the program itself).
    void theSystemsEndIsReportedAndTheHostHearsWhetherItWasTaken()
    {
        vespral::BinaryMessenger messenger;
        std::optional<bool> handled;
        // What the host hears; nothing when no answer came.
        const auto report = [&]() -> std::optional<bool> {
            handled.reset();
            host::WindowManagerPlugin::reportQuit(&messenger, [&](bool taken) { handled = taken; });
            QTest::qWaitFor([&] { return handled.has_value(); }, 5000);
            return handled;
        };
        QCOMPARE(report(), std::optional<bool>(false)); // no application side at all
        platform::ChannelWindowManager manager(&messenger);
        QCOMPARE(report(), std::optional<bool>(false)); // nobody quits yet
        int quits = 0;
        QObject::connect(&manager, &platform::WindowManager::quitRequested, [&] { ++quits; });
        QCOMPARE(report(), std::optional<bool>(true));
        QCOMPARE(quits, 1);
    }

    void preventedCloseOnlyReportsAndDestroyEndsTheWindow()
    {
        vespral::BinaryMessenger messenger;
        auto* window = new QQuickWindow;
        QPointer<QQuickWindow> guard(window);
        host::WindowManagerPlugin plugin(&messenger, window);
        platform::ChannelWindowManager manager(&messenger);
        QSignalSpy closes(&manager, &platform::WindowManager::closeRequested);

        test::await(manager.show());
        test::await(manager.setPreventClose(true));
        QVERIFY(plugin.preventClose());
        window->close();
        QTRY_COMPARE(closes.count(), 1);
        QVERIFY(guard);

        test::await(manager.destroy());
        QTRY_VERIFY(!guard);
    }

    void unknownMethodAndMissingWindowAreErrors()
    {
        vespral::BinaryMessenger messenger;
        host::WindowManagerPlugin plugin(&messenger, nullptr);
        platform::ChannelWindowManager manager(&messenger);
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(manager.show()));
        // No host side at all: a clear error, no hang.
        vespral::BinaryMessenger empty;
        platform::ChannelSystemTray tray(&empty);
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(tray.destroy()));
    }

    void trayIconMenuAndChoices()
    {
        QTemporaryDir assets;
        QVERIFY(QDir(assets.path()).mkpath("assets/images"));
        QVERIFY(QFile::copy(TAVREL_TRAY_ICON, assets.filePath("assets/images/tray_icon.svg")));
        vespral::BinaryMessenger messenger;
        host::SystemTrayPlugin plugin(&messenger, assets.path());
        platform::ChannelSystemTray tray(&messenger);
        QSignalSpy chosen(&tray, &platform::SystemTray::menuItemChosen);
        QSignalSpy clicks(&tray, &platform::SystemTray::trayEvent);

        test::await(tray.setIcon(QStringLiteral("assets/images/tray_icon.svg")));
        QVERIFY(plugin.icon() && !plugin.icon()->icon().isNull());
        // The host says whether the desktop has a tray, as Qt sees it.
        QCOMPARE(test::await(tray.isAvailable()), QSystemTrayIcon::isSystemTrayAvailable());
        test::await(tray.setToolTip(QStringLiteral("Tavrel")));
        QCOMPARE(plugin.icon()->toolTip(), QStringLiteral("Tavrel"));
        QList<platform::TrayMenuItem> items;
        items << platform::TrayMenuItem::action("open", QStringLiteral("控制台")) << platform::TrayMenuItem::separator()
              << platform::TrayMenuItem::action("quit", QStringLiteral("退出"));
        test::await(tray.setContextMenu(items));
        const auto actions = plugin.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions[0]->text(), QStringLiteral("控制台"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("退出"));

        actions[2]->trigger();
        QTRY_COMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("quit"));

        emit plugin.icon()->activated(QSystemTrayIcon::Trigger);
        emit plugin.icon()->activated(QSystemTrayIcon::Context);
        QTRY_COMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(0).at(0).value<platform::TrayEvent>(), platform::TrayEvent::leftMouseDown);
        QCOMPARE(clicks.at(1).at(0).value<platform::TrayEvent>(), platform::TrayEvent::rightMouseDown);

        test::await(tray.destroy());
        QVERIFY(!plugin.icon());
    }

    void trayIconStaysInsideTheAssets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent folder") << "../tray_icon.svg";
        QTest::newRow("absolute") << "/etc/hostname";
        QTest::newRow("missing") << "assets/images/none.svg";
        QTest::newRow("empty") << "";
    }

    void trayIconStaysInsideTheAssets()
    {
        QFETCH(QString, path);
        QTemporaryDir assets;
        vespral::BinaryMessenger messenger;
        host::SystemTrayPlugin plugin(&messenger, assets.path());
        platform::ChannelSystemTray tray(&messenger);
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::await(tray.setIcon(path)));
        QVERIFY(!plugin.icon());
    }
};

QTEST_MAIN(TestDesktopPlugins)
#include "tst_desktop_plugins.moc"
