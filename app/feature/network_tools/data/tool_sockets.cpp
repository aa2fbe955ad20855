#include "tool_sockets.h"

#include "base/async/socket_wait.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include "base/async/signal_wait.h"

namespace tavrel::tools {

namespace {
// What a name lookup's wait ends on. Not the `destroyed` of a receiver: qCoro delivers a signal
// queued to its sender, and a deleted object's queued deliveries are dropped, so that wait would
// never end.
class LookupWait : public QObject {
    Q_OBJECT
signals:
    void ended();
};
} // namespace

QCoro::Task<std::expected<std::vector<QHostAddress>, QString>> SystemToolSockets::lookup(QString host, Millis limit)
{
    QHostAddress literal;
    if (literal.setAddress(host)) co_return std::vector<QHostAddress>{literal};
    // The wait ends at the answer or at the limit, whichever comes first. The waiter is also the
    // answer's receiver, so a lookup abandoned past the limit delivers to nothing once it has gone
    // (the resolver's thread finishes it on its own).
    auto* wait = new LookupWait;
    auto answer = std::make_shared<std::optional<QHostInfo>>();
    QHostInfo::lookupHost(host, wait, [answer, wait](const QHostInfo& info) {
        *answer = info;
        emit wait->ended();
    });
    QTimer::singleShot(limit, wait, [wait] { emit wait->ended(); });
    co_await awaitSignal(wait, &LookupWait::ended);
    wait->deleteLater();
    if (!*answer) co_return std::unexpected(QStringLiteral("解析超时 (%1 秒)").arg(limit.count() / 1000));
    const QHostInfo& info = **answer;
    if (info.error() == QHostInfo::HostNotFound) co_return std::vector<QHostAddress>{};
    if (info.error() != QHostInfo::NoError) co_return std::unexpected(info.errorString());
    const QList<QHostAddress> found = info.addresses();
    co_return std::vector<QHostAddress>(found.begin(), found.end());
}

QCoro::Task<ConnectAttempt> SystemToolSockets::connect(QHostAddress address, quint16 port, Millis limit)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QElapsedTimer timer;
    timer.start();
    socket.connectToHost(address, port);
    // Not qCoro's waitForConnected: it waits out the whole limit after a refusal.
    const bool connected = co_await awaitConnected(&socket, limit);
    ConnectAttempt attempt;
    attempt.elapsedMicros = timer.nsecsElapsed() / 1000;
    if (connected) {
        attempt.outcome = ConnectOutcome::connected;
        socket.abort();
        co_return attempt;
    }
    const QAbstractSocket::SocketError error = socket.error();
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        attempt.outcome = ConnectOutcome::refused;
        attempt.error = socket.errorString();
        break;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
        attempt.outcome = ConnectOutcome::socketError;
        attempt.error = socket.errorString();
        break;
    case QAbstractSocket::SocketTimeoutError:
        attempt.outcome = ConnectOutcome::timedOut;
        attempt.error = QStringLiteral("Connection timeout");
        break;
    default:
        // Still connecting when the wait ended: the limit passed.
        if (socket.state() == QAbstractSocket::ConnectingState || socket.state() == QAbstractSocket::HostLookupState) {
            attempt.outcome = ConnectOutcome::timedOut;
            attempt.error = QStringLiteral("Connection timeout");
        } else {
            attempt.outcome = ConnectOutcome::otherError;
            attempt.error = socket.errorString();
        }
        break;
    }
    socket.abort();
    co_return attempt;
}

const di::Provider<std::shared_ptr<ToolSockets>> toolSocketsProvider("toolSocketsProvider",
                                                                     [](di::Ref&) -> std::shared_ptr<ToolSockets> {
                                                                         return std::make_shared<SystemToolSockets>();
                                                                     });

} // namespace tavrel::tools

#include "tool_sockets.moc"
