#include "base/async/socket_wait.h"

#include <QPointer>

#include "base/async/signal_wait.h"

namespace tavrel {

QCoro::Task<bool> awaitConnected(QAbstractSocket* socket, Millis limit)
{
    if (socket->state() == QAbstractSocket::ConnectedState) co_return true;
    if (socket->state() == QAbstractSocket::UnconnectedState) co_return false;
    QPointer<QAbstractSocket> guard(socket);
    co_await awaitFirstSignal(socket, limit, &QAbstractSocket::connected, &QAbstractSocket::errorOccurred);
    co_return guard && guard->state() == QAbstractSocket::ConnectedState;
}

} // namespace tavrel
