#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/session/pending_session_end.h"
#include "base/di/container.h"

namespace tavrel::vpn {

/// What an earlier run's session end still owes the service, taken at start-up right after the
/// settings open and before anything reads the sign-in or the connection's id: the stored
/// sign-in of the ended account leaves the file (a later account's stays), and a connection id
/// still stored moves into the record, so that no client of this run sends its stop report
/// unsigned or as another account's. None when nothing is owed.
std::optional<auth::PendingSessionEnd> takePendingSessionEnd(di::Container& container);

/// Sends what `end` owes, once, on a client of its own signed by the ended account's token
/// (nothing else goes with that token): the stop report, then `login_out`. Then the record
/// goes, whatever the answers: the service heard them or will never take them.
QCoro::Task<> finishPendingSessionEnd(QPointer<di::Container> container, auth::PendingSessionEnd end);

} // namespace tavrel::vpn
