#include "helper_client.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "helper_answer.h"
#include "mixed_proxy.h"

namespace libcore {
namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr int kConnectTimeoutMs = 3000;
// The helper answers at once; a silent one is broken, not busy.
constexpr int kAnswerTimeoutMs = 5000;
constexpr size_t kMaxAnswer = 64 * 1024;

bool sendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One line, without its "\n"; nullopt with `*problem` set on close, time-out or overflow.
std::optional<std::string> readLine(int fd, std::string* problem)
{
    std::string line;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    char buffer[4096];
    for (;;) {
        if (auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
        if (line.size() > kMaxAnswer) {
            *problem = "answer too long";
            return std::nullopt;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            *problem = "no answer within " + std::to_string(kAnswerTimeoutMs / 1000) + " s";
            return std::nullopt;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *problem = n == 0 ? "connection closed without an answer" : errorText(errno);
            return std::nullopt;
        }
        line.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

uint16_t helperPort()
{
    if (const char* text = std::getenv("TAVREL_HELPER_PORT")) {
        char* end = nullptr;
        const long port = std::strtol(text, &end, 10);
        if (*text && *end == '\0' && port >= 1 && port <= 65535) return static_cast<uint16_t>(port);
    }
    return tavrel::tun_helper::kControlPort;
}

std::optional<std::string> readHelperToken(const std::filesystem::path& workingDir, std::string* problem)
{
    const std::filesystem::path file = workingDir / tavrel::tun_helper::kTokenFileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *problem = "read helper token: open " + file.string() + ": " + errorText(errno);
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string token = content.str();
    const char* space = " \t\r\n";
    const size_t first = token.find_first_not_of(space);
    token = first == std::string::npos ? std::string() : token.substr(first, token.find_last_not_of(space) - first + 1);
    if (token.empty()) {
        *problem = "read helper token: " + file.string() + " is empty";
        return std::nullopt;
    }
    return token;
}

std::string helperRequest(uint16_t port, const std::string& token, const std::string& command, const json& options)
{
    const std::string where = "helper on 127.0.0.1:" + std::to_string(port);
    ConnectResult connected = connectTcp("127.0.0.1", port, kConnectTimeoutMs, -1);
    if (connected.fd < 0)
        return where + " is not reachable: " + errorText(connected.error ? connected.error : ETIMEDOUT);
    json request{{"token", token}, {"command", command}};
    if (options.is_object()) request["options"] = options;
    std::string problem;
    std::optional<std::string> line;
    if (!sendAll(connected.fd, request.dump() + "\n")) problem = errorText(errno);
    else line = readLine(connected.fd, &problem);
    ::close(connected.fd);
    if (!line) return where + " failed: " + problem;

    return helperAnswerProblem(*line, command, where);
}

} // namespace libcore
