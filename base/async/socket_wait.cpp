#include "base/async/socket_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "base/async/signal_wait.h"

namespace tavrel {

QCoro::Task<bool> awaitConnected(QAbstractSocket* socket, Millis limit)
{
    if (socket->state() == QAbstractSocket::ConnectedState) co_return true;
    if (socket->state() == QAbstractSocket::UnconnectedState) co_return false;
    auto latch = std::make_shared<Latch>();
    const auto wake = postedWake(latch);
    const QMetaObject::Connection connected = QObject::connect(socket, &QAbstractSocket::connected, socket, wake);
    const QMetaObject::Connection failed = QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, wake);
    QTimer::singleShot(limit, QCoreApplication::instance(), wake);
    QPointer<QAbstractSocket> guard(socket);
    co_await latch->wait();
    QObject::disconnect(connected);
    QObject::disconnect(failed);
    co_return guard && guard->state() == QAbstractSocket::ConnectedState;
}

} // namespace tavrel
