#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/vpn/vpn_connection_state.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::recommendation {

/// How a connect from a card ended, in the user's words.
struct ConnectOutcome {
    bool connected = false;
    QString message;
    bool operator==(const ConnectOutcome&) const = default;
};

/// Follows the connection's states after a connect was asked for: an old connection must be
/// left before a `connected` counts, a failure or a fall back to disconnected after the attempt
/// began ends it.
class ConnectWatch {
public:
    /// `startedFromConnected`: a running connection is being switched over.
    ConnectWatch(QString serverName, bool startedFromConnected)
        : m_serverName(std::move(serverName)), m_leftOld(!startedFromConnected)
    { }
    /// The outcome once `state` settles the attempt; nothing while it runs.
    std::optional<ConnectOutcome> judge(const vpn::VpnConnectionState& state);

private:
    std::optional<ConnectOutcome> running();
    std::optional<ConnectOutcome> failedIfStarted();
    QString m_serverName;
    bool m_leftOld;
    bool m_started = false;
};

/// The user's text for a failed connection (a desktop TUN failure gets the notice's Chinese text).
QString connectFailureText(const vpn::VpnConnectionFailure& failure);

/// Connects to one line of the service through the real connection, choosing it the way the
/// region list does (the selection and the stored choice change), and completes once the
/// connection is `connected` or the attempt failed. `candidateId` is "region:line".
class RecommendationConnect {
public:
    /// Longest wait for the attempt to settle.
    static constexpr Millis kSettleLimit{90'000};
    static QCoro::Task<ConnectOutcome> run(QPointer<di::Container> container, QString candidateId, QString serverName);
};

} // namespace tavrel::recommendation
