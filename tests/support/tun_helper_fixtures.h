#pragma once

// What the tests of the TUN helper's checks build on both sides (host and application): helper
// images and a real listener on the loopback address.

#include <QByteArray>

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::test {

/// A PE header: "MZ", the header offset at 60, "PE\0\0" and the machine there.
inline QByteArray peImage(quint16 machine, int size = 512, quint32 offset = 128)
{
    QByteArray bytes(size, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) bytes[60 + i] = char((offset >> (8 * i)) & 0xFF);
    if (offset + 6 <= quint32(size)) {
        bytes.replace(int(offset), 4, QByteArray("PE\0\0", 4));
        bytes[offset + 4] = char(machine & 0xFF);
        bytes[offset + 5] = char(machine >> 8);
    }
    return bytes;
}

/// An IPv4 socket of this process listening on 127.0.0.1 on a free port, until close().
class LoopbackListener {
public:
    LoopbackListener() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_socket, 1) != 0)
            return;
        socklen_t length = sizeof address;
        if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    /// The port, or 0 when the socket could not listen.
    std::uint16_t port() const { return m_port; }
    void close()
    {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
    std::uint16_t m_port = 0;
};

} // namespace tavrel::test
