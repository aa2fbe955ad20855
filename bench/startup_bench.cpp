// Start-up benchmark, for the client and for a bare Qt Quick window program, as ratios: time
// from exec to the first frame on screen (offscreen platform), peak resident memory up to it
// and private dirty memory at it; the peak resident memory once the client has settled on the
// sign-in page (its first page after the splash when nobody is signed in); then the wake-ups of
// each over an idle stretch on its first page (context switches of all its threads: every one
// is a wait that ended).
//
//   startup_bench <Tavrel> <bare_quick> [runs] [idle seconds, 0 to skip]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "thread_switches.h"

extern char** environ;

using tavrel::bench::switchesByThread;
using tavrel::bench::total;

namespace {

struct Sample {
    double firstFrameMs = -1;
    long peakRssKb = 0;
    long privateDirtyKb = 0;
};

std::vector<std::string> environmentFor(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_DATA_HOME=" + home);
    return env;
}

pid_t spawnQuiet(const std::string& program, std::vector<std::string> env)
{
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    return spawned == 0 ? pid : 0;
}

// Wake-ups of `program` over `seconds` on its first page, after it settled for 5 s.
std::map<std::string, long> idleWakeups(const std::string& program, const std::string& home, int seconds)
{
    const pid_t pid = spawnQuiet(program, environmentFor(home));
    if (pid == 0) return {};
    sleep(5);
    const auto before = switchesByThread(pid);
    sleep(unsigned(seconds));
    auto after = switchesByThread(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Threads that ended in between are not counted; new ones count in full.
    for (auto& [name, count] : after)
        if (const auto found = before.find(name); found != before.end()) count -= found->second;
    return after;
}

// Peak resident memory (VmHWM) of `program`, in KiB, once it ran `seconds` on its own.
long settledPeakKb(const std::string& program, const std::string& home, int seconds)
{
    const pid_t pid = spawnQuiet(program, environmentFor(home));
    if (pid == 0) return 0;
    sleep(unsigned(seconds));
    long peak = 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atol(line.c_str() + 6);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return peak;
}

Sample runOnce(const std::string& program, const std::string& home)
{
    const std::string trace = home + "/trace.txt";
    std::remove(trace.c_str());
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    std::vector<std::string> env = environmentFor(home);
    env.push_back("VESPRAL_TRACE_STARTUP=" + trace);
    env.push_back("VESPRAL_TRACE_T0=" + std::to_string(t0.tv_sec * 1'000'000'000LL + t0.tv_nsec));
    const pid_t pid = spawnQuiet(program, env);
    if (pid == 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample s;
    s.peakRssKb = usage.ru_maxrss;
    std::ifstream in(trace);
    in >> s.firstFrameMs >> s.privateDirtyKb;
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <Tavrel> <bare_quick> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const int idleSeconds = argc > 4 ? std::max(0, std::atoi(argv[4])) : 60;
    // Written back first: the kernel counts a freshly written file's pages (the libraries the
    // build has just linked) as private dirty memory of the one process mapping them, until they
    // reach the disk, which would add the libraries' pages to the figure below for ~30 s.
    sync();
    char tmpl[] = "/tmp/tavrel-bench-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    double results[2] = {};
    long rss[2] = {};
    long dirty[2] = {};
    for (int p = 0; p < 2; ++p) {
        std::vector<double> times;
        runOnce(argv[1 + p], home); // warm the disk cache
        for (int i = 0; i < runs; ++i) {
            const Sample s = runOnce(argv[1 + p], home);
            if (s.firstFrameMs < 0) {
                std::fprintf(stderr, "%s produced no first frame\n", argv[1 + p]);
                return 1;
            }
            times.push_back(s.firstFrameMs);
            rss[p] = std::max(rss[p], s.peakRssKb);
            dirty[p] = std::max(dirty[p], s.privateDirtyKb);
        }
        results[p] = median(times);
    }
    // Each figure beside its target and the figure it started from (one loaded 8-core run).
    std::printf("first frame (median of %d): Tavrel %.1f ms, bare Qt Quick %.1f ms, ratio %.2f"
                " (target at most 2, baseline 9.5)\n",
                runs, results[0], results[1], results[0] / results[1]);
    std::printf("peak resident memory up to the first frame: Tavrel %.1f MiB, bare Qt Quick %.1f MiB, ratio %.2f"
                " (target at most 80 MiB, baseline 92-100 MiB)\n",
                rss[0] / 1024.0, rss[1] / 1024.0, double(rss[0]) / double(rss[1]));
    std::printf("private dirty memory at the first frame (largest of %d): Tavrel %.1f MiB, bare Qt Quick %.1f MiB"
                " (target at most 20 MiB, baseline 29 MiB)\n",
                runs, dirty[0] / 1024.0, dirty[1] / 1024.0);
    // The splash gives way to the sign-in page about 1.5 s after the service answered; 6 s
    // leaves it time to settle there.
    long settled[2] = {};
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 3; ++i) settled[p] = std::max(settled[p], settledPeakKb(argv[1 + p], home, 6));
    std::printf("peak resident memory at the sign-in page (6 s after start, largest of 3): Tavrel %.1f MiB,"
                " bare Qt Quick %.1f MiB (target at most 80 MiB, baseline 92-100 MiB)\n",
                settled[0] / 1024.0, settled[1] / 1024.0);
    if (idleSeconds > 0) {
        const auto client = idleWakeups(argv[1], home, idleSeconds);
        const auto bare = idleWakeups(argv[2], home, idleSeconds);
        std::printf("idle wake-ups over %d s on the first page: Tavrel %ld, bare Qt Quick %ld\n", idleSeconds,
                    total(client), total(bare));
        for (const auto& [name, count] : client)
            if (count > 0) std::printf("  Tavrel thread %-16s %ld\n", name.c_str(), count);
    }
    return 0;
}
