#include "mixed_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace libcore {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHandshakeTimeoutMs = 30000;
constexpr int kDialTimeoutMs = 10000;
constexpr size_t kMaxHeaderBytes = 16 * 1024;

int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const std::string& text)
{
    return sendAll(fd, text.data(), text.size());
}

// Waits until `fd` is ready for `events`, `stopFd` becomes readable (stop() was called) or
// `timeoutMs` runs out (-1: no limit). Returns the ready events of `fd`, 0 for none.
int waitFor(int fd, short events, int stopFd, int timeoutMs)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || fds[1].revents) return 0;
        return fds[0].revents;
    }
}

// Buffered reading of the handshake, bounded in time and cancelled by stop().
class Reader {
public:
    Reader(int fd, int stopFd)
        : fd_(fd), stopFd_(stopFd), deadline_(Clock::now() + std::chrono::milliseconds(kHandshakeTimeoutMs))
    { }

    bool need(size_t n)
    {
        while (buffer_.size() - pos_ < n)
            if (!fill()) return false;
        return true;
    }
    std::string take(size_t n)
    {
        std::string out = buffer_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    uint8_t byte() { return static_cast<uint8_t>(buffer_[pos_++]); }
    uint8_t peek() const { return static_cast<uint8_t>(buffer_[pos_]); }
    std::string rest() { return take(buffer_.size() - pos_); }
    // Reads until the blank line that ends an HTTP header; returns the header without it.
    bool header(std::string& out)
    {
        for (;;) {
            auto end = buffer_.find("\r\n\r\n", pos_);
            if (end != std::string::npos) {
                out = take(end - pos_);
                pos_ += 4;
                return true;
            }
            if (buffer_.size() - pos_ > kMaxHeaderBytes || !fill()) return false;
        }
    }

private:
    bool fill()
    {
        for (;;) {
            int wait = remainingMs(deadline_);
            if (wait == 0 || !waitFor(fd_, POLLIN, stopFd_, wait)) return false;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
            return true;
        }
    }

    int fd_;
    int stopFd_;
    Clock::time_point deadline_;
    std::string buffer_;
    size_t pos_ = 0;
};

// "host:port" or "[v6]:port".
bool splitHostPort(const std::string& text, uint16_t defaultPort, std::string& host, uint16_t& port)
{
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            portText = text.substr(close + 2);
        }
    } else {
        auto colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) portText = text.substr(colon + 1);
    }
    if (host.empty()) return false;
    if (portText.empty()) {
        port = defaultPort;
        return defaultPort != 0;
    }
    if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), ::isdigit)) return false;
    int value = std::stoi(portText);
    if (value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

// The header of a plain HTTP request rewritten for the origin server: origin-form target,
// no proxy headers, and one request per connection since the tunnel is fixed to one host.
std::string originHeader(const std::string& method, const std::string& path, const std::string& version,
                         const std::string& headerLines)
{
    std::string out = method + " " + path + " " + version + "\r\n";
    size_t pos = 0;
    while (pos < headerLines.size()) {
        auto end = headerLines.find("\r\n", pos);
        if (end == std::string::npos) end = headerLines.size();
        std::string line = headerLines.substr(pos, end - pos);
        pos = end + 2;
        if (line.empty() || startsWithNoCase(line, "proxy-connection:")
            || startsWithNoCase(line, "proxy-authorization:") || startsWithNoCase(line, "connection:")
            || startsWithNoCase(line, "keep-alive:"))
            continue;
        out += line + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

} // namespace

std::string errorText(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

ConnectResult connectTcp(const std::string& host, uint16_t port, int timeoutMs, int cancelFd)
{
    ConnectResult result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list); rc != 0) {
        result.message = "lookup " + host + ": " + ::gai_strerror(rc);
        return result;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (addrinfo* a = list; a && result.fd < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            result.error = errno;
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        int error = rc == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            error = ETIMEDOUT;
            if (int wait = remainingMs(deadline); wait > 0 && waitFor(fd, POLLOUT, cancelFd, wait)) {
                socklen_t len = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            }
        }
        if (error == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            result.fd = fd;
        } else {
            result.error = error;
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (result.fd < 0 && result.message.empty())
        result.message = "dial " + host + ":" + service + ": " + errorText(result.error ? result.error : ETIMEDOUT);
    return result;
}

std::string MixedProxy::start(uint16_t port)
{
    std::string where = "listen tcp 127.0.0.1:" + std::to_string(port) + ": ";
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return where + errorText(errno);
    // Lets a restart reuse the port while old connections linger in TIME_WAIT; a port that
    // another program listens on still fails to bind.
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 128) != 0
        || ::pipe2(wake_, O_CLOEXEC) != 0) {
        std::string message = where + errorText(errno);
        ::close(listener_);
        listener_ = -1;
        return message;
    }
    stopping_ = false;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return {};
}

void MixedProxy::stop()
{
    if (listener_ < 0) return;
    stopping_ = true;
    char byte = 0;
    [[maybe_unused]] auto ignored = ::write(wake_[1], &byte, 1);
    acceptThread_.join();
    reapFinished(true);
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    listener_ = wake_[0] = wake_[1] = -1;
}

void MixedProxy::reapFinished(bool all)
{
    std::lock_guard lock(connectionsMutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void MixedProxy::acceptLoop()
{
    while (!stopping_) {
        // Sleeps until a client comes or stop(); finished connections are reaped then.
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        reapFinished(false);
        if (stopping_ || !(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        auto connection = std::make_unique<Connection>();
        connection->client = client;
        Connection& ref = *connection;
        std::lock_guard lock(connectionsMutex_);
        connections_.push_back(std::move(connection));
        ref.thread = std::thread([this, &ref] { serve(ref); });
    }
}

namespace {

// One client connection: its handshake, then the relay to the destination it asked for.
class Session {
public:
    Session(int client, TrafficCounters& counters, int stopFd)
        : client_(client), counters_(counters), stopFd_(stopFd), in_(client, stopFd)
    {
        ++counters_.connectionsIn;
        ::setsockopt(client_, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
    }
    ~Session()
    {
        if (remote_ >= 0) {
            ::close(remote_);
            --counters_.connectionsOut;
        }
        ::close(client_);
        --counters_.connectionsIn;
    }

    void run()
    {
        if (!in_.need(1)) return;
        bool ready = in_.peek() == 0x05 ? socks() : http();
        // Bytes the client sent right behind its handshake belong to the destination.
        std::string early = ready ? in_.rest() : std::string();
        if (ready && (early.empty() || forward(early))) relay();
    }

private:
    // A send to a peer that stopped reading must not hold up stop() for ever.
    static constexpr timeval kSendTimeout{30, 0};

    ConnectResult dial(const std::string& host, uint16_t port)
    {
        ConnectResult r = connectTcp(host, port, kDialTimeoutMs, stopFd_);
        remote_ = r.fd;
        if (remote_ >= 0) {
            ++counters_.connectionsOut;
            ::setsockopt(remote_, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
        }
        return r;
    }

    bool forward(const std::string& bytes)
    {
        counters_.uplinkTotal += static_cast<int64_t>(bytes.size());
        return sendAll(remote_, bytes);
    }

    // SOCKS5 without authentication: greeting, then one CONNECT request.
    bool socks()
    {
        in_.byte();
        if (!in_.need(1)) return false;
        size_t methods = in_.byte();
        if (!in_.need(methods)) return false;
        if (in_.take(methods).find('\0') == std::string::npos) {
            sendAll(client_, std::string("\x05\xff", 2));
            return false;
        }
        if (!sendAll(client_, std::string("\x05\x00", 2)) || !in_.need(4)) return false;
        uint8_t version = in_.byte(), command = in_.byte();
        in_.byte();
        uint8_t type = in_.byte();
        auto reply = [&](uint8_t code) {
            return sendAll(client_, std::string{'\x05', static_cast<char>(code), '\0', '\x01', 0, 0, 0, 0, 0, 0});
        };
        std::string host;
        if (type == 1 && in_.need(4)) {
            char text[INET_ADDRSTRLEN];
            host = ::inet_ntop(AF_INET, in_.take(4).data(), text, sizeof text);
        } else if (type == 4 && in_.need(16)) {
            char text[INET6_ADDRSTRLEN];
            host = ::inet_ntop(AF_INET6, in_.take(16).data(), text, sizeof text);
        } else if (type == 3 && in_.need(1)) {
            size_t length = in_.byte();
            if (!in_.need(length)) return false;
            host = in_.take(length);
        } else {
            reply(0x08); // address type not supported
            return false;
        }
        if (!in_.need(2)) return false;
        uint16_t port = static_cast<uint16_t>(in_.byte() << 8);
        port |= in_.byte();
        if (version != 5 || command != 1) {
            reply(0x07); // command not supported
            return false;
        }
        ConnectResult r = dial(host, port);
        if (r.fd < 0) {
            reply(r.error == ECONNREFUSED ? 0x05 : r.error == ENETUNREACH ? 0x03 : 0x04);
            return false;
        }
        return reply(0x00);
    }

    // HTTP: CONNECT opens a tunnel; an absolute-form request is forwarded to its origin.
    bool http()
    {
        std::string header;
        if (!in_.header(header)) return false;
        auto lineEnd = header.find("\r\n");
        std::string requestLine = header.substr(0, lineEnd);
        std::string headerLines = lineEnd == std::string::npos ? "" : header.substr(lineEnd + 2);
        auto firstSpace = requestLine.find(' ');
        auto lastSpace = requestLine.rfind(' ');
        std::string method = requestLine.substr(0, firstSpace);
        std::string target =
            firstSpace == lastSpace ? "" : requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        std::string version = requestLine.substr(lastSpace + 1);
        std::string host, path = "/";
        uint16_t port = 0;
        bool parsed = false;
        if (method == "CONNECT") {
            parsed = splitHostPort(target, 0, host, port);
        } else if (startsWithNoCase(target, "http://")) {
            std::string rest = target.substr(7);
            auto slash = rest.find('/');
            if (slash != std::string::npos) path = rest.substr(slash);
            parsed = splitHostPort(rest.substr(0, slash), 80, host, port);
        }
        if (!parsed) {
            sendAll(client_, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        if (dial(host, port).fd < 0) {
            sendAll(client_, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return false;
        }
        if (method == "CONNECT") return sendAll(client_, "HTTP/1.1 200 Connection established\r\n\r\n");
        return forward(originHeader(method, path, version, headerLines));
    }

    // Both ways until both sides have finished sending, one fails, or stop().
    void relay()
    {
        bool clientOpen = true, remoteOpen = true;
        char chunk[16384];
        while (clientOpen || remoteOpen) {
            pollfd fds[3] = {
                {clientOpen ? client_ : -1, POLLIN, 0}, {remoteOpen ? remote_ : -1, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            int n = ::poll(fds, 3, -1);
            if (n < 0 && errno != EINTR) return;
            if (n <= 0) continue;
            if (fds[2].revents) return;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                bool up = i == 0;
                int from = up ? client_ : remote_, to = up ? remote_ : client_;
                ssize_t got = ::recv(from, chunk, sizeof chunk, 0);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return;
                if (got == 0) {
                    (up ? clientOpen : remoteOpen) = false;
                    ::shutdown(to, SHUT_WR);
                    continue;
                }
                (up ? counters_.uplinkTotal : counters_.downlinkTotal) += got;
                if (!sendAll(to, chunk, static_cast<size_t>(got))) return;
            }
        }
    }

    int client_;
    int remote_ = -1;
    TrafficCounters& counters_;
    int stopFd_;
    Reader in_;
};

} // namespace

void MixedProxy::serve(Connection& connection)
{
    Session(connection.client, counters_, wake_[0]).run();
    connection.done = true;
}

} // namespace libcore
