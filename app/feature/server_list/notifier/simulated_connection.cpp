#include "simulated_connection.h"

namespace tavrel::server_list {

void GlobalConnectionState::connect(const ServerConnectionInfo& info, WallTime at)
{
    setState({info.serverName, info.location, info.countryCode, info.ping, info.load, at});
}

void ConnectionService::recordConnection(di::Container& container, const ServerConnectionInfo& info)
{
    container.notifier(globalConnectionStateProvider)->connect(info, container.read(clockProvider)->now());
}

void ConnectionService::disconnectServer(di::Container& container)
{
    container.notifier(globalConnectionStateProvider)->disconnect();
}

const di::NotifierProvider<GlobalConnectionState> globalConnectionStateProvider(
    "globalConnectionStateProvider", [](di::Ref&) { return std::make_shared<GlobalConnectionState>(); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::server_list
