#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrel::helper {

/// The command line the host builds: -D <folder> tunnel install --auth-token-file <file>.
struct Options {
    std::string folder;
    std::string tokenFile;
    /// Stay in the foreground instead of detaching (for debugging).
    bool foreground = false;
};
/// The options, or the reason the command line is not understood.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* problem);

/// The token from the token file's text: trimmed; empty when shorter than 32 characters.
std::string tokenFromFileText(std::string_view text);
/// Equal texts, compared in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

/// What the helper records about the TUN device it was asked for (there is no real device).
struct TunState {
    bool started = false;
    nlohmann::ordered_json options;
    std::int64_t startedAtMs = 0;
    int starts = 0;
};

/// One request line in, one response line out; `shutdown` is set by an authenticated request to end.
class RequestHandler {
public:
    explicit RequestHandler(std::string token) : m_token(std::move(token)) { }
    /// The response to one request line; `closeAfter` when the connection must end after it.
    nlohmann::ordered_json handle(std::string_view line, std::int64_t nowMs, bool* closeAfter);
    bool shutdownRequested() const { return m_shutdown; }
    /// Set by a tunStart while the test hook's file exists: the process must end at once,
    /// answering nothing, as a crash would.
    bool dieRequested() const { return m_die; }
    const TunState& tun() const { return m_tun; }
    /// Log lines of the requests handled (never holding the token).
    std::vector<std::string> takeLog() { return std::exchange(m_log, {}); }

private:
    std::string m_token;
    TunState m_tun;
    bool m_shutdown = false;
    bool m_die = false;
    std::vector<std::string> m_log;
};

/// The port to listen on: TAVREL_HELPER_PORT when set to a valid port, else 18020.
std::uint16_t helperPort();

} // namespace tavrel::helper
