// The real program, end to end and offscreen: the host window with the UI engine and the
// application library from bin/data, against the service stand-in, the engine library stand-in
// and the real TavrelCli helper. A new user takes the offered free membership and sees it on the
// home page and in the drawer. From that signed-in session the user opens the region list from
// the drawer, picks a line (the page closes itself), taps connect, sees the live figures, taps
// again and is disconnected. Everything is done by clicks on what the screen shows.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "tests/support/gestures.h"
#include "tests/support/program_suite.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::kHelperPort;
using tavrel::test::kSettleLimitMs;
using tavrel::test::portOpen;

class TestMainScreenEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    bool m_giftTaken = false;

    /// Opens the program once and waits for the signed-in home page with its connect button.
    bool openProgram()
    {
        if (!m_program.open()) return false;
        const bool home = waitForText(QStringLiteral("连接"), kSettleLimitMs);
        if (!home) qWarning() << "no home page:" << allTexts();
        return home;
    }

    // What the scenarios below use of the window, by its short names.
    QList<QQuickItem*> itemsWithText(QQuickItem*, const QString& text, bool partial = false) const
    {
        return m_program.itemsWithText(text, partial);
    }
    QString allTexts(QQuickItem* = nullptr) const { return m_program.allTexts(); }
    bool toastShown() const { return m_program.toastShown(); }

    /// The start-up checks offer a new user the free-membership gift; taking it clears the page.
    /// The user double clicks 立即领取: the first click claims and closes the dialog, and the
    /// second, landing after the dialog has gone, does not press the connect button beneath it.
    void takeTheGift()
    {
        if (m_giftTaken) return;
        m_giftTaken = true;
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 1, kSettleLimitMs));
        QVERIFY2(waitForText(QStringLiteral("立即领取"), kSettleLimitMs), qPrintable(allTexts(root())));
        QObject* connectButton = nullptr;
        tavrel::test::findItems(root(), [&](QQuickItem* i) {
            for (QObject* o : i->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
                if (o->inherits("tavrel::widgets::NeonConnectButtonModel") && tavrel::test::ProgramWindow::shown(i))
                    connectButton = o;
            return false;
        });
        QVERIFY(connectButton);
        QSignalSpy connectTaps(connectButton, SIGNAL(tapped()));
        // A slow double click: however long the claim takes here, both clicks are one gesture.
        tavrel::test::DoubleClickInterval slowDoubleClick(60000);
        QPoint at;
        QVERIFY(m_program.clickNamed(QStringLiteral("claimButton"),
                                     [&] { at = tavrel::test::ProgramWindow::middleOf(named("claimButton")); }));
        // The dialog has gone (while it claims, its button shows a spinner in place of the label).
        QVERIFY(QTest::qWaitFor([&] { return !named(QStringLiteral("claimButton")); }, kSettleLimitMs));
        // What lay beneath the claim button is the connect button.
        auto* connectItem = qobject_cast<QQuickItem*>(connectButton->parent());
        QVERIFY(connectItem);
        QVERIFY2(connectItem->contains(connectItem->mapFromScene(at)), "the connect button is not beneath the claim");
        m_program.clickAt(at);
        QCOMPARE(connectTaps.count(), 0);
        QVERIFY(itemsWithText(root(), QStringLiteral("连接中")).isEmpty());
        // Its success toast follows; the next clicks wait until it has gone.
        QVERIFY(QTest::qWaitFor([&] { return toastShown(); }, kSettleLimitMs));
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        // The program's settings and stored session, as a signed-in user left them.
        QVERIFY(!startSignedIn().isEmpty());
    }

    void cleanupTestCase() { endProgram(); }

    // The new user takes the offered gift: the membership shows at once on the home page, in
    // place of the offer to buy one, and in the drawer.
    void theClaimedGiftShowsAsMembership()
    {
        QVERIFY(openProgram());
        QVERIFY2(waitForText(QStringLiteral("开通会员")), qPrintable(allTexts(root())));
        QVERIFY(itemsWithText(root(), QStringLiteral("黄金会员")).isEmpty());
        takeTheGift();
        QVERIFY2(waitForText(QStringLiteral("黄金会员")), qPrintable(allTexts(root())));
        QVERIFY(!itemsWithText(root(), QStringLiteral("生效中")).isEmpty());
        QVERIFY(itemsWithText(root(), QStringLiteral("开通会员")).isEmpty());

        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("退出登录")), qPrintable(allTexts(root())));
        QVERIFY2(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("黄金会员")).size() == 2; },
                                 kSettleLimitMs),
                 qPrintable(allTexts(root())));
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("退出登录")).isEmpty(); },
                                kSettleLimitMs));
    }

    // The web engine (Chromium) is loaded with the first hosted page: the signed-in home page
    // and its drawer come up without any of it in the process.
    void theWebEngineWaitsForTheFirstHostedPage()
    {
        QVERIFY(openProgram());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY2(!mapped.contains("libQt6WebEngine"), "the web engine is loaded");
        QVERIFY2(!mapped.contains("libtavrel_webview"), "the web-view library is loaded");
    }

    // An impatient double click on a drawer row opens its page once, and back then shows the
    // home page whole and answering, with nothing left over it that takes clicks.
    void aDoubleClickOpensOnePageAndBackShowsHome()
    {
        QVERIFY(openProgram());
        takeTheGift();
        const auto pages = [&] { return m_program.evaluate(QStringLiteral("Navigator.router.pages().length")); };
        const auto settled = [&] { return !m_program.pagesMoving(); };

        for (const QString& row :
             {QStringLiteral("系统公告"), QStringLiteral("会员中心"), QStringLiteral("地区列表")}) {
            QVERIFY(click(QStringLiteral("菜单")));
            QVERIFY2(waitForText(row), qPrintable(allTexts(root())));
            QVERIFY(m_program.doubleClick(row));
            // Both clicks are handled before the first page has finished coming in.
            QVERIFY(QTest::qWaitFor([&] { return pages() && pages()->toInt() > 1 && settled(); }, kSettleLimitMs));
            QVERIFY2(pages()->toInt() == 2, qPrintable(row + " opened " + pages()->toString() + " times"));
            if (row != QStringLiteral("地区列表")) {
                QVERIFY(m_program.runScript(QStringLiteral("Navigator.pop()")));
                QVERIFY(QTest::qWaitFor([&] { return pages()->toInt() == 1 && settled(); }, kSettleLimitMs));
            }
        }

        // The region list's own back control: the home page comes back whole.
        QVERIFY2(waitForText(QStringLiteral("智能选择")), qPrintable(allTexts(root())));
        QVERIFY(m_program.clickNamed(QStringLiteral("server-list-back")));
        QVERIFY(QTest::qWaitFor([&] { return pages()->toInt() == 1 && settled(); }, kSettleLimitMs));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto buttons = itemsWithText(root(), QStringLiteral("连接"));
                         return !buttons.isEmpty() && tavrel::test::ProgramWindow::opaque(buttons.first());
                     },
                     kSettleLimitMs),
                 qPrintable(allTexts(root())));
        QVERIFY(itemsWithText(root(), QStringLiteral("智能选择")).isEmpty());
    }

    // The bell's tooltip shows while the pointer rests on the bell with nothing over it. A
    // question that comes over the resting pointer hides it, and neither beneath the question's
    // dimming nor beneath the drawer's does the pointer on the bell show it.
    void theBellsTooltipStaysBeneathDialogsAndTheDrawer()
    {
        using tavrel::test::ProgramWindow;
        QVERIFY(openProgram());
        takeTheGift();
        const QString hint = QStringLiteral("系统公告");
        QQuickItem* bell = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         bell = tavrel::test::findItem(root(), [&](QQuickItem* i) {
                             return i->property("tooltip").toString() == hint && ProgramWindow::shown(i);
                         });
                         return bell && ProgramWindow::opaque(bell) && !m_program.pagesMoving() && !toastShown()
                             && m_program.reachable(bell);
                     },
                     kSettleLimitMs),
                 qPrintable(allTexts(root())));
        QObject* placement = nullptr;
        for (QObject* o : bell->findChildren<QObject*>())
            if (o->inherits("tavrel::widgets::ToolTipPlacement")) placement = o;
        QVERIFY(placement);
        const auto tipShown = [&] {
            return tavrel::test::findItem(root(),
                                          [&](QQuickItem* i) {
                                              return i->objectName() == QLatin1String("app-tool-tip")
                                                  && ProgramWindow::shown(i) && tavrel::test::findText(i, hint);
                                          })
                != nullptr;
        };
        // A frame drawn after now: each one decides the tooltip anew.
        const auto nextFrame = [&] {
            QSignalSpy frames(window(), &QQuickWindow::frameSwapped);
            window()->update();
            return QTest::qWaitFor([&] { return frames.count() > 0; }, kSettleLimitMs);
        };
        // The pointer comes onto the bell from the middle of the window; beneath a cover the tip
        // is decided against at once (it would show only after its delay) and stays so.
        const QPoint onBell = bell->mapToScene(QPointF(bell->width() / 2, bell->height() / 2)).toPoint();
        const QPoint aside(window()->width() / 2, window()->height() / 2);
        const auto hoverBeneath = [&] {
            QTest::mouseMove(window(), aside);
            QTest::mouseMove(window(), onBell);
            return nextFrame() && !placement->property("showing").toBool() && nextFrame()
                && !placement->property("showing").toBool() && !tipShown();
        };

        QTest::mouseMove(window(), aside);
        QTest::mouseMove(window(), onBell);
        QVERIFY2(QTest::qWaitFor(tipShown, kSettleLimitMs), "the bell's tooltip did not show");

        QVERIFY(m_program.runScript(
            QStringLiteral("BrandDialogs.confirm('提醒', '悬停的提示不应穿过这里', '好', '取消', function() {})")));
        QVERIFY2(QTest::qWaitFor([&] { return !tipShown(); }, kSettleLimitMs), "the tooltip shows over the question");
        QVERIFY2(hoverBeneath(), "the tooltip shows beneath the question");
        QVERIFY(m_program.clickTopmost(QStringLiteral("取消")));
        QVERIFY(gone(QStringLiteral("悬停的提示不应穿过这里")));

        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("退出登录")), qPrintable(allTexts(root())));
        QVERIFY2(hoverBeneath(), "the tooltip shows over the drawer");
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(gone(QStringLiteral("退出登录")));

        // Uncovered again, the bell shows its tooltip; the pointer then leaves it.
        QTest::mouseMove(window(), aside);
        QTest::mouseMove(window(), onBell);
        QVERIFY2(QTest::qWaitFor(tipShown, kSettleLimitMs), "the bell's tooltip did not show again");
        QTest::mouseMove(window(), aside);
        QVERIFY(QTest::qWaitFor([&] { return !tipShown(); }, kSettleLimitMs));
    }

    void picksALineConnectsAndDisconnects()
    {
        // Signed in: the home page with its connect button.
        QVERIFY(openProgram());
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts(root())));
        takeTheGift();
        QVERIFY2(waitForText(QStringLiteral("地区："), kSettleLimitMs, true), qPrintable(allTexts(root())));

        // The drawer, then the region list.
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("地区列表")), qPrintable(allTexts(root())));
        QVERIFY(click(QStringLiteral("地区列表")));
        QVERIFY2(waitForText(QStringLiteral("智能选择")), qPrintable(allTexts(root())));
        QVERIFY2(waitForText(QStringLiteral("日本")), qPrintable(allTexts(root())));
        // The first section (free lines): a one-line region; its header picks the line and the
        // page closes itself. The second click of a double click, taken by a busy program only
        // once the list has gone (100 ms after the first by the window system's stamps), neither
        // picks again nor presses the connect button the list uncovered.
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
        const QList<QQuickItem*> japan = itemsWithText(root(), QStringLiteral("日本"));
        QVERIFY(!japan.isEmpty());
        const QPoint at = tavrel::test::ProgramWindow::middleOf(japan.first());
        tavrel::test::clickGesture(window(), at, 1);
        QVERIFY2(waitForText(QStringLiteral("日本 · 免费线路"), kSettleLimitMs, true), qPrintable(allTexts(root())));
        QVERIFY(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("智能选择")).isEmpty(); },
                                kSettleLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
        tavrel::test::clickStampedAfterGesture(window(), at, 100);
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
        const auto pages = m_program.evaluate(QStringLiteral("Navigator.router.pages().length"));
        QVERIFY2(pages && pages->toInt() == 1, qPrintable(pages ? pages->toString() : QStringLiteral("no router")));
        QCOMPARE(m_backend.count("/api/start_connect"), 0);
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts(root())));

        // The line's nodes answer on a port of this test, so the delay test has something to
        // measure.
        QTcpServer nodes;
        QVERIFY(nodes.listen(QHostAddress::LocalHost));
        m_backend.control(QStringLiteral("/control/node/ports"), {{"ports", {{"jp-50", int(nodes.serverPort())}}}});

        // Connect: the button passes through its busy label to the connected badge and figures,
        // the measured delay among them.
        QVERIFY(click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(allTexts(root())));
        QVERIFY2(waitForText(QStringLiteral("B/s"), kSettleLimitMs, true), qPrintable(allTexts(root())));
        QVERIFY2(waitForText(QStringLiteral(" ms"), kSettleLimitMs, true), qPrintable(allTexts(root())));
        QVERIFY(portOpen(kEngineProxyPort));
        QVERIFY(m_backend.waitForCount("/api/start_connect", 1));

        // Hidden, as to the tray, the window moves nothing: every endless motion in it has
        // stopped (no frame, no animation timer). Shown again, the connected look breathes.
        const auto moving = [&] {
            QStringList out;
            for (QObject* a : tavrel::test::endlessMotions(root()))
                if (a->property("running").toBool()) out << QString::fromLatin1(a->metaObject()->className());
            return out;
        };
        QVERIFY(QTest::qWaitFor([&] { return !moving().isEmpty(); }, kSettleLimitMs));
        window()->hide();
        QVERIFY2(QTest::qWaitFor([&] { return moving().isEmpty(); }, kSettleLimitMs), qPrintable(moving().join(' ')));
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window(), kSettleLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return !moving().isEmpty(); }, kSettleLimitMs));

        // Tap again: disconnected, the stop report sent, the figures gone.
        QVERIFY(click(QStringLiteral("已连接")));
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts(root())));
        QVERIFY(m_backend.waitForCount("/api/stop_connect", 1));
        QVERIFY(itemsWithText(root(), QStringLiteral("B/s"), true).isEmpty());
        QVERIFY(QTest::qWaitFor([] { return !portOpen(kEngineProxyPort); }, kSettleLimitMs));
    }

    // Last, as it ends the window. With "退出应用" chosen in the settings, the close button quits
    // a connected session to its end: the engine stops, the service hears the stop (the
    // connection id it gave is not left stored), the window goes without a sanitizer report, and
    // the helper keeps running.
    void closingWithQuitAppEndsTheSessionAtTheService()
    {
        QVERIFY(openProgram());
        takeTheGift();
        QVERIFY(m_program.openSettingsRow(QStringLiteral("关闭窗口时")));
        QVERIFY2(waitForText(QStringLiteral("停止连接并彻底退出Tavrel")), qPrintable(allTexts(root())));
        QVERIFY(click(QStringLiteral("退出应用")));
        const QString folder = QDir(m_home).filePath(QStringLiteral("data/com.kestro.dovrem/Tavrel"));
        const auto stored = [&](const char* key) {
            QFile file(folder + QStringLiteral("/preferences.json"));
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(key);
        };
        QVERIFY(QTest::qWaitFor([&] { return stored("\"quitApp\""); }, kSettleLimitMs));
        // Back to the home page.
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.go('/')")));

        const int stopsBefore = m_backend.count("/api/stop_connect");
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts(root())));
        QVERIFY(click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(allTexts(root())));
        QVERIFY(QTest::qWaitFor([&] { return stored("vpn_connect_id"); }, kSettleLimitMs));

        QPointer<QQuickWindow> closing(window());
        closing->close();
        QVERIFY2(QTest::qWaitFor([&] { return closing.isNull(); }, kSettleLimitMs), "the window was not destroyed");
        QCOMPARE(m_backend.count("/api/stop_connect"), stopsBefore + 1);
        QVERIFY(QTest::qWaitFor([&] { return !stored("vpn_connect_id"); }, kSettleLimitMs));
        QVERIFY(!portOpen(kEngineProxyPort));
        QVERIFY(portOpen(kHelperPort));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestMainScreenEndToEnd>(argc, argv);
}
#include "tst_main_screen_e2e.moc"
