#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QScopeGuard>
#include <QTimer>
#include <array>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/time/clock.h"

namespace tavrel {

/// A wake-up of `latch` posted to the application, which outlives every sender and wait: the
/// waiter resumes from the event loop, never inside the signal that woke it (so it may destroy
/// the sender). Posted after the loop has ended, it is never delivered, and the program's end
/// cuts the wait short like any other wait on a latch.
inline auto postedWake(std::shared_ptr<Latch> latch)
{
    return [latch] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [latch] { latch->fire(); }, Qt::QueuedConnection);
    };
}

/// Waits for the next emission of `sender`'s `signal`. Unlike awaiting the signal itself, the
/// wait is one the program's end cuts short: a reply or a socket that its owner drops at the
/// end never emits again, and the frame would stay suspended for good.
template <class Sender, class Signal>
QCoro::Task<> awaitSignal(Sender* sender, Signal signal)
{
    const auto latch = std::make_shared<Latch>();
    const QMetaObject::Connection connection = QObject::connect(sender, signal, sender, postedWake(latch));
    const auto forget = qScopeGuard([connection] { QObject::disconnect(connection); });
    co_await latch->wait();
}

/// Waits for the first emission of any of `sender`'s signals `ofSender`, or until `limit` passes, on
/// the same terms as awaitSignal(). The caller reads from the sender what happened.
template <class Sender, class... Signals>
QCoro::Task<> awaitFirstSignal(Sender* sender, Millis limit, Signals... ofSender)
{
    const auto latch = std::make_shared<Latch>();
    const auto wake = postedWake(latch);
    const std::array connections{QObject::connect(sender, ofSender, sender, wake)...};
    const auto forget = qScopeGuard([&connections] {
        for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
    });
    QTimer::singleShot(limit, QCoreApplication::instance(), wake);
    co_await latch->wait();
}

/// Waits until the event loop has taken its next turn (what was posted before has run).
inline QCoro::Task<> awaitNextTurn()
{
    const auto latch = std::make_shared<Latch>();
    postedWake(latch)();
    co_await latch->wait();
}

} // namespace tavrel
