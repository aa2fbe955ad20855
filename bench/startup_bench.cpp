// Start-up benchmark: time from exec to the first frame on screen (offscreen platform) and
// peak resident memory, for the client and for a bare Qt Quick window program, as a ratio.
//
//   startup_bench <Tavrel> <bare_quick> [runs]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double firstFrameMs = -1;
    long peakRssKb = 0;
};

Sample runOnce(const std::string& program, const std::string& home)
{
    const std::string trace = home + "/trace.txt";
    std::remove(trace.c_str());
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_DATA_HOME=" + home);
    env.push_back("VESPRAL_TRACE_STARTUP=" + trace);
    env.push_back("VESPRAL_TRACE_T0=" + std::to_string(t0.tv_sec * 1'000'000'000LL + t0.tv_nsec));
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
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Sample s;
    s.peakRssKb = usage.ru_maxrss;
    std::ifstream in(trace);
    in >> s.firstFrameMs;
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
    char tmpl[] = "/tmp/tavrel-bench-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    double results[2] = {};
    long rss[2] = {};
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
        }
        results[p] = median(times);
    }
    std::printf("first frame (median of %d): Tavrel %.1f ms, bare Qt Quick %.1f ms, ratio %.2f\n", runs, results[0],
                results[1], results[0] / results[1]);
    std::printf("peak resident memory: Tavrel %.1f MiB, bare Qt Quick %.1f MiB, ratio %.2f\n", rss[0] / 1024.0,
                rss[1] / 1024.0, double(rss[0]) / double(rss[1]));
    return 0;
}
