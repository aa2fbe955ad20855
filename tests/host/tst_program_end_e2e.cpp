// The end of the program, on the program as a process of its own (the host's whole run through
// runProgram, with a driver that connects as a user does): connected, it ends by the window-close
// message, by the tray's "退出" (also with a click on the connect button while the quit waits)
// and by end signals coming one after another, each time with exit code 0, no sanitizer report, the
// service told of the session's end and the helper's tunnel stopped, once. The display going
// away ends it outside its quit sequence, and its exit step still stops the tunnel. A helper
// that stops answering while connected is noticed and said. A run killed outright, or one whose
// helper froze, leaves the tunnel up at the helper; the next start stops it before its first
// screen; a helper that froze and answers again has its tunnel stopped then, or by the quit
// that follows. A start that does not end connected (failed at a frozen helper, cut short by the
// quit, answered with garbage) leaves no tunnel at the helper once it runs again. A start
// during a held quit waits for the old instance's end and goes on as the one instance; of two
// such starts, the later one hands over to it.
// Signing out while connected ends the connection first, as a disconnect does, and the
// next account signed in finds none of the last one's; a click during the sign-out's wait
// starts nothing, and a stop the frozen helper did not confirm is said. A sign-out confirmed
// while the service holds the stop report, cut by SIGTERM or SIGKILL during that wait, holds:
// the next start shows the sign-in page and sends the ended account's `login_out` once, and
// nothing else with its token.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

#include "tests/support/process_output.h"
#include "tests/support/program_suite.h"

using namespace tavrel::test;

class TestProgramEnd : public ProgramSuite {
    Q_OBJECT

    QString m_folder;
    QString m_garbleHook;
    bool m_giftTaken = false;
    /// What the last run of quitConnected() printed.
    QByteArray m_output;

    /// The helper's log, from the folder the program started it in.
    QByteArray helperLog() const
    {
        QDirIterator it(m_home, {QStringLiteral("TavrelCli.log")}, QDir::Files, QDirIterator::Subdirectories);
        QFile file(it.hasNext() ? it.next() : QString());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int helperSays(const char* what) const { return int(helperLog().count(what)); }
    /// Whether the helper's log has a stop after the last tunnel it started.
    bool helperHoldsNoTunnel() const
    {
        const QByteArray log = helperLog();
        return log.lastIndexOf("tun started") < log.lastIndexOf("tun stop");
    }
    /// Waits until the program ends by itself, with 0 and no sanitizer report.
    static void endsWell(QProcess& process, QByteArray& output)
    {
        QVERIFY2(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kSettleLimitMs),
                 "the program did not end");
        output += process.readAll();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, excerpt(output).constData());
        QVERIFY2(!sanitizerReported(output), excerpt(output).constData());
    }
    /// The helper's process id, as the driver said it froze it; 0 when it froze none.
    static pid_t frozenHelper(const QByteArray& output)
    {
        const QByteArray frozen = "driver: helper frozen ";
        const qsizetype found = output.indexOf(frozen);
        if (found < 0) return 0;
        const qsizetype at = found + frozen.size();
        return pid_t(output.mid(at, output.indexOf('\n', at) - at).trimmed().toInt());
    }

    /// Starts `program` (the driver, or the program itself) on the suite's home folder, offscreen
    /// or on the X display `display` when one is given.
    void start(QProcess& process, const QString& program, const QByteArray& end, const QString& display = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
            // Mesa's software GL, as on a machine without a GPU (the virtual display has none).
            env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
            // A virtual display has no session bus; an address that cannot be reached keeps
            // libdbus from forking one off the sanitized program.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/dev/null/no-session-bus"));
        }
        env.insert(QStringLiteral("TAVREL_DRIVER_END"), QString::fromLatin1(end));
        // Leaks are checked too. Allocation stacks are taken the slow way: the toolkit's
        // libraries have no frame pointers, and the suppression of its image cache's cycle
        // (lsan.supp) names the SVG plugin and the image item that sit deep in those stacks.
        // Not on a display: there Mesa's software GL compiles its shaders with LLVM, which
        // allocates while it holds the unwinder's lock, and a slow unwind of that allocation
        // waits for the lock for good. A run on a display ends before the leak check anyway.
        if (display.isEmpty()) {
            const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
            env.insert(QStringLiteral("LSAN_OPTIONS"), lsan + (lsan.isEmpty() ? "" : ":") + "fast_unwind_on_malloc=0");
        }
        if (!m_giftTaken) env.insert(QStringLiteral("TAVREL_DRIVER_GIFT"), QStringLiteral("1"));
        m_giftTaken = true;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
    }

    /// Waits until the output so far holds `line`; the output is kept in `output`.
    static bool waitForOutput(QProcess& process, QByteArray& output, const QByteArray& line)
    {
        return QTest::qWaitFor(
                   [&] {
                       output += process.readAll();
                       return output.contains(line) || output.contains("driver: failed")
                           || process.state() == QProcess::NotRunning;
                   },
                   kSettleLimitMs * 2)
            && output.contains(line);
    }

    /// Starts the driver, to end by `end`, and waits until its output (kept in `output`) holds `line`.
    bool startDriverUntil(QProcess& driver, const QByteArray& end, QByteArray& output, const QByteArray& line)
    {
        start(driver, QStringLiteral(TAVREL_DRIVER), end);
        return driver.waitForStarted() && waitForOutput(driver, output, line);
    }

    /// Runs the driver to a connection and ends it by `end` (with `endSignals` sent at once when
    /// given); the program must end by itself, with 0 and no sanitizer report, having told the
    /// service and stopped the helper's tunnel, once.
    void quitConnected(const QByteArray& end, std::initializer_list<int> endSignals = {})
    {
        const int stopsBefore = m_backend.count("/api/stop_connect");
        const int tunStopsBefore = helperSays("tun stopped");
        QProcess driver;
        start(driver, QStringLiteral(TAVREL_DRIVER), end);
        QVERIFY(driver.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForOutput(driver, output, "driver: connected"), output.right(4000).constData());
        for (const int signal : endSignals) {
            // Each after the quit the first began is under way: signals that come together are
            // one request already.
            if (signal != *endSignals.begin())
                QVERIFY2(waitForOutput(driver, output, "the system asks the program to end: quitting"),
                         excerpt(output).constData());
            ::kill(pid_t(driver.processId()), signal);
        }
        QVERIFY2(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, kSettleLimitMs),
                 "the program did not end");
        output += driver.readAll();
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, excerpt(output).constData());
        QVERIFY2(!sanitizerReported(output), excerpt(output).constData());
        QCOMPARE(m_backend.count("/api/stop_connect"), stopsBefore + 1);
        QVERIFY2(helperSays("tun stopped") == tunStopsBefore + 1, helperLog().constData());
        m_output = output;
    }

    /// Starts the program after a run that left its tunnel up at the helper: the start stops
    /// it before its first screen, and the program ends by SIGTERM with 0 and no report.
    void nextStartStopsTheTunnelLeftUp(int tunStopsBefore)
    {
        QProcess next;
        start(next, QStringLiteral(TAVREL_PROGRAM), "none");
        QVERIFY(next.waitForStarted());
        QByteArray nextOutput;
        QVERIFY2(waitForOutput(next, nextOutput, "] bootstrap took ["), nextOutput.right(4000).constData());
        // Stopped through the helper before the start-up's end, after which the first screen comes.
        QVERIFY2(helperSays("tun stopped") == tunStopsBefore + 1, helperLog().constData());
        const qsizetype stopped = nextOutput.indexOf("a tunnel left up by an earlier run was stopped");
        QVERIFY2(stopped >= 0 && stopped < nextOutput.indexOf("] bootstrap took ["),
                 nextOutput.right(4000).constData());
        next.terminate();
        QVERIFY(QTest::qWaitFor([&] { return next.state() == QProcess::NotRunning; }, kSettleLimitMs));
        nextOutput += next.readAll();
        QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0, excerpt(nextOutput).constData());
        QVERIFY2(!sanitizerReported(nextOutput), excerpt(nextOutput).constData());
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        // Read by the helper the first run starts, at each request.
        m_garbleHook = QDir(m_home).filePath(QStringLiteral("helper-garbles"));
        qputenv("TAVREL_HELPER_GARBLE_TUNSTART_FILE", m_garbleHook.toUtf8());
        m_folder = startSignedIn();
        QVERIFY(!m_folder.isEmpty());
        // Closing the window quits (the choice "退出应用" in the settings).
        QFile prefs(m_folder + QStringLiteral("/preferences.json"));
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        auto stored = nlohmann::ordered_json::parse(prefs.readAll().toStdString());
        prefs.close();
        stored["desktop_close_behavior"] = "quitApp";
        QVERIFY(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        prefs.write(stored.dump().c_str());
        prefs.close();
    }
    void cleanupTestCase() { shutDownHelper(m_home); }

    void theWindowCloseMessageQuitsConnected() { quitConnected("close"); }
    void theTraysQuitQuitsConnected() { quitConnected("tray"); }
    // A session's end signals more than once (the terminal's hang-up, the session manager's
    // SIGTERM): the quit the first began goes on to its end, the stop sent once. The stop
    // report is held so that the later signals come while the quit waits for it.
    void laterSignalsLetTheQuitEnd()
    {
        m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", 3000}});
        quitConnected("none", {SIGTERM, SIGHUP, SIGINT});
        QVERIFY2(m_output.contains("[DesktopWindow] system tray destroyed"), excerpt(m_output).constData());
    }

    // Once the quit has begun the window takes no input: a click on the connect button while
    // the quit waits for a slow stop report starts nothing, and the program ends with no tunnel
    // left at the helper.
    void aClickDuringTheQuitStartsNothing()
    {
        const int startsBefore = m_backend.count("/api/start_connect");
        m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", 4000}});
        quitConnected("tray-click");
        QVERIFY2(m_output.contains("driver: clicked during the quit"), excerpt(m_output).constData());
        QCOMPARE(m_backend.count("/api/start_connect"), startsBefore + 1);
        QVERIFY2(helperSays("tun started") == helperSays("tun stopped"), helperLog().constData());
    }

    // The display going away under the program (the X server ends with the session): the
    // toolkit ends the process from inside its loop, where no quit sequence can run. The exit
    // step still stops the tunnel at the verified helper, within its bound, and the process ends
    // there with the toolkit's status, with nothing for a sanitizer to report (the exit step
    // ends it before the leak check, over an application nobody tore down).
    void theDisplayGoingAwayStopsTheTunnel()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) QSKIP("no Xvfb here");
        QProcess xvfb;
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         number += xvfb.readAllStandardOutput();
                         return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
                     },
                     kSettleLimitMs)
                     && number.contains('\n'),
                 xvfb.readAllStandardError().constData());
        const auto endDisplay = qScopeGuard([&xvfb] {
            xvfb.kill();
            xvfb.waitForFinished();
        });
        const int tunStopsBefore = helperSays("tun stopped");
        QProcess driver;
        start(driver, QStringLiteral(TAVREL_DRIVER), "none",
              QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        QVERIFY(driver.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForOutput(driver, output, "driver: connected"), excerpt(output).constData());
        xvfb.kill();
        QVERIFY(xvfb.waitForFinished(kSettleLimitMs));
        // The step's own bound is 3 s; the rest is the toolkit noticing and a loaded machine.
        QVERIFY2(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 20'000),
                 "the program did not end");
        output += driver.readAll();
        // Ended by the exit the toolkit chose, not by a signal or a crash.
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 1, excerpt(output).constData());
        QVERIFY2(!sanitizerReported(output), excerpt(output).constData());
        QVERIFY2(output.contains("the tunnel at the helper was stopped at the exit"), excerpt(output).constData());
        QVERIFY2(helperSays("tun stopped") == tunStopsBefore + 1, helperLog().constData());
        QVERIFY2(helperLog().trimmed().endsWith("tun stopped"), helperLog().constData());
    }

    // A run killed outright leaves the tunnel up at the helper; so does a helper that stops
    // answering while connected (its process stopped: it keeps its port, where the system still
    // takes connections). The next start stops what either left before its first screen. The
    // frozen helper is noticed: the screen says the connection dropped and why, the engine stops
    // without it, and the program still quits with 0.
    void aKilledRunOrAFrozenHelperLeaveTheTunnelToTheNextStart()
    {
        QProcess killed;
        start(killed, QStringLiteral(TAVREL_DRIVER), "none");
        QVERIFY(killed.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForOutput(killed, output, "driver: connected"), output.right(4000).constData());
        int tunStopsBefore = helperSays("tun stopped");
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(kSettleLimitMs));
        QCOMPARE(helperSays("tun stopped"), tunStopsBefore);

        // The next start, the one whose helper freezes, stops the killed run's tunnel first.
        QProcess driver;
        start(driver, QStringLiteral(TAVREL_DRIVER), "freeze");
        QVERIFY(driver.waitForStarted());
        output.clear();
        const QByteArray frozen = "driver: helper frozen ";
        QVERIFY2(waitForOutput(driver, output, frozen), excerpt(output).constData());
        const qsizetype stopped = output.indexOf("a tunnel left up by an earlier run was stopped");
        QVERIFY2(stopped >= 0 && stopped < output.indexOf("] bootstrap took ["), excerpt(output).constData());
        QCOMPARE(helperSays("tun stopped"), tunStopsBefore + 1);
        tunStopsBefore = helperSays("tun stopped");
        const qsizetype at = output.indexOf(frozen) + frozen.size();
        const pid_t helper = pid_t(output.mid(at, output.indexOf('\n', at) - at).trimmed().toInt());
        const auto resume = qScopeGuard([helper] {
            if (helper > 0) ::kill(helper, SIGCONT);
        });
        QVERIFY2(waitForOutput(driver, output, "driver: dropped"), excerpt(output).constData());
        QVERIFY2(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, kSettleLimitMs),
                 "the program did not end");
        output += driver.readAll();
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, excerpt(output).constData());
        QVERIFY2(!sanitizerReported(output), excerpt(output).constData());
        QVERIFY2(output.contains("did not answer within its limit while connected"), excerpt(output).constData());
        QVERIFY2(output.contains("连接服务在限定时间内没有响应"), excerpt(output).constData());
        ::kill(helper, SIGCONT);
        QCOMPARE(helperSays("tun stopped"), tunStopsBefore);
        nextStartStopsTheTunnelLeftUp(tunStopsBefore);
    }

    // Connected, the helper stops answering (its process stopped: it keeps its port) until the
    // screen says the connection dropped, and then answers again: the tunnel it still held is
    // stopped within seconds, and the dialog no longer says it may still run; or the program
    // ends at once, and its quit stops it. Either way the helper holds no tunnel afterwards and
    // has stopped every tunnel it started.
    void aTunnelLeftAtAFrozenHelperIsStoppedOnceItAnswers_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("the program runs on") << QByteArray("freeze-told");
        QTest::newRow("SIGTERM right after the helper resumes") << QByteArray("freeze-stay");
    }
    void aTunnelLeftAtAFrozenHelperIsStoppedOnceItAnswers()
    {
        QFETCH(QByteArray, end);
        const int startsBefore = helperSays("tun started");
        const int stopsBefore = helperSays("tun stopped");
        QProcess driver;
        QByteArray output;
        QVERIFY2(startDriverUntil(driver, end, output, "driver: dropped"), excerpt(output).constData());
        const pid_t helper = frozenHelper(output);
        QVERIFY(helper > 0);
        const auto resume = qScopeGuard([helper] { ::kill(helper, SIGCONT); });
        ::kill(helper, SIGCONT);
        if (end == "freeze-stay") {
            ::kill(pid_t(driver.processId()), SIGTERM);
            endsWell(driver, output);
            QCOMPARE(helperHoldsTunnel(m_home), std::optional(false));
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return helperHoldsTunnel(m_home) == std::optional(false); }, 20'000),
                     helperLog().constData());
            QVERIFY2(waitForOutput(driver, output, "driver: tunnel stop said"), excerpt(output).constData());
            driver.terminate();
            endsWell(driver, output);
        }
        QCOMPARE(helperSays("tun started"), startsBefore + 1);
        QVERIFY2(helperSays("tun stopped") == stopsBefore + 1, helperLog().constData());
        QVERIFY2(helperHoldsNoTunnel(), helperLog().constData());
    }

    // Connected, the drawer's sign-out: before the sign-in page shows, the helper's tunnel is
    // stopped, the service has one stop report signed with the token that reported the start,
    // and the engine's proxy is closed. The other account signed in then sees "连接", not the
    // last account's tunnel, and the program still quits with 0 and nothing more to stop. With
    // the service slow to take the stop report, a click on the connect button still on screen
    // while the sign-out waits starts nothing: no start report signed by the account going
    // away, no tunnel.
    void signingOutEndsTheConnectionFirst_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("signed out") << QByteArray("signout");
        QTest::newRow("a click during the sign-out's wait") << QByteArray("signout-click");
    }
    void signingOutEndsTheConnectionFirst()
    {
        QFETCH(QByteArray, end);
        const int startsBefore = m_backend.count("/api/start_connect");
        const int stopsBefore = m_backend.count("/api/stop_connect");
        const int tunStartsBefore = helperSays("tun started");
        const int tunStopsBefore = helperSays("tun stopped");
        if (end == "signout-click")
            m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", 12000}});
        QProcess driver;
        start(driver, QStringLiteral(TAVREL_DRIVER), end);
        QVERIFY(driver.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForOutput(driver, output, "driver: connected"), excerpt(output).constData());
        if (end == "signout-click")
            QVERIFY2(waitForOutput(driver, output, "driver: clicked during the sign-out"), excerpt(output).constData());
        QVERIFY2(waitForOutput(driver, output, "driver: signed out"), excerpt(output).constData());
        QVERIFY2(helperSays("tun stopped") == tunStopsBefore + 1, helperLog().constData());
        QVERIFY2(helperSays("tun started") == tunStartsBefore + 1 && helperHoldsNoTunnel(), helperLog().constData());
        QVERIFY(!portOpen(kEngineProxyPort));
        QString startToken, stopToken;
        int stops = 0;
        for (const auto& entry : m_backend.log()) {
            const std::string path = entry.value("path", "");
            QString token;
            for (const auto& [name, value] : entry["headers"].items())
                if (QString::fromStdString(name).compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                    token = QString::fromStdString(value.get<std::string>());
            if (path == "/api/start_connect") startToken = token;
            if (path == "/api/stop_connect" && ++stops > stopsBefore) stopToken = token;
        }
        QCOMPARE(m_backend.count("/api/start_connect"), startsBefore + 1);
        QCOMPARE(stops, stopsBefore + 1);
        QVERIFY(!startToken.isEmpty());
        QCOMPARE(stopToken, startToken);

        QVERIFY2(waitForOutput(driver, output, "driver: signed in again"), excerpt(output).constData());
        endsWell(driver, output);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(m_backend.count("/api/start_connect"), startsBefore + 1);
        QCOMPARE(m_backend.count("/api/stop_connect"), stopsBefore + 1);
    }

    // The engine gives up on its start while its request still waits at a frozen helper, or
    // takes an answer it does not understand for a failure: each start that does not end
    // connected is followed by a stop to the helper. A stop the frozen helper cannot confirm
    // is said on screen; once the helper runs again it carries the start out and then the stop.
    // A quit during such a start ends with 0 and leaves no tunnel either.
    void aStartThatDoesNotConnectLeavesNoTunnel_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<bool>("quitDuringTheStart");
        // First: its start starts the helper, which the others find running and freeze.
        QTest::newRow("a garbage answer to the start") << QByteArray("fail") << false;
        QTest::newRow("the helper frozen, the start fails") << QByteArray("freeze-fail") << false;
        QTest::newRow("the helper frozen, a quit during the start") << QByteArray("freeze-connect") << true;
    }
    void aStartThatDoesNotConnectLeavesNoTunnel()
    {
        QFETCH(QByteArray, end);
        QFETCH(bool, quitDuringTheStart);
        const int startsBefore = helperSays("tun started");
        const int stopsBefore = helperSays("tun stop");
        if (end == "fail") {
            QFile garble(m_garbleHook);
            QVERIFY(garble.open(QIODevice::WriteOnly));
        }
        QProcess driver;
        QByteArray output;
        QVERIFY2(startDriverUntil(driver, end, output, "driver: connecting"), excerpt(output).constData());
        const pid_t helper = frozenHelper(output);
        const auto resume = qScopeGuard([helper] {
            if (helper > 0) ::kill(helper, SIGCONT);
        });
        if (quitDuringTheStart) {
            QVERIFY2(waitForOutput(driver, output, "[DesktopTun] runtime connect requested"),
                     excerpt(output).constData());
            ::kill(pid_t(driver.processId()), SIGTERM);
            endsWell(driver, output);
        } else {
            QVERIFY2(waitForOutput(driver, output, "driver: start failed"), excerpt(output).constData());
            // Only the frozen helper leaves the stop unconfirmed.
            QVERIFY2(output.contains("隧道可能仍在运行") == (helper > 0), excerpt(output).constData());
        }
        if (helper > 0) ::kill(helper, SIGCONT);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return helperSays("tun started") == startsBefore + 1
                             && helperSays("tun stop") == stopsBefore + 1 && helperHoldsNoTunnel();
                     },
                     kSettleLimitMs),
                 helperLog().constData());
        if (!quitDuringTheStart) {
            driver.terminate();
            endsWell(driver, output);
        }
        QVERIFY2(helperHoldsNoTunnel(), helperLog().constData());
    }

    // A start while the quit waits for a held stop report: the quitting instance has no window
    // to show and its tray icon went when the quit began, so the start waits for its end and
    // goes on as the one instance, whose window connects; the old one's tunnel was stopped.
    // Each connection has one stop report, also when the service answers the old one's only
    // after the quit stopped waiting for it.
    void aStartDuringTheQuitTakesOverAfterIt_data()
    {
        QTest::addColumn<int>("stopReportHeldMs");
        QTest::newRow("answered within the quit's wait") << 9000;
        QTest::newRow("answered after the quit's wait") << 14000;
    }
    void aStartDuringTheQuitTakesOverAfterIt()
    {
        QFETCH(int, stopReportHeldMs);
        const int tunStopsBefore = helperSays("tun stopped");
        const int startsBefore = m_backend.count("/api/start_connect");
        const int stopsBefore = m_backend.count("/api/stop_connect");
        m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", stopReportHeldMs}});
        QProcess old;
        start(old, QStringLiteral(TAVREL_DRIVER), "tray");
        QVERIFY(old.waitForStarted());
        QByteArray oldOutput;
        QVERIFY2(waitForOutput(old, oldOutput, "driver: connected"), excerpt(oldOutput).constData());
        QVERIFY2(waitForOutput(old, oldOutput, "[DesktopWindow] system tray destroyed"),
                 excerpt(oldOutput).constData());
        // Two starts during the held quit: the one that takes the folder first goes on, the
        // other hands over to it and ends with 0, as a second start does at any other time.
        QProcess starts[2];
        QByteArray startOutputs[2];
        for (QProcess& later : starts) {
            start(later, QStringLiteral(TAVREL_DRIVER), "none");
            QVERIFY(later.waitForStarted());
        }
        int winner = -1;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (int i = 0; i < 2; ++i) {
                             startOutputs[i] += starts[i].readAll();
                             if (startOutputs[i].contains("driver: connected")) winner = i;
                         }
                         return winner >= 0 && starts[1 - winner].state() == QProcess::NotRunning;
                     },
                     kSettleLimitMs * 2),
                 excerpt(startOutputs[0] + "\n-----\n" + startOutputs[1]).constData());
        QProcess& next = starts[winner];
        QByteArray& nextOutput = startOutputs[winner];
        QByteArray& loserOutput = startOutputs[1 - winner];
        endsWell(starts[1 - winner], loserOutput);
        QVERIFY2(loserOutput.contains("another start took over after the quit: it shows its window"),
                 excerpt(loserOutput).constData());
        endsWell(old, oldOutput);
        // The tray went with the window, before the quit's wait for the engine and the service
        // (which ends with the reports answered, or at its limit).
        const qsizetype waitEnded = std::max(oldOutput.indexOf("desktop TUN shutdown completed"),
                                             oldOutput.indexOf("the quit goes on without them"));
        QVERIFY2(waitEnded >= 0 && oldOutput.indexOf("system tray destroyed") < waitEnded,
                 excerpt(oldOutput).constData());
        QVERIFY2(!oldOutput.contains("another start handed over"), excerpt(oldOutput).constData());
        QVERIFY2(nextOutput.contains("the instance on this data folder is quitting: waiting for its end"),
                 excerpt(nextOutput).constData());
        QCOMPARE(helperSays("tun stopped"), tunStopsBefore + 1);
        next.terminate();
        endsWell(next, nextOutput);
        QCOMPARE(helperSays("tun stopped"), tunStopsBefore + 2);
        QVERIFY2(helperHoldsNoTunnel(), helperLog().constData());
        QCOMPARE(m_backend.count("/api/start_connect"), startsBefore + 2);
        QCOMPARE(m_backend.count("/api/stop_connect"), stopsBefore + 2);
    }

    // Signing out while the helper is frozen: the engine stops without the helper's word, and
    // the sign-out's last toast says, as a disconnect the helper did not confirm does, that the
    // tunnel may still be running.
    void aSignOutTheHelperDidNotConfirmSaysSo()
    {
        QProcess driver;
        start(driver, QStringLiteral(TAVREL_DRIVER), "signout-frozen");
        QVERIFY(driver.waitForStarted());
        QByteArray output;
        QVERIFY2(waitForOutput(driver, output, "driver: helper frozen "), excerpt(output).constData());
        const pid_t helper = frozenHelper(output);
        const auto resume = qScopeGuard([helper] {
            if (helper > 0) ::kill(helper, SIGCONT);
        });
        QVERIFY2(waitForOutput(driver, output, "driver: signed out"), excerpt(output).constData());
        // One toast, its second line the words of a disconnect that was not confirmed (the
        // home page's own notice of the failed stop may show beside it).
        const QByteArray signedOut = output.mid(output.indexOf("driver: signed out"));
        QVERIFY2(signedOut.contains("已退出登录\n已断开连接，但连接服务没有确认隧道已关闭，隧道可能仍在运行"),
                 signedOut.left(4000).constData());
        ::kill(helper, SIGCONT);
        QVERIFY2(waitForOutput(driver, output, "driver: signed in again"), excerpt(output).constData());
        endsWell(driver, output);
    }

    // During "正在退出..." (the stop report held) the window under the ending takes no click:
    // the drawer's button and its "系统公告" row open nothing and send nothing, and no page says
    // a network failed. The run is ended during the wait; its sign-out is left to the next start.
    void theWindowUnderTheEndingTakesNoClick()
    {
        const QString token = m_backend.issueToken(7);
        QVERIFY(!token.isEmpty());
        QVERIFY(storeToken(token));
        m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", 30000}});
        QProcess driver;
        QByteArray output;
        QVERIFY2(startDriverUntil(driver, "signout-barrier", output, "driver: connected"), excerpt(output).constData());
        const std::size_t connectedAt = m_backend.log().size();
        QVERIFY2(waitForOutput(driver, output, "driver: clicked during the ending"), excerpt(output).constData());
        QStringList sent;
        const auto log = m_backend.log();
        for (std::size_t i = connectedAt; i < log.size(); ++i)
            if (log[i].value("server", "") == "api") sent << QString::fromStdString(log[i].value("path", ""));
        QVERIFY2(!sent.contains(QStringLiteral("/api/bulletin_list")), qPrintable(sent.join(' ')));
        const QByteArray shown = output.mid(output.indexOf("driver: clicked during the ending"));
        // Still during the held report: the ending lasted through the clicks.
        QVERIFY2(shown.contains("正在退出..."), shown.left(4000).constData());
        for (const char* text : {"暂无系统公告", "加载失败", "请检查网络连接后重试"})
            QVERIFY2(!shown.contains(text), shown.left(4000).constData());
        ::kill(pid_t(driver.processId()), SIGTERM);
        endsWell(driver, output);
    }

    // Last: it leaves the folder signed out. Each row signs user 7 in afresh, connects, signs
    // out with the stop report held, and ends the run during the wait; the next start finishes
    // the sign-out.
    void aSignOutCutShortHoldsAtTheNextStart_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM during the wait") << int(SIGTERM);
        QTest::newRow("SIGKILL during the wait") << int(SIGKILL);
    }
    void aSignOutCutShortHoldsAtTheNextStart()
    {
        QFETCH(int, signal);
        const QString token = m_backend.issueToken(7);
        QVERIFY(!token.isEmpty());
        QVERIFY(storeToken(token));
        const auto signedWith = [&](const nlohmann::ordered_json& entry) {
            for (const auto& [name, value] : entry["headers"].items())
                if (QString::fromStdString(name).compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
                    return value.is_string() && QString::fromStdString(value.get<std::string>()) == "Bearer " + token;
            return false;
        };
        const auto pathsSigned = [&](std::size_t from) {
            QStringList paths;
            const auto log = m_backend.log();
            for (std::size_t i = from; i < log.size(); ++i)
                if (log[i].value("server", "") == "api" && signedWith(log[i]))
                    paths << QString::fromStdString(log[i].value("path", ""));
            return paths;
        };
        const int stopsBefore = m_backend.count("/api/stop_connect");
        m_backend.failNext({{"path", "/api/stop_connect"}, {"status", 0}, {"delayMs", 30000}});
        QProcess driver;
        QByteArray output;
        QVERIFY2(startDriverUntil(driver, "signout-held", output, "driver: sign-out confirmed"),
                 excerpt(output).constData());
        const std::size_t confirmedAt = m_backend.log().size();
        // During the wait for the held stop report.
        QVERIFY(m_backend.waitForCount("/api/stop_connect", stopsBefore + 1));
        ::kill(pid_t(driver.processId()), signal);
        if (signal == SIGTERM) {
            endsWell(driver, output);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, kSettleLimitMs));
        }
        if (QTest::currentTestFailed()) return;

        QProcess next;
        QByteArray nextOutput;
        QVERIFY2(startDriverUntil(next, "signin-page", nextOutput, "driver: sign-in page"),
                 excerpt(nextOutput).constData());
        QVERIFY2(QTest::qWaitFor([&] { return pathsSigned(confirmedAt).contains("/api/login_out"); }, kSettleLimitMs),
                 qPrintable(pathsSigned(confirmedAt).join(' ')));
        next.terminate();
        endsWell(next, nextOutput);
        // The stop report held at the kill had not been answered: the next start sends it again.
        const QStringList signedAfter = pathsSigned(confirmedAt);
        QCOMPARE(signedAfter.count(QStringLiteral("/api/login_out")), 1);
        for (const QString& path : signedAfter)
            QVERIFY2(path == QLatin1String("/api/login_out") || path == QLatin1String("/api/stop_connect"),
                     qPrintable(signedAfter.join(' ')));
        QVERIFY2(signedAfter.count(QStringLiteral("/api/stop_connect")) <= (signal == SIGKILL ? 2 : 1),
                 qPrintable(signedAfter.join(' ')));
        QVERIFY(!storedPreferences().contains("auth_token"));
        // The killed run left its tunnel at the helper; the next start stopped it.
        QVERIFY2(helperHoldsNoTunnel(), helperLog().constData());
    }

private:
    nlohmann::ordered_json storedPreferences() const
    {
        QFile prefs(m_folder + QStringLiteral("/preferences.json"));
        if (!prefs.open(QIODevice::ReadOnly)) return nlohmann::ordered_json::object();
        auto stored = nlohmann::ordered_json::parse(prefs.readAll().toStdString(), nullptr, false);
        return stored.is_object() ? stored : nlohmann::ordered_json::object();
    }
    /// Signs user 7 in with `token` in the stored settings, sealed as the program seals it.
    bool storeToken(const QString& token)
    {
        auto stored = storedPreferences();
        const QString keyFile =
            m_folder + QStringLiteral("/") + QLatin1String(tavrel::platform::KeyFileDataProtection::kKeyFileName);
        tavrel::platform::KeyFileDataProtection protection([keyFile] { return keyFile; });
        stored["auth_token"] = protection.seal(token.toUtf8()).toBase64().toStdString();
        stored["user_id"] = "7";
        stored.erase("user_info");
        QFile prefs(m_folder + QStringLiteral("/preferences.json"));
        if (!prefs.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        return prefs.write(stored.dump().c_str()) > 0;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestProgramEnd test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_program_end_e2e.moc"
