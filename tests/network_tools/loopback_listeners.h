#pragma once

// Loopback listeners for the ping and port-scan tests: a port that accepts, a port that
// refuses (bound once, then let go), and a port whose accept queue is full, so that a new
// connection attempt is neither accepted nor refused and runs into its time limit.

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::test {

/// A port on 127.0.0.1 that nothing listens on (as far as one can tell at the time).
inline quint16 refusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

/// A listener whose queue of connections not yet accepted is full: SYNs to it are dropped.
/// On 127.0.0.1 unless given another loopback address (127.0.0.2: the same port there can be
/// silent while 127.0.0.1's answers).
class FullBacklogListener {
public:
    explicit FullBacklogListener(quint16 port = 0, quint32 address = INADDR_LOOPBACK)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_fd < 0) return;
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(address);
        addr.sin_port = htons(port);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 0) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Fill the queue: the first is queued, later ones wait with their SYNs dropped.
        for (int i = 0; i < 2; ++i) {
            auto filler = std::make_unique<QTcpSocket>();
            filler->connectToHost(QHostAddress(address), m_port);
            if (i == 0) filler->waitForConnected(2000);
            m_fillers.push_back(std::move(filler));
        }
    }
    ~FullBacklogListener()
    {
        m_fillers.clear();
        if (m_fd >= 0) ::close(m_fd);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    bool ok() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
};

} // namespace tavrel::test
