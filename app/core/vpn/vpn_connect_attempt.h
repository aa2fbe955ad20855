#pragma once

#include <QPointer>
#include <QString>
#include <expected>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/core/node/node_models.h"
#include "app/core/vpn/vpn_connection_failure.h"
#include "app/core/vpn/vpn_engine_session.h"
#include "app/core/vpn/vpn_runtime_config.h"

namespace tavrel::vpn {

namespace attempt {
/// The attempt failed, for this reason.
struct Failed {
    VpnConnectionFailure failure;
    bool operator==(const Failed&) const = default;
};
/// The service refused the nodes for want of membership.
struct Refused {
    qint64 code = 0;
    QString message;
    bool operator==(const Refused&) const = default;
};
/// A stop took over while the engine started, or the connection went away: nothing to show.
struct Superseded {
    bool operator==(const Superseded&) const = default;
};
/// The signed-in session began to end before the engine started: nothing started, and the
/// attempt has nothing to show.
struct SessionEnded {
    bool operator==(const SessionEnded&) const = default;
};
} // namespace attempt
using VpnConnectAttemptFailure =
    std::variant<attempt::Failed, attempt::Refused, attempt::Superseded, attempt::SessionEnded>;
/// Success: the engine was started with the attempt's nodes.
using VpnConnectAttemptResult = std::expected<void, VpnConnectAttemptFailure>;

/// One connection attempt, from the choice of nodes to a started engine: the nodes of the line
/// (or the automatic ones), the stored choice, the run-time configuration and engine options,
/// the engine's set-up once per run, and the start through the engine session.
class VpnConnectAttempt {
public:
    struct Request {
        bool automatic = false;
        node::Region region;
        /// The line of a manual attempt; its nodes and the configuration's tags are named after it.
        QString lineId;
    };
    /// What the attempt tells its owner on the way.
    struct Progress {
        /// The nodes are in; their configurations are being made.
        std::function<void(const std::vector<node::NodeDetail>& nodes, const node::Region& region)> fetchingConfigs;
        /// The usable nodes are chosen: their configurations, the first one's id and the region.
        std::function<void(const std::vector<node::ConnectionConfig>& configs, const QString& firstNodeId,
                           const node::Region& region)>
            chosen;
    };

    static QCoro::Task<VpnConnectAttemptResult>
    run(QPointer<di::Container> container, QPointer<VpnEngineSession> session, Request request, Progress progress);

private:
    static QCoro::Task<VpnConnectAttemptResult> _fetchConfigsAndConnect(QPointer<di::Container> container,
                                                                        QPointer<VpnEngineSession> session,
                                                                        std::vector<node::NodeDetail> nodes,
                                                                        QString prefix, node::Region region,
                                                                        Progress progress);
    /// The line's nodes did not come: the line is gone when the service no longer lists it,
    /// otherwise the attempt fails with `otherwise`.
    static QCoro::Task<VpnConnectAttemptResult> _unlessLineGone(QPointer<di::Container> container, QString lineId,
                                                                failure::Step otherwise);
    static QCoro::Task<VpnConnectAttemptResult> _buildConfigAndConnect(QPointer<di::Container> container,
                                                                       QPointer<VpnEngineSession> session,
                                                                       std::vector<NodePair> pairs, QString prefix);
};

/// The API host in use, for the route-policy log line.
extern const di::Provider<QString> vpnApiHostProvider;

} // namespace tavrel::vpn
