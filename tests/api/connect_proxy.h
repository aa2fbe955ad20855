#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tavrel::test {

/// A tiny HTTP CONNECT proxy on loopback that stands for the engine's local mixed proxy; it
/// counts the tunnels it opened.
class ConnectProxy : public QObject {
public:
    ConnectProxy()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) accept(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int tunnels() const { return m_tunnels; }
    QStringList targets() const { return m_targets; }

private:
    void accept(QTcpSocket* client)
    {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            if (client->property("tunnel").toBool()) return;
            m_pending[client] += client->readAll();
            const QByteArray head = m_pending[client];
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            if (words.size() < 2 || words[0] != "CONNECT") {
                client->write("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            const QByteArray target = words[1];
            const qsizetype colon = target.lastIndexOf(':');
            auto* upstream = new QTcpSocket(client);
            QPointer<QTcpSocket> c(client), u(upstream);
            client->setProperty("tunnel", true);
            m_tunnels++;
            m_targets << QString::fromLatin1(target);
            connect(upstream, &QTcpSocket::connected, this, [c] {
                if (c) c->write("HTTP/1.1 200 Connection established\r\n\r\n");
            });
            connect(upstream, &QTcpSocket::readyRead, this, [c, u] {
                if (c && u) c->write(u->readAll());
            });
            connect(client, &QTcpSocket::readyRead, this, [c, u] {
                if (c && u) u->write(c->readAll());
            });
            connect(upstream, &QTcpSocket::disconnected, this, [c] {
                if (c) c->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, this, [u] {
                if (u) u->disconnectFromHost();
            });
            connect(upstream, &QTcpSocket::errorOccurred, this, [c] {
                if (c) c->abort();
            });
            const QByteArray rest = head.mid(end + 4);
            upstream->connectToHost(QString::fromLatin1(target.left(colon)), target.mid(colon + 1).toUShort());
            if (!rest.isEmpty()) upstream->write(rest);
        });
    }

    QTcpServer m_server;
    int m_tunnels = 0;
    QStringList m_targets;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace tavrel::test
