#include "base/platform/abrupt_end.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tavrel::platform {

namespace {

struct AbruptEnd {
    std::mutex lock;
    /// Never notified: a thread that waits on it waits for the process's end.
    std::condition_variable never;
    /// The steps have begun on some thread, which ends the process when they are done.
    bool running = false;
    bool enabled = false;
    bool registered = false;
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, std::function<void()>> steps;
};

AbruptEnd& abruptEnd()
{
    // Never destroyed: the exit handler reads it after the statics have begun to go.
    static auto* end = new AbruptEnd;
    return *end;
}

/// Holds the calling thread for good: another one runs the steps and ends the process. Letting
/// it go on would run the rest of the exit (the statics' destructors, the leak check) or the
/// program's own teardown under the steps still at work, and end the process before them.
[[noreturn]] void awaitTheEnd(std::unique_lock<std::mutex>& hold)
{
    AbruptEnd& end = abruptEnd();
    for (;;) end.never.wait(hold);
}

void runSteps(int status)
{
    AbruptEnd& end = abruptEnd();
    std::map<std::uint64_t, std::function<void()>> steps;
    {
        std::unique_lock hold(end.lock);
        // Two threads may end the process at once (the display's loss seen by the event loop
        // and by the render thread): one runs the steps, the other waits with them.
        if (end.running) awaitTheEnd(hold);
        if (end.steps.empty()) return;
        end.running = true;
        steps.swap(end.steps);
    }
    std::fprintf(stderr, "the program is ending outside its quit sequence (status %d): running its exit steps\n",
                 status);
    for (const auto& [id, step] : steps) step();
    std::fflush(nullptr);
    std::_Exit(status);
}

#if defined(__GLIBC__)
/// How many threads besides the first may end the process at once and still be held.
constexpr int kExitGates = 3;

void onExit(int status, void*)
{
    runSteps(status);
}
#endif

/// Registers the exit handler. A second thread that calls exit() meanwhile does not wait for
/// the first: it walks on to the handlers the first has not reached yet. The copies registered
/// before the one that runs the steps are where it stops. Handlers run newest first, so the
/// globals a library makes on first use later are gone by the time it runs: the steps come
/// before the exit where the toolkit says it is coming (onToolkitMessage).
bool registerExitHandler()
{
#if defined(__GLIBC__)
    bool registered = true;
    for (int copy = 0; copy < kExitGates + 1; ++copy) registered = registered && ::on_exit(onExit, nullptr) == 0;
    return registered;
#else
    return false;
#endif
}

QtMessageHandler g_toolkitMessages = nullptr;

/// The toolkit says the display's connection broke just before it calls exit() (from the event
/// loop on the main thread, or from the X library's handler on whichever thread saw it): the
/// steps run here, before the exit's handlers take down the toolkit's globals under its other
/// threads. Its own message is written first.
void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_toolkitMessages) g_toolkitMessages(type, context, message);
    if (message.startsWith(QLatin1String("The X11 connection broke"))) runSteps(1);
}

} // namespace

void enableAbruptEndSteps()
{
    AbruptEnd& end = abruptEnd();
    const std::lock_guard hold(end.lock);
    end.enabled = true;
    // Registered after the toolkit's and the sanitizers' own handlers, so it runs before them.
    if (!end.registered) {
        end.registered = registerExitHandler();
        if (end.registered) g_toolkitMessages = qInstallMessageHandler(onToolkitMessage);
    }
}

void disableAbruptEndSteps()
{
    AbruptEnd& end = abruptEnd();
    std::map<std::uint64_t, std::function<void()>> steps;
    {
        std::unique_lock hold(end.lock);
        // An exit on another thread got here first: its steps do what this end would have
        // done (and they end the process), so this end stops here rather than run beside them.
        if (end.running) awaitTheEnd(hold);
        end.enabled = false;
        steps.swap(end.steps);
    }
}

std::shared_ptr<void> armAbruptEndStep(std::function<void()> step)
{
    AbruptEnd& end = abruptEnd();
    const std::lock_guard hold(end.lock);
    if (!end.enabled || !end.registered) return nullptr;
    const std::uint64_t id = ++end.lastId;
    end.steps.emplace(id, std::move(step));
    return std::shared_ptr<void>(nullptr, [id](void*) {
        AbruptEnd& end = abruptEnd();
        const std::lock_guard hold(end.lock);
        end.steps.erase(id);
    });
}

} // namespace tavrel::platform
