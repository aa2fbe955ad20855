#pragma once

#include <QHostAddress>
#include <expected>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// How one TCP connection attempt ended.
enum class ConnectOutcome {
    connected, ///< established (and closed at once, nothing sent)
    refused, ///< the host itself answered with a refusal (nothing listens on the port)
    socketError, ///< unreachable, reset: the network said no
    timedOut, ///< nothing answered within the limit
    otherError, ///< anything else (a bad address, no resources)
};

struct ConnectAttempt {
    ConnectOutcome outcome = ConnectOutcome::otherError;
    qint64 elapsedMicros = 0; ///< from the start of the attempt until it ended
    QString error; ///< the socket layer's reason; empty when connected
};

/// The name lookups and TCP connections of the ping and port-scan tools; tests hand in a fake.
class ToolSockets {
public:
    virtual ~ToolSockets() = default;
    /// The addresses of `host` in the resolver's order (a literal address is itself). An
    /// empty list when the name does not exist; the reason when the lookup failed or passed
    /// `limit`.
    virtual QCoro::Task<std::expected<std::vector<QHostAddress>, QString>> lookup(QString host, Millis limit) = 0;
    /// One TCP connection to `address`:`port`, closed at once without sending anything.
    virtual QCoro::Task<ConnectAttempt> connect(QHostAddress address, quint16 port, Millis limit) = 0;
};

/// The system's resolver and direct TCP connections (never through a proxy).
class SystemToolSockets final : public ToolSockets {
public:
    QCoro::Task<std::expected<std::vector<QHostAddress>, QString>> lookup(QString host, Millis limit) override;
    QCoro::Task<ConnectAttempt> connect(QHostAddress address, quint16 port, Millis limit) override;
};

/// The tools' sockets: the system's, unless a test overrides the provider.
extern const di::Provider<std::shared_ptr<ToolSockets>> toolSocketsProvider;

} // namespace tavrel::tools
