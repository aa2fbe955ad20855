// TavrelCli stand-in: the persistent TUN helper. Started once by the host with
//   TavrelCli -D <folder> tunnel install --auth-token-file <file>
// it reads the token, listens on 127.0.0.1:18020 (TAVREL_HELPER_PORT for tests), detaches
// and serves token-checked requests until an authenticated "shutdown" or SIGTERM.
// The first process exits only once the port listens, so the launcher's success means ready.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "helper_server.h"

using namespace tavrel::helper;

namespace {

volatile sig_atomic_t g_terminate = 0;
constexpr std::size_t kMaxLine = 64 * 1024;
constexpr std::size_t kMaxClients = 32;
constexpr std::int64_t kIdleLimitMs = 30000;

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class LogFile {
public:
    void open(const std::string& folder) { m_out.open(folder + "/TavrelCli.log", std::ios::app); }
    void write(const std::string& line)
    {
        if (!m_out) return;
        const std::time_t t = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
        m_out << stamp << " [" << ::getpid() << "] " << line << '\n';
        m_out.flush();
    }

private:
    std::ofstream m_out;
};

struct Client {
    std::string input;
    std::string output;
    bool closeAfterWrite = false;
    std::int64_t lastActivityMs = 0;
};

int listenOn(std::uint16_t port, std::string* problem)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        *problem = "listen tcp 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void detach()
{
    const pid_t child = ::fork();
    if (child < 0) return; // keep serving in the foreground
    if (child > 0) ::_exit(0);
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (null > 2) ::close(null);
    }
}

// How long the loop may sleep: until the first client's idle limit runs out, or for ever.
timespec* untilFirstIdleLimit(const std::map<int, Client>& clients, timespec& storage)
{
    if (clients.empty()) return nullptr;
    std::int64_t first = clients.begin()->second.lastActivityMs;
    for (const auto& [fd, client] : clients) first = std::min(first, client.lastActivityMs);
    const std::int64_t left = std::max<std::int64_t>(0, first + kIdleLimitMs - nowMs()) + 1;
    storage = timespec{time_t(left / 1000), long(left % 1000) * 1000000};
    return &storage;
}

// Sleeps in ppoll until a socket is ready, a client's idle limit runs out or SIGTERM/SIGINT
// arrives. The signals stay blocked outside ppoll, so one that comes between the check of
// g_terminate and the wait still ends the wait.
int serve(int listener, RequestHandler& handler, LogFile& log, const sigset_t& waitMask)
{
    std::map<int, Client> clients;
    while (!g_terminate && !handler.shutdownRequested()) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        for (const auto& [fd, client] : clients)
            fds.push_back({fd, short(client.output.empty() ? POLLIN : POLLIN | POLLOUT), 0});
        timespec timeout{};
        if (::ppoll(fds.data(), fds.size(), untilFirstIdleLimit(clients, timeout), &waitMask) < 0) {
            if (errno != EINTR) break;
            continue;
        }
        const std::int64_t now = nowMs();

        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                if (clients.size() >= kMaxClients) {
                    ::close(fd);
                } else {
                    clients[fd].lastActivityMs = now;
                }
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            const int fd = fds[i].fd;
            auto it = clients.find(fd);
            if (it == clients.end()) continue;
            Client& client = it->second;
            bool drop = false;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    drop = !(n < 0 && (errno == EAGAIN || errno == EINTR));
                } else {
                    client.lastActivityMs = now;
                    client.input.append(buffer, std::size_t(n));
                    std::size_t end;
                    while (!client.closeAfterWrite && (end = client.input.find('\n')) != std::string::npos) {
                        const std::string line = client.input.substr(0, end);
                        client.input.erase(0, end + 1);
                        bool closeAfter = false;
                        client.output += handler.handle(line, now, &closeAfter).dump() + "\n";
                        client.closeAfterWrite = closeAfter;
                        for (const auto& entry : handler.takeLog()) log.write(entry);
                        if (handler.dieRequested()) std::_Exit(3);
                    }
                    if (client.input.size() > kMaxLine) {
                        client.output += R"({"ok":false,"error":"bad request: line too long"})"
                                         "\n";
                        client.closeAfterWrite = true;
                        client.input.clear();
                        log.write("request refused: line too long");
                    }
                }
            }
            if (!drop && !client.output.empty()) {
                const ssize_t n = ::send(fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
                if (n > 0) client.output.erase(0, std::size_t(n));
                else if (n < 0 && errno != EAGAIN && errno != EINTR) drop = true;
            }
            if (client.output.empty() && client.closeAfterWrite) drop = true;
            if (now - client.lastActivityMs > kIdleLimitMs) drop = true;
            if (drop) {
                ::close(fd);
                clients.erase(it);
            }
        }
    }
    // Answers already queued (the shutdown's own) still go out.
    for (auto& [fd, client] : clients) {
        if (!client.output.empty()) ::send(fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
        ::close(fd);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string problem;
    const auto options = parseOptions(args, &problem);
    if (!options) {
        std::fprintf(stderr, "TavrelCli: %s\nusage: TavrelCli -D <folder> tunnel install --auth-token-file <file>\n",
                     problem.c_str());
        return 2;
    }
    std::ifstream tokenFile(options->tokenFile, std::ios::binary);
    std::stringstream text;
    text << tokenFile.rdbuf();
    const std::string token = tokenFromFileText(text.str());
    if (token.empty()) {
        std::fprintf(stderr, "TavrelCli: the token file is missing, unreadable or too short\n");
        return 3;
    }

    ::mkdir(options->folder.c_str(), 0700);
    LogFile log;
    log.open(options->folder);
    const std::uint16_t port = helperPort();
    const int listener = listenOn(port, &problem);
    if (listener < 0) {
        log.write("cannot start: " + problem);
        std::fprintf(stderr, "TavrelCli: %s\n", problem.c_str());
        return 4;
    }

    struct sigaction action { };
    action.sa_handler = [](int) { g_terminate = 1; };
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);

    if (!options->foreground) detach();
    log.write("listening on 127.0.0.1:" + std::to_string(port));
    RequestHandler handler(token);
    serve(listener, handler, log, waitMask);
    ::close(listener);
    log.write(g_terminate ? "terminated by signal" : "shut down by request");
    return 0;
}
