#pragma once

#include <QAbstractSocket>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"

namespace tavrel {

/// Waits for a socket that is connecting: true once it is connected; false as soon as it fails
/// (a refusal ends the wait at once, with the socket's error kept) or when `limit` passes.
/// The waiter resumes from the event loop, never inside one of the socket's own signals, so it
/// may destroy the socket.
QCoro::Task<bool> awaitConnected(QAbstractSocket* socket, Millis limit);

} // namespace tavrel
