#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>

#include "app/core/vpn/desktop_tun_process_runner.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {
DesktopTunProcessResult run(const QString& program, const QStringList& arguments, int limitMs = 2000,
                            DesktopTunOutputEncoding encoding = DesktopTunOutputEncoding::utf8)
{
    return test::await(runDesktopTunProcess(program, arguments, Millis(limitMs), encoding), 10000);
}
} // namespace

class TestDesktopTunProcessRunner : public QObject {
    Q_OBJECT
private slots:
    void collectsBothStreamsAndTheExitCode()
    {
        const auto result = run("/bin/sh", {"-c", "printf 'out\\n'; printf 'err' >&2; exit 3"});
        QCOMPARE(result.completion, DesktopTunProcessCompletion::exited);
        QCOMPARE(result.exitCode, std::optional(3));
        QCOMPARE(result.standardOutput, QStringLiteral("out\n"));
        QCOMPARE(result.standardError, QStringLiteral("err"));
        QVERIFY(!result.outputReadFailed);
    }

    void argumentsReachTheProgramUnchanged()
    {
        // No shell in between: quotes, spaces and $ are plain text.
        const auto result = run("/bin/echo", {"PID eq 5124", "$HOME", "a\"b"});
        QCOMPARE(result.standardOutput, QStringLiteral("PID eq 5124 $HOME a\"b\n"));
    }

    void malformedUtf8BecomesReplacementCharacters()
    {
        const auto result = run("/usr/bin/printf", {"ok \\377 \\344\\270\\255"});
        QCOMPARE(result.standardOutput, QString("ok ") + QChar(0xFFFD) + " " + QStringLiteral("中"));
    }

    void aProgramPastItsLimitIsEnded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("atMostMs");
        QTest::newRow("ends on request") << "echo started; exec sleep 30" << 1500;
        QTest::newRow("ignores the request") << "trap '' TERM; echo started; while :; do :; done" << 2500;
    }
    void aProgramPastItsLimitIsEnded()
    {
        QFETCH(QString, script);
        QFETCH(int, atMostMs);
        QElapsedTimer timer;
        timer.start();
        const auto result = run("/bin/sh", {"-c", script}, 300);
        QCOMPARE(result.completion, DesktopTunProcessCompletion::timedOut);
        QCOMPARE(result.exitCode, std::nullopt);
        QCOMPARE(result.standardOutput, QStringLiteral("started\n"));
        QVERIFY2(timer.elapsed() < atMostMs, qPrintable(QString::number(timer.elapsed())));
    }

    void aProgramThatCannotStartRaises()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run("/nonexistent/route", {"print", "-4"}));
    }
};

QTEST_GUILESS_MAIN(TestDesktopTunProcessRunner)
#include "tst_desktop_tun_process_runner.moc"
