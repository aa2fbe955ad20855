#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include "host/embedding/vespral.h"

namespace tavrel::platform {

/// Calls `method` on the host's `channel` and completes with the host's reply. Without a
/// messenger (no UI engine in this process) the reply is "not implemented".
QCoro::Task<vespral::MethodReply> callChannel(QPointer<vespral::BinaryMessenger> messenger, QString channel,
                                              QString method, QVariant arguments = {});

/// Like callChannel, but raises PlatformError unless the host answered with success.
QCoro::Task<QVariant> callChannelOrThrow(QPointer<vespral::BinaryMessenger> messenger, QString channel, QString method,
                                         QVariant arguments = {});

/// The messenger of this process's UI engine, or null.
vespral::BinaryMessenger* engineMessenger();

} // namespace tavrel::platform
