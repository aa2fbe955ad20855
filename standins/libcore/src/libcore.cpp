// The engine library's nine C exports. Each call runs under a try block: a C++ exception
// must never cross into the client, so anything unexpected comes back as a failure text.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "helper_client.h"
#include "mixed_proxy.h"
#include "posting_api.h"

#define LIBCORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using libcore::MixedProxy;

constexpr int kStatsCommand = 1;
constexpr int kGroupsCommand = 13;
constexpr uint16_t kDefaultMixedPort = 13334;
constexpr int kUrlTestTimeoutMs = 3000;
// Above 65000 the client reads a delay as a time-out; below 1 as not measured yet.
constexpr int kFailedDelay = 65535;
constexpr auto kReportInterval = std::chrono::seconds(1);
// A subscription with nothing new to report: the active-groups client between two changes.
constexpr auto kNotDue = Clock::time_point::max();

struct Outbound {
    std::string type;
    std::string server;
    int port = 0;
};

struct Group {
    std::string tag;
    std::string type;
    std::string selected;
    std::vector<std::string> members;
};

struct Subscription {
    int command;
    long long port;
    bool nonTextFirst;
    Clock::time_point due;
    // Statistics rates are per subscriber, from the totals it was last sent.
    int64_t lastUp = 0, lastDown = 0;
    Clock::time_point lastAt{};
};

struct Engine {
    std::mutex lifecycle; // one setup / options / start / stop / restart at a time

    std::mutex state; // everything below, up to the proxy, is read by other threads too
    LibcorePostingApi api{};
    bool setUp = false;
    long long statusPort = 0;
    std::filesystem::path logFile;
    std::filesystem::path workingDir;
    bool debug = false;
    std::string failStart;
    std::string failStartFile; ///< while this file exists, start fails with its text
    int startDelayMs = 0;
    std::string nonTextFor;
    json options = json::object();
    bool started = false;
    uint64_t generation = 0; // bumps on every start and stop, so a late URL test is dropped
    std::map<std::string, Outbound> outbounds;
    std::vector<Group> groups;
    std::map<std::string, int> delays;

    libcore::TrafficCounters counters;
    std::unique_ptr<MixedProxy> proxy; // owned under `lifecycle`
    // The helper that holds the TUN device of this run, owned under `lifecycle`; the port and
    // token of the start are kept so the stop reaches the same helper.
    bool tunStarted = false;
    uint16_t tunPort = 0;
    std::string tunToken;

    // Posting to command clients happens with `reports` held, so that once stopCommandClient
    // returns nothing more reaches the ports it stopped.
    std::mutex reports;
    std::condition_variable reportsChanged;
    std::vector<Subscription> subscriptions;
    bool reporterRunning = false;
};

// Never destroyed: library threads may still run while the process exits.
Engine& engine()
{
    static Engine* instance = new Engine;
    return *instance;
}

char* result(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) std::abort();
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

template <typename F>
char* guarded(F&& body)
{
    try {
        return result(body());
    } catch (const std::exception& e) {
        return result(std::string("internal error: ") + e.what());
    } catch (...) {
        return result("internal error");
    }
}

std::string text(const char* argument)
{
    return argument ? argument : "";
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void writeLog(Engine& e, const std::string& level, const std::string& line)
{
    std::filesystem::path file;
    {
        std::lock_guard lock(e.state);
        file = e.logFile;
    }
    if (file.empty()) return;
    static std::mutex fileMutex;
    std::lock_guard lock(fileMutex);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::ofstream(file, std::ios::app) << "+0000 " << stamp << " " << level << " " << line << "\n";
}

bool post(Engine& e, long long port, const std::string& message)
{
    LibcorePostingApi api;
    {
        std::lock_guard lock(e.state);
        api = e.api;
    }
    return api.post && api.post(api.context, port, message.data(), message.size()) != 0;
}

bool postNonText(Engine& e, long long port)
{
    LibcorePostingApi api;
    {
        std::lock_guard lock(e.state);
        api = e.api;
    }
    return api.postNonText && api.postNonText(api.context, port) != 0;
}

void postStatus(Engine& e, const json& status)
{
    long long port;
    {
        std::lock_guard lock(e.state);
        port = e.statusPort;
    }
    post(e, port, status.dump());
}

json stoppedStatus(const json& alert = nullptr, const json& message = nullptr)
{
    return json{{"status", "Stopped"}, {"alert", alert}, {"message", message}};
}

std::string statsMessage(Engine& e, Subscription& s)
{
    auto now = Clock::now();
    int64_t up = e.counters.uplinkTotal, down = e.counters.downlinkTotal;
    double seconds = std::chrono::duration<double>(now - s.lastAt).count();
    auto rate = [&](int64_t total, int64_t last) {
        return s.lastAt == Clock::time_point{} || total < last || seconds <= 0
            ? int64_t{0}
            : static_cast<int64_t>(static_cast<double>(total - last) / seconds);
    };
    json stats{{"connections-in", e.counters.connectionsIn.load()},
               {"connections-out", e.counters.connectionsOut.load()},
               {"uplink", rate(up, s.lastUp)},
               {"downlink", rate(down, s.lastDown)},
               {"uplink-total", up},
               {"downlink-total", down}};
    s.lastUp = up;
    s.lastDown = down;
    s.lastAt = now;
    return stats.dump();
}

// The outbound a tag stands for: a group stands for the member it selects, as the engine
// routes through it (a few levels at most; a loop ends at the group itself).
std::string realTag(const Engine& e, std::string tag)
{
    for (int depth = 0; depth < 8; ++depth) {
        auto group = std::find_if(e.groups.begin(), e.groups.end(), [&](const Group& g) { return g.tag == tag; });
        if (group == e.groups.end() || group->selected.empty() || group->selected == tag) break;
        tag = group->selected;
    }
    return tag;
}

std::string groupsMessage(Engine& e)
{
    std::lock_guard lock(e.state);
    json groups = json::array();
    for (const Group& g : e.groups) {
        json items = json::array();
        for (const std::string& member : g.members) {
            auto outbound = e.outbounds.find(member);
            // A member that is itself a group reports the delay of the member it selects.
            auto delay = e.delays.find(realTag(e, member));
            items.push_back({{"tag", member},
                             {"type", outbound == e.outbounds.end() ? "unknown" : outbound->second.type},
                             {"url-test-delay", delay == e.delays.end() ? 0 : delay->second}});
        }
        groups.push_back({{"tag", g.tag}, {"type", g.type}, {"selected", g.selected}, {"items", items}});
    }
    return groups.dump();
}

void reporterLoop(Engine& e)
{
    std::unique_lock lock(e.reports);
    for (;;) {
        if (e.subscriptions.empty()) {
            e.reportsChanged.wait(lock);
            continue;
        }
        auto next = std::min_element(e.subscriptions.begin(), e.subscriptions.end(), [](const auto& a, const auto& b) {
                        return a.due < b.due;
                    })->due;
        if (next == kNotDue) {
            e.reportsChanged.wait(lock);
            continue;
        }
        if (Clock::now() < next) {
            e.reportsChanged.wait_until(lock, next);
            continue;
        }
        auto now = Clock::now();
        std::erase_if(e.subscriptions, [&](Subscription& s) {
            if (s.due > now) return false;
            // Rates are sampled every second; the group list is sent when it changes.
            s.due = s.command == kStatsCommand ? now + kReportInterval : kNotDue;
            if (s.nonTextFirst) {
                s.nonTextFirst = false;
                postNonText(e, s.port);
            }
            // A port the client has closed refuses the message: that subscriber is gone.
            return !post(e, s.port, s.command == kStatsCommand ? statsMessage(e, s) : groupsMessage(e));
        });
    }
}

void reportGroupsNow(Engine& e)
{
    std::lock_guard lock(e.reports);
    for (Subscription& s : e.subscriptions)
        if (s.command == kGroupsCommand) s.due = Clock::now();
    e.reportsChanged.notify_all();
}

// A selector whose default names no outbound gets that default as an urltest group over the
// selector's own members, placed first in the selector and selected: the application's
// document relies on the engine to supply it.
void completeSelectorDefaults(std::vector<std::string> defaults, std::map<std::string, Outbound>& outbounds,
                              std::vector<Group>& groups)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::string tag = defaults[i];
        if (groups[i].type != "selector" || tag.empty() || outbounds.contains(tag)) continue;
        Group synthesized{tag, "urltest", groups[i].members.empty() ? "" : groups[i].members.front(),
                          groups[i].members};
        outbounds[tag] = Outbound{"urltest", "", 0};
        Group& selector = groups[i];
        selector.members.insert(selector.members.begin(), tag);
        selector.selected = tag;
        groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(synthesized));
        // Keeps `defaults` aligned with `groups`: the new group has no default of its own.
        defaults.insert(defaults.begin() + static_cast<std::ptrdiff_t>(i) + 1, "");
    }
}

// Reads what the stand-in needs from a configuration document: the mixed inbound's port, the
// first TUN inbound (null when none) and the outbounds with their groups. Throws a message for
// a document it cannot use.
uint16_t readConfig(const json& config, std::map<std::string, Outbound>& outbounds, std::vector<Group>& groups,
                    json& tunInbound)
{
    if (!config.is_object()) throw std::runtime_error("decode config: not a JSON object");
    uint16_t port = kDefaultMixedPort;
    tunInbound = nullptr;
    if (config.contains("inbounds")) {
        for (const json& inbound : config.at("inbounds"))
            if (inbound.is_object() && inbound.value("type", json()) == "tun") {
                tunInbound = inbound;
                break;
            }
        for (const json& inbound : config.at("inbounds")) {
            if (!inbound.is_object() || inbound.value("type", json()) != "mixed") continue;
            if (inbound.contains("listen_port")) {
                const json& p = inbound["listen_port"];
                if (!p.is_number_integer() || p.get<int64_t>() < 1 || p.get<int64_t>() > 65535)
                    throw std::runtime_error("decode config: invalid listen_port of inbound "
                                             + inbound.value("tag", std::string()));
                port = static_cast<uint16_t>(p.get<int>());
            }
            break;
        }
    }
    std::vector<std::string> defaults; // each group's `default`, beside `groups`
    if (config.contains("outbounds")) {
        for (const json& o : config.at("outbounds")) {
            if (!o.is_object() || !o.contains("tag") || !o["tag"].is_string()) continue;
            std::string tag = o["tag"];
            std::string type = o.contains("type") && o["type"].is_string() ? lower(o["type"]) : "unknown";
            int serverPort =
                o.contains("server_port") && o["server_port"].is_number_integer() ? o["server_port"].get<int>() : 0;
            std::string server = o.contains("server") && o["server"].is_string() ? o["server"].get<std::string>() : "";
            outbounds[tag] = Outbound{type, server, serverPort};
            if (type != "selector" && type != "urltest") continue;
            Group g{tag, type, "", {}};
            if (o.contains("outbounds") && o["outbounds"].is_array())
                for (const json& m : o["outbounds"])
                    if (m.is_string()) g.members.push_back(m);
            std::string preferred =
                o.contains("default") && o["default"].is_string() ? o["default"].get<std::string>() : "";
            if (std::find(g.members.begin(), g.members.end(), preferred) != g.members.end()) g.selected = preferred;
            else if (!g.members.empty()) g.selected = g.members.front();
            groups.push_back(std::move(g));
            defaults.push_back(preferred);
        }
    }
    completeSelectorDefaults(std::move(defaults), outbounds, groups);
    return port;
}

// Asks the helper for the TUN device described by `tunInbound`. On success the engine
// remembers where to send the stop. Called with `lifecycle` held.
std::string startTun(Engine& e, const json& tunInbound)
{
    std::filesystem::path workingDir;
    {
        std::lock_guard lock(e.state);
        workingDir = e.workingDir;
    }
    std::string problem;
    std::optional<std::string> token = libcore::readHelperToken(workingDir, &problem);
    if (!token) return "start tun service: " + problem;
    const uint16_t port = libcore::helperPort();
    if (std::string error = libcore::helperRequest(port, *token, "tunStart", tunInbound); !error.empty())
        return "start tun service: " + error;
    e.tunStarted = true;
    e.tunPort = port;
    e.tunToken = std::move(*token);
    writeLog(e, "INFO", "tun service started by the helper on 127.0.0.1:" + std::to_string(port));
    return {};
}

// Releases the helper's TUN device. The engine is stopped whatever the helper answers, so a
// failure here is logged and does not fail the stop. Options given since the start that turn
// the TUN service off make the stop local: the application does that when it cannot vouch for
// whoever now listens on the helper's port, and the token must not go there. Called with
// `lifecycle` held.
void stopTun(Engine& e)
{
    if (!e.tunStarted) return;
    bool tunService;
    {
        std::lock_guard lock(e.state);
        const auto flag = e.options.find("enable-tun-service");
        tunService = flag != e.options.end() && flag->is_boolean() && flag->get<bool>();
    }
    if (!tunService) {
        e.tunStarted = false;
        e.tunToken.clear();
        writeLog(e, "WARN", "tun service released locally, the helper was not contacted");
        return;
    }
    const std::string error = libcore::helperRequest(e.tunPort, e.tunToken, "tunStop");
    e.tunStarted = false;
    e.tunToken.clear();
    if (error.empty()) writeLog(e, "INFO", "tun service stopped");
    else writeLog(e, "WARN", "stop tun service: " + error);
}

std::string doStart(Engine& e, const std::string& path, bool disableMemoryLimit)
{
    std::string failStart, failStartFile, nonTextFor;
    int delayMs;
    bool tunService;
    {
        std::lock_guard lock(e.state);
        if (!e.setUp) return "engine is not set up";
        if (e.started) return "instance not stopped";
        failStart = e.failStart;
        failStartFile = e.failStartFile;
        delayMs = e.startDelayMs;
        nonTextFor = e.nonTextFor;
        const auto flag = e.options.find("enable-tun-service");
        tunService = flag != e.options.end() && flag->is_boolean() && flag->get<bool>();
    }
    if (nonTextFor == "status") {
        long long port;
        {
            std::lock_guard lock(e.state);
            port = e.statusPort;
        }
        postNonText(e, port);
    }
    writeLog(e, "INFO", "starting, config: " + path + ", memory limit: " + (disableMemoryLimit ? "off" : "on"));
    postStatus(e, json{{"status", "Starting"}});
    auto fail = [&](const char* alert, const std::string& message) {
        writeLog(e, "ERROR", "start failed: " + message);
        postStatus(e, stoppedStatus(alert, message));
        return message;
    };
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (!failStart.empty()) return fail("StartService", failStart);
    // Checked at each start, so a test can turn the failure on and off within one run.
    if (!failStartFile.empty()) {
        std::ifstream hook(failStartFile, std::ios::binary);
        if (hook) {
            std::string text((std::istreambuf_iterator<char>(hook)), std::istreambuf_iterator<char>());
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return fail("StartService", text.empty() ? std::string("start service: failed by the test hook") : text);
        }
    }

    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("EmptyConfiguration", "read config: open " + path + ": " + libcore::errorText(errno));
    std::stringstream content;
    content << file.rdbuf();
    std::map<std::string, Outbound> outbounds;
    std::vector<Group> groups;
    json tunInbound;
    uint16_t port;
    try {
        port = readConfig(json::parse(content.str()), outbounds, groups, tunInbound);
    } catch (const json::exception& ex) {
        return fail("EmptyConfiguration", std::string("decode config: ") + ex.what());
    } catch (const std::runtime_error& ex) {
        return fail("EmptyConfiguration", ex.what());
    }

    auto proxy = std::make_unique<MixedProxy>(e.counters);
    if (std::string error = proxy->start(port); !error.empty()) return fail("StartService", "start service: " + error);
    if (tunService) {
        if (std::string error = startTun(e, tunInbound); !error.empty()) {
            proxy.reset();
            return fail("StartService", error);
        }
    }
    e.proxy = std::move(proxy);
    {
        std::lock_guard lock(e.state);
        e.started = true;
        ++e.generation;
        e.outbounds = std::move(outbounds);
        e.groups = std::move(groups);
        e.delays.clear();
    }
    writeLog(e, "INFO", "started, mixed proxy on 127.0.0.1:" + std::to_string(port));
    postStatus(e, json{{"status", "Started"}});
    reportGroupsNow(e);
    return {};
}

std::string doStop(Engine& e)
{
    bool wasStarted;
    {
        std::lock_guard lock(e.state);
        wasStarted = e.started;
    }
    if (wasStarted) {
        postStatus(e, json{{"status", "Stopping"}});
        e.proxy.reset(); // closes the listener and every connection
        stopTun(e);
        {
            std::lock_guard lock(e.state);
            e.started = false;
            ++e.generation;
            e.outbounds.clear();
            e.groups.clear();
            e.delays.clear();
            e.counters.reset();
        }
        writeLog(e, "INFO", "stopped");
        reportGroupsNow(e);
    }
    postStatus(e, stoppedStatus());
    // The words the client reads as "already stopped"; the Stopped status still goes out, so a
    // listener that missed the earlier one learns the state.
    return wasStarted ? std::string() : "instance not started";
}

} // namespace

LIBCORE_EXPORT void setupOnce(void* api)
{
    auto* given = static_cast<const LibcorePostingApi*>(api);
    if (!given || given->version != kLibcorePostingApiVersion) return;
    Engine& e = engine();
    std::lock_guard lock(e.state);
    e.api = *given;
}

LIBCORE_EXPORT char* setup(char* baseDir, char* workingDir, char* tempDir, long long statusPort, unsigned char debug)
{
    return guarded([&]() -> std::string {
        Engine& e = engine();
        std::lock_guard lifecycle(e.lifecycle);
        for (const std::string& dir : {text(baseDir), text(workingDir), text(tempDir)}) {
            std::error_code ec;
            if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return "setup: folder does not exist: " + dir;
        }
        auto env = [](const char* name) {
            const char* v = std::getenv(name);
            return std::string(v ? v : "");
        };
        {
            std::lock_guard lock(e.state);
            e.setUp = true;
            e.statusPort = statusPort;
            e.debug = debug != 0;
            e.workingDir = text(workingDir);
            e.logFile = e.workingDir / "box.log";
            e.failStart = env("LIBCORE_STANDIN_FAIL_START");
            e.failStartFile = env("LIBCORE_STANDIN_FAIL_START_FILE");
            e.startDelayMs = std::atoi(env("LIBCORE_STANDIN_START_DELAY_MS").c_str());
            e.nonTextFor = env("LIBCORE_STANDIN_NON_TEXT");
        }
        writeLog(e, "INFO", std::string("setup done, debug: ") + (debug ? "true" : "false"));
        return {};
    });
}

LIBCORE_EXPORT char* changeConfigOptions(char* options)
{
    return guarded([&]() -> std::string {
        json parsed;
        try {
            parsed = json::parse(text(options));
        } catch (const json::exception& ex) {
            return std::string("invalid options: ") + ex.what();
        }
        if (!parsed.is_object()) return "invalid options: not a JSON object";
        Engine& e = engine();
        std::lock_guard lifecycle(e.lifecycle);
        {
            std::lock_guard lock(e.state);
            e.options = std::move(parsed);
        }
        // Options hold account secrets (warp keys): only their shape goes to the log.
        writeLog(e, "INFO", "options changed, " + std::to_string(e.options.size()) + " keys");
        return {};
    });
}

LIBCORE_EXPORT char* start(char* configPath, unsigned char disableMemoryLimit)
{
    return guarded([&] {
        Engine& e = engine();
        std::lock_guard lifecycle(e.lifecycle);
        return doStart(e, text(configPath), disableMemoryLimit != 0);
    });
}

LIBCORE_EXPORT char* stop()
{
    return guarded([&] {
        Engine& e = engine();
        std::lock_guard lifecycle(e.lifecycle);
        return doStop(e);
    });
}

LIBCORE_EXPORT char* restart(char* configPath, unsigned char disableMemoryLimit)
{
    return guarded([&] {
        Engine& e = engine();
        std::lock_guard lifecycle(e.lifecycle);
        doStop(e);
        return doStart(e, text(configPath), disableMemoryLimit != 0);
    });
}

LIBCORE_EXPORT char* startCommandClient(int command, long long port)
{
    return guarded([&]() -> std::string {
        if (command != kStatsCommand && command != kGroupsCommand) return "unknown command: " + std::to_string(command);
        Engine& e = engine();
        bool nonText;
        {
            std::lock_guard lock(e.state);
            // Without the posting interface every report would be lost: refuse rather than run a
            // client that can never deliver.
            if (!e.api.post) return "command client: setupOnce has not been called";
            nonText = e.nonTextFor == std::to_string(command);
        }
        std::lock_guard lock(e.reports);
        auto same = [&](const Subscription& s) { return s.command == command && s.port == port; };
        if (std::none_of(e.subscriptions.begin(), e.subscriptions.end(), same))
            e.subscriptions.push_back(Subscription{command, port, nonText, Clock::now()});
        if (!e.reporterRunning) {
            e.reporterRunning = true;
            std::thread([&e] { reporterLoop(e); }).detach();
        }
        e.reportsChanged.notify_all();
        return {};
    });
}

LIBCORE_EXPORT char* stopCommandClient(int command)
{
    return guarded([&]() -> std::string {
        if (command != kStatsCommand && command != kGroupsCommand) return "unknown command: " + std::to_string(command);
        Engine& e = engine();
        std::lock_guard lock(e.reports);
        std::erase_if(e.subscriptions, [&](const Subscription& s) { return s.command == command; });
        return {};
    });
}

LIBCORE_EXPORT char* urlTest(char* groupTag)
{
    return guarded([&]() -> std::string {
        Engine& e = engine();
        const std::string tag = text(groupTag);
        std::vector<std::pair<std::string, Outbound>> members;
        uint64_t generation;
        {
            std::lock_guard lock(e.state);
            auto group = std::find_if(e.groups.begin(), e.groups.end(), [&](const Group& g) { return g.tag == tag; });
            if (group == e.groups.end()) return "outbound group not found: " + tag;
            // A member that is itself a group is measured through the member it selects.
            for (const std::string& m : group->members) {
                const std::string real = realTag(e, m);
                auto o = e.outbounds.find(real);
                members.emplace_back(real, o == e.outbounds.end() ? Outbound{} : o->second);
            }
            generation = e.generation;
        }
        // Members are measured side by side so one unreachable server costs one time-out.
        std::vector<std::future<int>> pending;
        for (const auto& [member, outbound] : members) {
            pending.push_back(std::async(std::launch::async, [outbound] {
                if (outbound.server.empty() || outbound.port < 1 || outbound.port > 65535) return kFailedDelay;
                auto begin = Clock::now();
                libcore::ConnectResult r =
                    libcore::connectTcp(outbound.server, static_cast<uint16_t>(outbound.port), kUrlTestTimeoutMs, -1);
                if (r.fd < 0) return kFailedDelay;
                ::close(r.fd);
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
                return static_cast<int>(std::clamp<int64_t>(ms, 1, 65000));
            }));
        }
        std::vector<int> delays;
        for (auto& p : pending) delays.push_back(p.get());
        {
            std::lock_guard lock(e.state);
            if (e.generation != generation) return "engine stopped during URL test";
            int best = kFailedDelay;
            auto group = std::find_if(e.groups.begin(), e.groups.end(), [&](const Group& g) { return g.tag == tag; });
            for (size_t i = 0; i < members.size(); ++i) {
                int delay = delays[i];
                e.delays[members[i].first] = delay;
                // An urltest group follows its fastest member; a selector keeps the user's choice.
                if (group->type == "urltest" && delay < best) {
                    best = delay;
                    group->selected = group->members[i];
                }
            }
        }
        reportGroupsNow(e);
        return {};
    });
}
