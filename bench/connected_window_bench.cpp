// What staying connected costs the client with its real window, as a user leaves it: signed in,
// connected by a click on the connect button against the stand-ins (service, engine library,
// helper), then idle, first with the window shown, then hidden as the close button hides it to
// the tray. Prints the client's processor time (every thread, user and system) over the shown
// stretch and its wake-ups (context switches of every thread, those of ended threads included)
// over the hidden stretch, each beside its target and the figure it started from.
//
// Built into bin/ beside the program, so that it opens the program's window from data/ and
// starts the helper as the program does. Run as root (the helper starts directly only then),
// under an X display; scripts/bench runs it under a virtual one with software GL, in a network
// namespace of its own (the helper's and the engine's fixed ports).
//
//   connected_window_bench [idle seconds, default 60]
#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tests/fixtures/backend_fixture.h"
#include "tests/support/program_window.h"
#include "thread_switches.h"

using namespace tavrel;

namespace {

struct Usage {
    double cpuSeconds = 0;
    long switches = 0;
};

// The whole process: threads that ended in between count too.
Usage ownUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
}

// Lets the event loop sleep for `seconds` (one timer: one wake-up of the stretch is ours) and
// gives what the process used meanwhile, with the context switches of the threads alive at both
// ends by name, to show where the wake-ups come from.
Usage idleFor(int seconds, std::map<std::string, long>* byThread = nullptr)
{
    const Usage before = ownUsage();
    const auto threadsBefore = bench::switchesByThread(::getpid());
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const Usage after = ownUsage();
    if (byThread)
        for (const auto& [name, count] : bench::switchesByThread(::getpid()))
            if (const auto found = threadsBefore.find(name); found != threadsBefore.end() && count > found->second)
                (*byThread)[name] = count - found->second;
    return {after.cpuSeconds - before.cpuSeconds, after.switches - before.switches};
}

int run(int seconds)
{
    if (const char* why = ::geteuid() != 0 ? "the helper starts directly only as root"
            : test::portOpen(test::kHelperPort) || test::portOpen(test::kEngineProxyPort)
            ? "the helper's or the engine's port is taken"
            : nullptr) {
        std::printf("idle connected figures skipped: %s\n", why);
        return 0;
    }
    test::BackendFixture backend;
    if (!backend.start()) return 1;
    QTemporaryDir home;
    if (test::prepareSignedInHome(home.path(), backend.apiBaseUrls(), backend.caFile(), backend.issueToken(7))
            .isEmpty())
        return 1;
    test::ProgramWindow program;
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s; the window shows: %s\n", what, qPrintable(program.allTexts()));
        program.close();
        test::shutDownHelper(home.path());
        return 1;
    };
    if (!program.openOnHome([&] { return backend.count("/api/free_member_claim_status") >= 1; }))
        return fail("no home page");
    if (!program.click(QStringLiteral("连接")) || !program.waitForText(QStringLiteral("已连接")))
        return fail("not connected");
    // The live figures come with the first statistics; then the one-off motions (the burst ring,
    // the figures fading in) have ended, and what remains is the connected look.
    if (!program.waitForText(QStringLiteral("B/s"), test::kSettleLimitMs, true)) return fail("no live figures");
    idleFor(5);

    // Frames, counted where the scene graph swaps them (its render thread, if it has one).
    QQuickWindow* window = program.window();
    std::atomic<long> frames = 0;
    const auto counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const Usage shown = idleFor(seconds);
    QObject::disconnect(counting);
    std::printf("idle connected, window shown: client %.1f%% of one core over %d s"
                " (target at most 15%%, baseline 95%%, software GL)\n",
                100.0 * shown.cpuSeconds / seconds, seconds);
    std::printf("  frames drawn: %ld (%.1f a second), wake-ups %ld\n", frames.load(), double(frames) / seconds,
                shown.switches);

    window->hide();
    if (!test::waitFor([&] { return !window->isExposed(); })) return fail("the window stayed exposed");
    idleFor(3);
    std::map<std::string, long> byThread;
    const Usage hidden = idleFor(seconds, &byThread);
    std::printf("idle connected, window hidden: client %ld wake-ups over %d s"
                " (target: the program's own timers only, no animation timer; baseline 64 a second)\n",
                hidden.switches, seconds);
    for (const auto& [name, count] : byThread) std::printf("  client thread %-16s %ld\n", name.c_str(), count);

    window->show();
    if (!program.click(QStringLiteral("已连接")) || !program.waitForText(QStringLiteral("连接")))
        std::fprintf(stderr, "still connected at the end\n");
    program.close();
    test::shutDownHelper(home.path());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program sets itself up (host/program.cpp): the scene graph on OpenGL, whose driver
    // here is Mesa's software one, with the contexts the web engine shares.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    test::setUpProgramApplication(app);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    test::endProgramTest(run(seconds));
}
