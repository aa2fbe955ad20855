// Fails on any #include that crosses the layers the wrong way, naming the file and the line.
//
// Layers, lowest first: base/ → engine/ → app/core/ → app/feature/<name>. A layer includes its
// own files and those of the layers below it (inside app/core, its folders keep an order of
// their own); a feature includes another feature only where
// the table below lets it (one feature calling another), and never in a cycle. The host, the
// program's native side, includes itself, the UI engine (host/embedding) and the Qt-free facts
// it shares with the app's VPN layer and the helper (host/tun_helper); the app's core may
// include both, its features the UI engine.
//
// Usage: layer_check <source root>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Which feature may include which: the caller first.
const std::multimap<std::string, std::string> kFeatureCalls = {
    {"face_b", "activity_webview"},
    {"face_b", "announcement"},
    {"face_b", "customer_service"},
    {"face_b", "invite_binding"},
    {"face_b", "version_update"},
    {"float_ball", "activity_webview"},
    {"home", "activity_webview"},
    {"home", "announcement"},
    {"home", "free_member"},
    {"home", "node"},
    {"home", "version_update"},
    {"server_recommendation", "node"},
    {"smart_notifications", "version_update"},
    {"splash", "device"},
    {"trial", "free_member"},
    {"auth", "device"},
    {"account", "auth"},
    {"account", "device"},
    {"vip", "account"},
};

// The folders of app/core, lowest first: a file includes its own folder and those before it.
// A folder that is not listed fails the check until it is given its place.
const std::vector<std::string> kCoreOrder = {
    "settings", "logging",      "preferences", "node", "attribution", "identity", "router",
    "qml",      "toast",        "theme",       "i18n", "api",         "share",    "session",
    "platform", "connectivity", "bootstrap",   "vpn",  "statistics",  "widgets",
};

// The includes that run against that order, each for a reason of its own (README, "Layout").
const std::set<std::pair<std::string, std::string>> kCoreUpward = {
    // The face B redirect watches the login state; the session sits above router, as its QML
    // types register through qml/, whose shell owns the router.
    {"router", "session"},
    // The page controllers' base hands pages the shared list views and the brand dialog,
    // widgets that are QML types finding their container through qml/.
    {"qml", "widgets"},
    // Start-up, the composition root, starts the usage recording once the first frame shows;
    // the recording follows the VPN connection, which reads start-up's data-folder state.
    {"bootstrap", "statistics"},
    // Start-up also stops a tunnel that an earlier run ended by force left up at the helper,
    // before the first screen says "未连接"; the connection reads start-up's data-folder state.
    {"bootstrap", "vpn"},
    // The user's display model, a QML type, loads the user again through the widgets' ActionGate,
    // the one click primitive, which itself needs only the clock.
    {"session", "widgets"},
};

// The folder of a path under app/core/ ("api" for app/core/api/...), empty for one directly in it.
std::string coreFolderOf(const std::string& path)
{
    const auto rest = path.substr(std::string("app/core/").size());
    const auto slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

// Empty when `from` (a file under app/core/) may include `to` (another there), else why not.
std::string coreOrderFault(const std::string& from, const std::string& to)
{
    const std::string a = coreFolderOf(from);
    const std::string b = coreFolderOf(to);
    if (a == b) return {};
    const auto rank = [](const std::string& folder) {
        return std::find(kCoreOrder.begin(), kCoreOrder.end(), folder) - kCoreOrder.begin();
    };
    const auto size = std::ptrdiff_t(kCoreOrder.size());
    if (rank(a) == size) return "app/core/" + a + "/ has no place in the inner order of app/core";
    if (rank(b) == size) return "app/core/" + b + "/ has no place in the inner order of app/core";
    if (rank(b) < rank(a) || kCoreUpward.contains({a, b})) return {};
    return "app/core/" + a + "/ comes before app/core/" + b + "/ in the inner order of app/core";
}

// The layer of a path relative to the root: "base", "engine", "app/core", "feature:<name>",
// "host/embedding", "host", or "" for what is not checked (tests, stand-ins, benchmarks).
std::string layerOf(const std::string& path)
{
    auto starts = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    if (starts("base/")) return "base";
    if (starts("engine/")) return "engine";
    if (starts("app/core/")) return "app/core";
    if (starts("app/feature/")) {
        const auto rest = path.substr(12);
        return "feature:" + rest.substr(0, rest.find('/'));
    }
    if (starts("host/embedding/")) return "host/embedding";
    if (starts("host/tun_helper/")) return "host/tun_helper";
    if (starts("host/")) return "host";
    if (starts("tests/")) return "tests";
    return "";
}

bool allowed(const std::string& from, const std::string& to)
{
    static const std::map<std::string, std::set<std::string>> kBelow = {
        {"base", {"base"}},
        {"engine", {"base", "engine"}},
        {"app/core", {"base", "engine", "app/core", "host/embedding", "host/tun_helper"}},
        {"host/embedding", {"host/embedding"}},
        {"host/tun_helper", {"host/tun_helper"}},
        {"host", {"host", "host/embedding", "host/tun_helper"}},
    };
    if (from == to) return true;
    if (from.rfind("feature:", 0) == 0) {
        if (to == "base" || to == "engine" || to == "app/core" || to == "host/embedding") return true;
        if (to.rfind("feature:", 0) != 0) return false;
        const auto [first, last] = kFeatureCalls.equal_range(from.substr(8));
        return std::any_of(first, last, [&](const auto& edge) { return edge.second == to.substr(8); });
    }
    const auto it = kBelow.find(from);
    return it != kBelow.end() && it->second.contains(to);
}

// A feature that reaches itself through the table would make the layering a knot.
bool tableHasCycle()
{
    std::map<std::string, int> state; // 1 visiting, 2 done
    std::vector<std::string> names;
    for (const auto& [from, to] : kFeatureCalls) names.push_back(from);
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        if (state[node] == 1) return true;
        if (state[node] == 2) return false;
        state[node] = 1;
        const auto [first, last] = kFeatureCalls.equal_range(node);
        for (auto it = first; it != last; ++it)
            if (visit(it->second)) return true;
        state[node] = 2;
        return false;
    };
    return std::any_of(names.begin(), names.end(), visit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: layer_check <source root>\n";
        return 2;
    }
    const fs::path root = argv[1];
    if (tableHasCycle()) {
        std::cerr << "layer_check: the table of feature calls has a cycle\n";
        return 1;
    }
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    int faults = 0;
    int files = 0;
    for (const char* top : {"base", "engine", "app", "host"}) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string path = fs::relative(entry.path(), root).generic_string();
            const std::string from = layerOf(path);
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const std::string target = m[1];
                // Folder-relative includes ("foo.h") stay in their folder; only rooted paths cross.
                const std::string to = layerOf(target);
                if (to.empty()) continue;
                if (!allowed(from, to)) {
                    std::cerr << path << ":" << number << ": includes \"" << target << "\": " << from
                              << " may not include " << to << "\n";
                    ++faults;
                } else if (from == "app/core" && to == "app/core") {
                    const std::string fault = coreOrderFault(path, target);
                    if (fault.empty()) continue;
                    std::cerr << path << ":" << number << ": includes \"" << target << "\": " << fault << "\n";
                    ++faults;
                }
            }
        }
    }
    if (files == 0) {
        std::cerr << "layer_check: no sources under " << root << "\n";
        return 2;
    }
    std::cout << files << " files checked, " << faults << " wrong-way includes\n";
    return faults == 0 ? 0 : 1;
}
