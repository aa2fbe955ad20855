#pragma once

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace tavrel::test {

/// A plain-HTTP server on loopback whose answers the test scripts, badly behaved ones
/// included: cut short, trickled, endless, or none at all. It keeps every connection alive
/// unless told otherwise and notes which connection each request came on.
class ScriptedServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        int connection = 0; ///< the connection it came on, counted from 0
        int onConnection = 0; ///< how many requests that connection carried before it
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        /// The Content-Length sent when it is not the body's size; no header at all when negative.
        std::optional<qint64> declaredLength;
        /// The body goes out one byte every this many ms; all at once when 0.
        int trickleMs = 0;
        /// In place of `body`: this many bytes of filler without a length, as fast as they are read.
        qint64 endlessBytes = 0;
        /// No answer: the connection is closed once the request is in.
        bool drop = false;
    };
    using Script = std::function<Answer(const Request&)>;

    explicit ScriptedServer(Script script) : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) accept(socket);
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<Request>& requests() const { return m_requests; }
    int connections() const { return m_connections; }
    /// Body bytes written to every connection so far.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

private:
    struct Connection {
        int index = 0;
        int served = 0;
        QByteArray pending;
    };

    void accept(QTcpSocket* socket)
    {
        socket->setParent(this);
        auto state = std::make_shared<Connection>(Connection{m_connections++, 0, {}});
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] {
            state->pending += socket->readAll();
            for (;;) {
                const qsizetype end = state->pending.indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray head = state->pending.left(end);
                qsizetype length = 0;
                for (const QByteArray& line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                if (state->pending.size() < end + 4 + length) return;
                state->pending.remove(0, end + 4 + length);
                const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
                const Request request{words.value(0), words.value(1).split('?').value(0), state->index,
                                      state->served++};
                m_requests << request;
                answer(socket, m_script(request));
            }
        });
    }

    void answer(QTcpSocket* socket, const Answer& a)
    {
        if (a.drop) {
            socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: " + a.contentType + "\r\n";
        const qint64 length = a.declaredLength.value_or(a.body.size());
        if (a.endlessBytes > 0) head += "Connection: close\r\n";
        else if (length >= 0) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        socket->write(head + "\r\n");
        QPointer<QTcpSocket> alive(socket);
        if (a.endlessBytes > 0) {
            auto left = std::make_shared<qint64>(a.endlessBytes);
            const auto more = [this, alive, left] {
                // Tops the socket up as it drains, so the server itself never holds much.
                while (alive && *left > 0 && alive->bytesToWrite() < 256 * 1024) {
                    const qint64 n = std::min<qint64>(*left, 64 * 1024);
                    alive->write(QByteArray(n, 'x'));
                    *left -= n;
                    m_bodyBytesSent += n;
                }
                if (alive && *left == 0) alive->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, this, more);
            more();
        } else if (a.trickleMs > 0) {
            auto* timer = new QTimer(socket);
            auto at = std::make_shared<qsizetype>(0);
            connect(timer, &QTimer::timeout, this, [this, alive, timer, at, body = a.body] {
                if (!alive || *at >= body.size()) return timer->stop();
                alive->write(body.mid((*at)++, 1));
                ++m_bodyBytesSent;
            });
            timer->start(a.trickleMs);
        } else {
            socket->write(a.body);
            m_bodyBytesSent += a.body.size();
            // A body shorter than its declared length: the connection ends there.
            if (a.declaredLength && *a.declaredLength > a.body.size()) socket->disconnectFromHost();
        }
    }

    Script m_script;
    QTcpServer m_server;
    QList<Request> m_requests;
    int m_connections = 0;
    qint64 m_bodyBytesSent = 0;
};

} // namespace tavrel::test
