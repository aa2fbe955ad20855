#pragma once
// Context switches of a process's threads, read from /proc: each one is a wait that ended, so
// their growth over an idle stretch counts the wake-ups.
#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <string>

namespace tavrel::bench {

/// Context switches of every live thread of `pid`, voluntary and not, by thread name.
inline std::map<std::string, long> switchesByThread(pid_t pid)
{
    std::map<std::string, long> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return out;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line, name;
        long count = 0;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.find("ctxt_switches:") != std::string::npos)
                count += std::atol(line.c_str() + line.find(':') + 1);
        }
        out[name] += count;
    }
    closedir(dir);
    return out;
}

/// The sum over all threads of `switchesByThread`.
inline long total(const std::map<std::string, long>& byThread)
{
    return std::accumulate(byThread.begin(), byThread.end(), 0L,
                           [](long sum, const auto& entry) { return sum + entry.second; });
}

} // namespace tavrel::bench
