#include "base/platform/abrupt_end.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <mutex>

namespace tavrel::platform {

namespace {

struct AbruptEnd {
    std::mutex lock;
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

void runSteps(int status)
{
    AbruptEnd& end = abruptEnd();
    std::map<std::uint64_t, std::function<void()>> steps;
    {
        const std::lock_guard hold(end.lock);
        steps.swap(end.steps);
    }
    if (steps.empty()) return;
    std::fprintf(stderr, "the program is ending outside its quit sequence (status %d): running its exit steps\n",
                 status);
    for (const auto& [id, step] : steps) step();
    std::fflush(nullptr);
    std::_Exit(status);
}

#if defined(__GLIBC__)
void onExit(int status, void*)
{
    runSteps(status);
}
#endif

} // namespace

void enableAbruptEndSteps()
{
    AbruptEnd& end = abruptEnd();
    const std::lock_guard hold(end.lock);
    end.enabled = true;
#if defined(__GLIBC__)
    // Registered after the toolkit's and the sanitizers' own handlers, so it runs before them.
    if (!end.registered) end.registered = ::on_exit(onExit, nullptr) == 0;
#endif
}

void disableAbruptEndSteps()
{
    AbruptEnd& end = abruptEnd();
    std::map<std::uint64_t, std::function<void()>> steps;
    {
        const std::lock_guard hold(end.lock);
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
