// The exit step that runs when the process ends outside its quit sequence, in a child process
// of its own each time: it runs once, on the first thread that ends the process (or as the
// toolkit says the display is lost, before its exit), and ends it with that thread's status. Another thread that ends the process while it runs (the display's
// loss seen twice), or the program's own end beginning meanwhile, is held until the process is
// over: nothing of the plain exit (its handlers, the leak check) or of the teardown runs beside
// the step or cuts it short. Once the program's own end has begun, an exit is a plain one.

#include <QTest>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/platform/abrupt_end.h"

namespace {

/// The child's record of what ran, read by the test from the pipe's other end.
int g_record = -1;

void note(const char* what)
{
    [[maybe_unused]] const ssize_t written = ::write(g_record, what, std::char_traits<char>::length(what));
}

/// Whether the thread `tid` of this process sleeps (in the kernel: a wait on a lock).
bool sleeps(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    char text[512] = {};
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    // The state follows the command's closing parenthesis.
    const char* end = size > 0 ? std::strrchr(text, ')') : nullptr;
    return end && end[1] == ' ' && end[2] == 'S';
}

/// Waits (10 s at most) until `tid` is set and that thread sleeps.
bool waitUntilAsleep(const std::atomic<pid_t>& tid)
{
    for (int i = 0; i < 10'000; ++i) {
        if (const pid_t t = tid.load(); t > 0 && sleeps(t)) return true;
        ::usleep(1000);
    }
    return false;
}

enum class Race { oneExit, displayLostSaid, twoExits, ownEndDuringTheStep, exitAfterTheOwnEnd };

/// The child: a plain exit's own handler (registered first, so it runs after the step's), the
/// step armed, then the ending `race` names. Never returns.
[[noreturn]] void child(Race race)
{
    // It ends the child there: the leak check after it would miss the parent's threads.
    ::on_exit(
        [](int status, void*) {
            note("plain exit;");
            ::_exit(status);
        },
        nullptr);
    tavrel::platform::enableAbruptEndSteps();
    static std::atomic<pid_t> other{0};
    static std::atomic<bool> stepBegun{false};
    // Held for good, as the program holds its armed steps: a static's destructor would run
    // before the exit handler and disarm it.
    new std::shared_ptr<void>(tavrel::platform::armAbruptEndStep([race] {
        note("step;");
        stepBegun = true;
        // Another thread's end must have reached where it is held before the step ends.
        if (race != Race::oneExit && race != Race::displayLostSaid && !waitUntilAsleep(other))
            note("the other end never got held;");
        note("step done;");
    }));
    const auto otherEnd = [](auto end) {
        std::thread([end] {
            while (!stepBegun) ::usleep(1000);
            other = pid_t(::syscall(SYS_gettid));
            end();
        }).detach();
    };
    switch (race) {
    case Race::oneExit: std::exit(3);
    case Race::displayLostSaid:
        // What the toolkit says before its exit(1): the steps run there, before any handler.
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        note("went on;");
        std::exit(1);
    case Race::twoExits: otherEnd([] { std::exit(4); }); std::exit(3);
    case Race::ownEndDuringTheStep:
        otherEnd([] {
            tavrel::platform::disableAbruptEndSteps();
            note("teardown went on;");
            std::_Exit(5);
        });
        std::exit(3);
    case Race::exitAfterTheOwnEnd: tavrel::platform::disableAbruptEndSteps(); std::exit(6);
    }
    std::_Exit(99);
}

} // namespace

class TestAbruptEnd : public QObject {
    Q_OBJECT
private slots:
    void theStepRunsOnceAndNothingRunsBesideIt_data()
    {
        QTest::addColumn<int>("race");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("one exit") << int(Race::oneExit) << 3 << QByteArray("step;step done;");
        QTest::newRow("the toolkit says the display is lost")
            << int(Race::displayLostSaid) << 1 << QByteArray("step;step done;");
        QTest::newRow("two threads end the process at once")
            << int(Race::twoExits) << 3 << QByteArray("step;step done;");
        QTest::newRow("the program's own end begins during the step")
            << int(Race::ownEndDuringTheStep) << 3 << QByteArray("step;step done;");
        QTest::newRow("an exit after the program's own end began")
            << int(Race::exitAfterTheOwnEnd) << 6 << QByteArray("plain exit;");
    }
    void theStepRunsOnceAndNothingRunsBesideIt()
    {
        QFETCH(int, race);
        QFETCH(int, status);
        QFETCH(QByteArray, record);
        int pipe[2];
        QCOMPARE(::pipe(pipe), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(pipe[0]);
            g_record = pipe[1];
            child(Race(race));
        }
        ::close(pipe[1]);
        QByteArray seen;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
        ::close(pipe[0]);
        int waited = 0;
        QCOMPARE(::waitpid(pid, &waited, 0), pid);
        QCOMPARE(seen, record);
        QVERIFY(WIFEXITED(waited));
        QCOMPARE(WEXITSTATUS(waited), status);
    }
};

QTEST_APPLESS_MAIN(TestAbruptEnd)
#include "tst_abrupt_end.moc"
