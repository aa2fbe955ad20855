// The real program (runProgram: the host's start, window, engine and application library, its
// loop and its end), with a driver that plays the user once the window is up: it signs in
// nothing (the home folder holds the session), takes the start-up's gift when told one comes,
// connects, says "driver: connected" on its standard output, and then ends the program the way
// TAVREL_DRIVER_END names:
//   close  the window-close message, as a window manager sends it (the platform's close)
//   tray   the tray menu's "退出"
//   none   nothing: whoever started it ends it (a signal)
//   tray-click  the tray menu's "退出", then, once the screen says the engine stopped (the quit
//               still waits for the service), a click where the connect button was, as a user
//               who changed their mind; it says "driver: clicked during the quit"
//   freeze      stops the helper (SIGSTOP; "driver: helper frozen <pid>", the caller resumes it),
//               waits until the screen says the connection dropped ("driver: dropped"), then
//               the tray menu's "退出"
//   freeze-stay the same up to "driver: dropped"; whoever started it resumes the helper and
//               ends it
//   freeze-told the same, then waits until the dialog says that the helper, answering again,
//               stopped the tunnel, no longer that it may still run ("driver: tunnel stop said")
//   signout     the drawer's "退出登录" and "确认退出"; once the sign-in page shows, "driver: signed
//               out"; then signs in as the stand-in's other sample account (13800138000), waits
//               for the home page's "连接" ("driver: signed in again | <the window's texts>"),
//               and quits by the tray menu's "退出"
//   signout-click  the same, but once the screen says the engine stopped (the sign-out still
//               waits for the service), a click where the connect button was ("driver: clicked
//               during the sign-out")
//   signout-frozen  stops the helper ("driver: helper frozen <pid>", the caller resumes it), then
//               signs out and in as "signout" does; "driver: signed out" carries the window's texts
//   signout-held  the drawer's "退出登录" and "确认退出", then "driver: sign-out confirmed";
//               whoever started it ends it while the sign-out waits
//   signout-barrier  the drawer's "退出登录" and "确认退出"; once "正在退出..." shows with the
//               question gone, clicks where the drawer's button and its "系统公告" row were (or
//               the row itself, if the drawer is still open), and after a second says "driver:
//               clicked during the ending | <the window's texts>"; whoever started it ends it
//   signin-page   drives nothing but waits for the sign-in page ("driver: sign-in page"), where
//               a start signed out opens; whoever started it ends it
//   fail        clicks the connect button and waits for the start's failure to name the core
//               ("driver: start failed" with the window's texts); whoever started it ends it
//   freeze-fail the same with the helper stopped first ("driver: helper frozen <pid>")
//   freeze-connect  stops the helper, clicks the connect button ("driver: connecting") and leaves
//               the start waiting; whoever started it ends it
// With TAVREL_DRIVER_OPEN=support it connects nothing: it opens the drawer's "在线客服" and says
// "driver: page open" once the hosted page's window is shown, then ends as TAVREL_DRIVER_END says.
// A step that fails prints "driver: failed: <step>" with the window's texts and ends with 3. A
// start that hands over to a running instance is not driven: it ends as the program does.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "host/program.h"
#include "host/system_tray_plugin.h"
#include "host/tun_helper/helper_protocol.h"
#include "host/vespral_window.h"
#include "tests/support/busy_machine.h"
#include "tests/support/program_window.h"
#include "tests/support/rendered_contrast.h"

namespace {

void say(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

bool step(bool done, const char* what, const tavrel::test::ProgramWindow& program)
{
    if (!done) {
        say(QByteArray("driver: failed: ") + what + " | " + program.allTexts().toUtf8());
        QCoreApplication::exit(3);
    }
    return done;
}

/// Whether a window of the web engine (its strip's title is the `heading` property) is shown.
bool hostedPageShown()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->property("heading").isValid())
            return true;
    return false;
}

/// The "signout" ends' steps up to the other account's home page, with a click at `clickAt`
/// (when given) while the sign-out waits; false (said) when one failed.
bool signOutAndIn(tavrel::test::ProgramWindow& program, std::optional<QPoint> clickAt = std::nullopt)
{
    if (!step(program.click(QStringLiteral("菜单")) && program.waitForText(QStringLiteral("退出登录")), "drawer",
              program))
        return false;
    if (!step(program.click(QStringLiteral("退出登录")) && program.waitForText(QStringLiteral("确认退出")),
              "sign-out question", program))
        return false;
    if (!step(program.clickTopmost(QStringLiteral("确认退出")), "sign-out confirmed", program)) return false;
    if (clickAt) {
        if (!step(program.waitForText(QStringLiteral("连接")), "engine stopped during the sign-out", program))
            return false;
        program.clickAt(*clickAt);
        say("driver: clicked during the sign-out");
    }
    const auto signInPage = [&] {
        return !tavrel::test::findItems(program.root(), [](QQuickItem* i) {
                    return i->objectName() == QLatin1String("loginButton") && tavrel::test::ProgramWindow::shown(i);
                }).isEmpty();
    };
    if (!step(QTest::qWaitFor(signInPage, tavrel::test::kSettleLimitMs * 2), "sign-in page", program)) return false;
    // The sign-out's last word comes once the sign-in page is there.
    program.waitForText(QStringLiteral("已退出登录"), tavrel::test::kSettleLimitMs, true);
    say("driver: signed out | " + program.allTexts().toUtf8());
    if (!step(program.typeInto(QStringLiteral("accountField"), "13800138000")
                  && program.typeInto(QStringLiteral("passwordField"), "123456")
                  && program.clickNamed(QStringLiteral("loginButton")),
              "sign-in", program))
        return false;
    if (!step(program.waitForText(QStringLiteral("连接")), "home page again", program)) return false;
    say("driver: signed in again | " + program.allTexts().toUtf8());
    return true;
}

void drive(tavrel::host::VespralWindow& host)
{
    tavrel::test::ProgramWindow program;
    const QByteArray end = qgetenv("TAVREL_DRIVER_END");
    if (qEnvironmentVariableIsSet("TAVREL_DRIVER_GIFT") && !step(program.takeGiftIfOffered(), "gift", program)) return;
    if (qgetenv("TAVREL_DRIVER_OPEN") == "support") {
        if (!step(program.click(QStringLiteral("菜单")) && program.waitForText(QStringLiteral("退出登录")), "drawer",
                  program))
            return;
        if (!step(program.clickNamed(QStringLiteral("menu-support")), "support click", program)) return;
        if (!step(QTest::qWaitFor(hostedPageShown, tavrel::test::kSettleLimitMs), "hosted page", program)) return;
        say("driver: page open");
    } else if (end == "fail" || end == "freeze-fail" || end == "freeze-connect") {
        if (end != "fail") {
            const auto helper = tavrel::tun_helper::findSystemListener(tavrel::tun_helper::kControlPort);
            if (!step(helper && helper->processId && ::kill(pid_t(*helper->processId), SIGSTOP) == 0, "helper frozen",
                      program))
                return;
            say("driver: helper frozen " + QByteArray::number(*helper->processId));
        }
        if (!step(program.click(QStringLiteral("连接")), "connect click", program)) return;
        say("driver: connecting");
        if (end == "freeze-connect") return;
        // The engine's own report of the failure comes first; the start's result, once the
        // helper was asked to stop the tunnel, names the core.
        if (!step(program.waitForText(QStringLiteral("连接失败"))
                      && program.waitForText(QStringLiteral("网络核心启动失败"), tavrel::test::kSettleLimitMs, true),
                  "start failed", program))
            return;
        say("driver: start failed | " + program.allTexts().toUtf8());
        return;
    } else {
        if (!step(program.click(QStringLiteral("连接")), "connect click", program)) return;
        if (!step(program.waitForText(QStringLiteral("已连接")), "connected", program)) return;
        say("driver: connected");
    }
    if (end == "freeze" || end == "freeze-stay" || end == "freeze-told" || end == "signout-frozen") {
        const auto helper = tavrel::tun_helper::findSystemListener(tavrel::tun_helper::kControlPort);
        if (!step(helper && helper->processId && ::kill(pid_t(*helper->processId), SIGSTOP) == 0, "helper frozen",
                  program))
            return;
        say("driver: helper frozen " + QByteArray::number(*helper->processId));
    }
    if (end == "freeze" || end == "freeze-stay" || end == "freeze-told") {
        // Noticed at the next look at the helper (every few seconds), after it failed to answer twice.
        if (!step(program.waitForText(QStringLiteral("连接已断开"), 60'000), "dropped", program)) return;
        say("driver: dropped | " + program.allTexts().toUtf8());
    }
    if (end == "freeze-told") {
        // The dialog's words as drawn: those that warned the tunnel may still run, then, in the
        // same place, readable words that say the helper closed it.
        const QList<QQuickItem*> warning = program.itemsWithText(QStringLiteral("隧道可能仍在运行"), true);
        if (!step(!warning.isEmpty(), "warning shown", program)) return;
        QQuickItem* words = warning.first();
        const QRect box = tavrel::test::imageBox(words, words->boundingRect(), program.window()->grabWindow());
        const QImage warned = program.window()->grabWindow().copy(box);
        if (!step(program.waitForText(QStringLiteral("连接服务恢复响应后已关闭隧道"), 60'000, true)
                      && program.itemsWithText(QStringLiteral("隧道可能仍在运行"), true).isEmpty(),
                  "tunnel stop said", program))
            return;
        const QImage image = program.window()->grabWindow();
        const auto ink = tavrel::test::drawnInk(image, box);
        if (!step(image.copy(box) != warned && ink && ink->ratio >= 4.5, "tunnel stop drawn", program)) return;
        say("driver: tunnel stop said | " + program.allTexts().toUtf8());
        return;
    }
    if (end == "signout-held") {
        if (!step(program.click(QStringLiteral("菜单")) && program.waitForText(QStringLiteral("退出登录")), "drawer",
                  program))
            return;
        if (!step(program.click(QStringLiteral("退出登录")) && program.waitForText(QStringLiteral("确认退出")),
                  "sign-out question", program))
            return;
        if (!step(program.clickTopmost(QStringLiteral("确认退出")), "sign-out confirmed", program)) return;
        say("driver: sign-out confirmed");
        return;
    }
    if (end == "signout-barrier") {
        const QList<QQuickItem*> menu = program.itemsWithText(QStringLiteral("菜单"));
        if (!step(!menu.isEmpty(), "menu button", program)) return;
        const QPoint menuAt = tavrel::test::ProgramWindow::middleOf(menu.first());
        if (!step(program.click(QStringLiteral("菜单")) && program.waitForText(QStringLiteral("退出登录")), "drawer",
                  program))
            return;
        const QList<QQuickItem*> row = program.itemsWithText(QStringLiteral("系统公告"));
        if (!step(!row.isEmpty(), "announcement row", program)) return;
        const QPoint rowAt = tavrel::test::ProgramWindow::middleOf(row.last());
        if (!step(program.click(QStringLiteral("退出登录")) && program.waitForText(QStringLiteral("确认退出")),
                  "sign-out question", program))
            return;
        if (!step(program.clickTopmost(QStringLiteral("确认退出")), "sign-out confirmed", program)) return;
        if (!step(program.waitForText(QStringLiteral("正在退出..."), tavrel::test::kSettleLimitMs, true)
                      && program.waitForNoText(QStringLiteral("确认退出")),
                  "ending under way", program))
            return;
        // The question's own closing plays out before the clicks, which are the user's next ones.
        QTest::qWait(600);
        if (program.itemsWithText(QStringLiteral("退出登录")).isEmpty()) {
            program.clickAt(menuAt);
            QTest::qWait(600);
        }
        program.clickAt(rowAt);
        QTest::qWait(1000);
        say("driver: clicked during the ending | " + program.allTexts().toUtf8());
        return;
    }
    if ((end == "signout" || end == "signout-frozen") && !signOutAndIn(program)) return;
    if (end == "signout-click") {
        const QList<QQuickItem*> button = program.itemsWithText(QStringLiteral("已连接"));
        if (!step(!button.isEmpty(), "connect button", program)) return;
        if (!signOutAndIn(program, tavrel::test::ProgramWindow::middleOf(button.first()))) return;
    }
    if (end == "close") {
        program.window()->close();
    } else if (end == "tray" || end == "tray-click" || end == "freeze" || end.startsWith("signout")) {
        const QList<QQuickItem*> button = program.itemsWithText(QStringLiteral("已连接"));
        const QPoint at = button.isEmpty() ? QPoint() : tavrel::test::ProgramWindow::middleOf(button.first());
        auto* tray = host.engine() ? host.engine()->findChild<tavrel::host::SystemTrayPlugin*>() : nullptr;
        QMenu* menu = tray ? tray->menu() : nullptr;
        if (!step(menu && menu->actions().size() == 3, "tray menu", program)) return;
        menu->actions().at(2)->trigger();
        if (end != "tray-click") return;
        if (!step(program.waitForText(QStringLiteral("连接")), "engine stopped during the quit", program)) return;
        program.clickAt(at);
        say("driver: clicked during the quit");
    }
}

} // namespace

/// Drives once the home page shows. Looked for from the program's own loop, not a wait of the
/// driver's: a start that hands over to a running instance ends its loop with its own exit code
/// and is never driven.
void driveOnceHome(tavrel::host::VespralWindow& host)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QElapsedTimer waited;
    waited.start();
    tavrel::host::VespralWindow* const window = &host;
    QObject::connect(poll, &QTimer::timeout, [poll, waited, window] {
        tavrel::test::ProgramWindow program;
        if (qgetenv("TAVREL_DRIVER_END") == "signin-page") {
            const bool signIn =
                !tavrel::test::findItems(program.root(), [](QQuickItem* i) {
                     return i->objectName() == QLatin1String("loginButton") && tavrel::test::ProgramWindow::shown(i);
                 }).isEmpty();
            const bool home = !program.itemsWithText(QStringLiteral("连接")).isEmpty();
            if (!signIn && !home && waited.elapsed() < tavrel::test::kSettleLimitMs) return;
            poll->stop();
            poll->deleteLater();
            if (step(signIn && !home, "sign-in page", program)) say("driver: sign-in page");
            return;
        }
        const bool home = !program.itemsWithText(QStringLiteral("连接")).isEmpty();
        if (!home && waited.elapsed() < tavrel::test::kSettleLimitMs) return;
        poll->stop();
        poll->deleteLater();
        // Outside this slot: the driver's waits delete what was deleted later, this poll too.
        if (step(home, "home page", program)) QTimer::singleShot(0, [window] { drive(*window); });
    });
    poll->start(50);
}

int main(int argc, char** argv)
{
    return tavrel::host::runProgram(argc, argv, [](tavrel::host::VespralWindow& host) { driveOnceHome(host); });
}
