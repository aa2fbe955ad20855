#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/api/done.h"
#include "app/core/api/response_model.h"
#include "app/core/node/node_models.h"
#include "base/di/container.h"

namespace tavrel::vpn {

/// What the connection asks of the node feature, which fetches nodes and reports connections
/// to the service. Declared here and supplied by the node feature, which lives above.
class VpnNodeSource {
public:
    virtual ~VpnNodeSource() = default;

    /// The node-detail state after a load: the nodes, the failure, or nothing when the state
    /// holds neither (the load did not settle).
    using Loaded = std::optional<api::Result<std::vector<node::NodeDetail>>>;

    /// Loads the nodes of one line into the node feature's state and gives what it then holds.
    virtual QCoro::Task<Loaded> loadNodeList(QString lineId) = 0;
    /// As `loadNodeList`, for the automatic-selection nodes.
    virtual QCoro::Task<Loaded> loadAutoNodes() = 0;
    /// Whether the service still lists the line among its regions' lines; nothing when its list
    /// could not be read.
    virtual QCoro::Task<std::optional<bool>> lineListed(QString lineId) = 0;
    /// Reports the start of a connection; the answer carries the service's connection id.
    virtual QCoro::Task<api::Result<node::ConnectionConfig>> startConnect(qint64 nodeId) = 0;
    /// Reports the end of the connection with that id.
    virtual QCoro::Task<api::Result<api::Done>> stopConnect(QString connectId) = 0;
};

/// Defined by the node feature; tests override the node feature's own entries beneath it.
extern const di::Provider<std::shared_ptr<VpnNodeSource>> vpnNodeSourceProvider;

} // namespace tavrel::vpn
