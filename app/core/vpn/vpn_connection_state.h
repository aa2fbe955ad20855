#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "base/async/async_value.h"
#include "app/core/node/node_models.h"
#include "app/core/vpn/vpn_connection_failure.h"

namespace tavrel::vpn {

/// The client's own view of the VPN connection: nine variants with value equality.
class VpnConnectionState {
public:
    /// Nothing known yet.
    struct Initial {
        bool operator==(const Initial&) const = default;
    };
    /// Not connected.
    struct Disconnected {
        bool operator==(const Disconnected&) const = default;
    };
    /// Asking the service for nodes.
    struct FetchingNodes {
        std::optional<node::Region> selectedRegion;
        bool operator==(const FetchingNodes&) const = default;
    };
    /// Turning nodes into the engine's configuration.
    struct FetchingConfigs {
        std::vector<node::NodeDetail> nodes;
        std::optional<node::Region> selectedRegion;
        bool operator==(const FetchingConfigs&) const = default;
    };
    /// The engine is starting.
    struct Connecting {
        std::vector<node::ConnectionConfig> configs;
        std::optional<node::Region> selectedRegion;
        std::optional<QString> firstNodeId;
        bool operator==(const Connecting&) const = default;
    };
    /// The engine runs.
    struct Connected {
        std::vector<node::ConnectionConfig> configs;
        std::optional<node::Region> selectedRegion;
        std::optional<qint64> delay;
        std::optional<QString> nodeId;
        QDateTime connectedAt;
        bool operator==(const Connected&) const = default;
    };
    /// The engine is stopping.
    struct Disconnecting {
        bool operator==(const Disconnecting&) const = default;
    };
    /// An attempt or the engine failed, and why.
    struct Error {
        VpnConnectionFailure failure;
        /// The text form of the failure: the user's text or the desktop TUN failure's key.
        QString message() const { return failure.message(); }
        bool operator==(const Error&) const = default;
    };
    /// The service refused the nodes for want of membership.
    struct PermissionError {
        qint64 code = 0;
        QString message;
        bool operator==(const PermissionError&) const = default;
    };
    using Variant = std::variant<Initial, Disconnected, FetchingNodes, FetchingConfigs, Connecting, Connected,
                                 Disconnecting, Error, PermissionError>;

    VpnConnectionState(Variant v = Initial{}) : m_v(std::move(v)) { }
    template <class V>
    requires std::is_constructible_v<Variant, V> VpnConnectionState(V v) : m_v(std::move(v)) { }

    const Variant& variant() const { return m_v; }
    template <class V>
    bool is() const
    {
        return std::holds_alternative<V>(m_v);
    }
    template <class V>
    const V* as() const
    {
        return std::get_if<V>(&m_v);
    }
    /// fetchingNodes, fetchingConfigs, connecting and disconnecting refuse new operations.
    bool isBusy() const;
    /// The connect button's label for this state.
    QString buttonLabel() const;
    /// "VpnConnectionState.connected(configs: …, …)" and the like.
    QString toString() const;

    /// One handler per variant.
    template <class... F>
    auto when(F&&... handlers) const
    {
        return std::visit(overloaded{std::forward<F>(handlers)...}, m_v);
    }

    bool operator==(const VpnConnectionState&) const = default;

private:
    Variant m_v;
};

} // namespace tavrel::vpn
