#include "helper_server.h"

#include "host/tun_helper/helper_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tavrel::helper {

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* problem)
{
    Options options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-D" || a == "--auth-token-file") {
            if (i + 1 >= args.size()) {
                *problem = a + " needs a value";
                return std::nullopt;
            }
            (a == "-D" ? options.folder : options.tokenFile) = args[++i];
        } else if (a == "--foreground") {
            options.foreground = true;
        } else {
            words.push_back(a);
        }
    }
    if (words != std::vector<std::string>{"tunnel", "install"}) {
        *problem = "expected the command \"tunnel install\"";
        return std::nullopt;
    }
    if (options.folder.empty() || options.folder[0] != '/') {
        *problem = "-D needs an absolute folder";
        return std::nullopt;
    }
    if (options.tokenFile.empty()) {
        *problem = "--auth-token-file is required";
        return std::nullopt;
    }
    return options;
}

std::string tokenFromFileText(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text.size() >= 32 ? std::string(text) : std::string();
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Every byte of the longer text is looked at, whatever the first difference.
    const std::size_t n = std::max(a.size(), b.size());
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

nlohmann::ordered_json RequestHandler::handle(std::string_view line, std::int64_t nowMs, bool* closeAfter)
{
    using Json = nlohmann::ordered_json;
    const auto failure = [&](const std::string& error, bool close) {
        *closeAfter = close;
        m_log.push_back("request refused: " + error);
        return Json{{"ok", false}, {"error", error}};
    };
    *closeAfter = false;
    Json request;
    try {
        request = Json::parse(line);
    } catch (const std::exception&) {
        return failure("bad request: not JSON", true);
    }
    if (!request.is_object()) return failure("bad request: not an object", true);
    const auto token = request.find("token");
    if (token == request.end() || !token->is_string() || !constantTimeEquals(token->get<std::string>(), m_token))
        return failure("unauthorized", true);
    const auto commandField = request.find("command");
    if (commandField == request.end() || !commandField->is_string()) return failure("bad request: no command", false);
    const std::string command = commandField->get<std::string>();

    const auto tunJson = [&]() -> Json {
        if (!m_tun.started) return nullptr;
        return Json{{"name", "tavrel-tun"}, {"startedAtMs", m_tun.startedAtMs}, {"options", m_tun.options}};
    };
    if (command == "status") {
        m_log.push_back("status");
        return Json{{"ok", true}, {"helper", "TavrelCli"}, {"version", 1}, {"tun", tunJson()}};
    }
    if (command == "tunStart") {
        // Test hook: the helper dies in the middle of a connect, once per file made.
        if (const char* hook = std::getenv("TAVREL_HELPER_EXIT_ON_TUNSTART_FILE");
            hook && *hook && std::remove(hook) == 0) {
            m_die = true;
            m_log.push_back("tunStart: exiting without an answer (test hook)");
            return nullptr;
        }
        const auto options = request.find("options");
        if (options != request.end() && !options->is_object())
            return failure("bad request: options must be an object", false);
        m_tun.started = true;
        m_tun.options = options == request.end() ? Json::object() : *options;
        m_tun.startedAtMs = nowMs;
        ++m_tun.starts;
        m_log.push_back("tun started (start " + std::to_string(m_tun.starts) + ")");
        // Test hook: the tunnel is up, but the answer is not one of the protocol, once per file made.
        if (const char* hook = std::getenv("TAVREL_HELPER_GARBLE_TUNSTART_FILE");
            hook && *hook && std::remove(hook) == 0) {
            m_log.push_back("tunStart: answered with garbage (test hook)");
            return Json("garbage");
        }
        return Json{{"ok", true}, {"tun", tunJson()}};
    }
    if (command == "tunStop") {
        const bool wasStarted = std::exchange(m_tun.started, false);
        m_tun.options = nullptr;
        m_log.push_back(wasStarted ? "tun stopped" : "tun stop: not started");
        return Json{{"ok", true}, {"wasStarted", wasStarted}};
    }
    if (command == "shutdown") {
        m_shutdown = true;
        *closeAfter = true;
        m_log.push_back("shutdown requested");
        return Json{{"ok", true}};
    }
    return failure("unknown command: " + command, false);
}

std::uint16_t helperPort()
{
    if (const char* text = std::getenv("TAVREL_HELPER_PORT")) {
        char* end = nullptr;
        const long port = std::strtol(text, &end, 10);
        if (*text && *end == '\0' && port >= 1 && port <= 65535) return std::uint16_t(port);
    }
    return tun_helper::kControlPort;
}

} // namespace tavrel::helper
