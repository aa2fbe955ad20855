#pragma once

#include <QString>
#include <optional>

#include "app/feature/server_list/model/server_list_models.h"
#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/time/clock.h"

namespace tavrel::server_list {

/// The demonstration connection of the sample list: which sample server it was "made" to and
/// when. The empty record means not connected. Nothing here touches the engine, the helper or
/// the network, and nothing is recorded as usage.
struct VpnConnectionState {
    std::optional<QString> serverName;
    std::optional<QString> location;
    std::optional<QString> countryCode;
    std::optional<int> ping;
    std::optional<int> load;
    std::optional<WallTime> connectedAt;
    bool connected() const { return serverName.has_value(); }
    bool operator==(const VpnConnectionState&) const = default;
};

/// Holds the demonstration connection while something reads it.
class GlobalConnectionState final : public di::Notifier<VpnConnectionState> {
public:
    void connect(const ServerConnectionInfo& info, WallTime at);
    void disconnect() { setState({}); }
};

/// The demonstration connection path of the sample server list.
class ConnectionService {
public:
    /// The demonstration's attempt: it succeeds 1 s later, always (nothing is connected).
    static ConnectionDialogModel::Attempt mockConnect(Clock& clock) { return demonstrationAttempt(clock); }
    /// After the dialog closed with success: the server becomes the demonstration connection.
    static void recordConnection(di::Container& container, const ServerConnectionInfo& info);
    /// "断开": the demonstration connection ends.
    static void disconnectServer(di::Container& container);
};

extern const di::NotifierProvider<GlobalConnectionState> globalConnectionStateProvider;

} // namespace tavrel::server_list
