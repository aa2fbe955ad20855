#pragma once
// A small mixed proxy (HTTP CONNECT, plain HTTP forwarding and SOCKS5 CONNECT, no
// authentication) that sends every connection straight to its destination.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace libcore {

struct TrafficCounters {
    std::atomic<int64_t> connectionsIn{0};
    std::atomic<int64_t> connectionsOut{0};
    std::atomic<int64_t> uplinkTotal{0};
    std::atomic<int64_t> downlinkTotal{0};

    void reset()
    {
        connectionsIn = 0;
        connectionsOut = 0;
        uplinkTotal = 0;
        downlinkTotal = 0;
    }
};

struct ConnectResult {
    int fd = -1; // connected socket, or -1
    int error = 0; // errno of the last attempt when fd is -1 (0 for a name that did not resolve)
    std::string message;
};

// strerror() in the lower-case form engine messages use ("connection refused").
std::string errorText(int error);

// Tries every address of host in turn. Gives up at once when `cancelFd` (-1 for none) becomes
// readable, so a stopping proxy does not wait for the whole timeout.
ConnectResult connectTcp(const std::string& host, uint16_t port, int timeoutMs, int cancelFd);

class MixedProxy {
public:
    explicit MixedProxy(TrafficCounters& counters) : counters_(counters) { }
    ~MixedProxy() { stop(); }
    MixedProxy(const MixedProxy&) = delete;
    MixedProxy& operator=(const MixedProxy&) = delete;

    // Listens on 127.0.0.1:port; returns the empty text on success, else why it could not.
    std::string start(uint16_t port);
    // Closes the listener and every open connection, and waits for their threads.
    void stop();

private:
    struct Connection {
        int client = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(Connection& connection);
    void reapFinished(bool all);

    TrafficCounters& counters_;
    std::atomic<bool> stopping_{false};
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptThread_;
    std::mutex connectionsMutex_;
    std::list<std::unique_ptr<Connection>> connections_;
};

} // namespace libcore
