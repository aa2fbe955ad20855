#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "host/desktop_tun_channel_logic.h"

namespace vespral {
class BinaryMessenger;
struct MethodReply;
} // namespace vespral

namespace tavrel::host {

/// The "com.kestro.dovrem/desktop_tun" channel: the application asks the host to start
/// the TUN helper with administrator rights.
class DesktopTunChannel {
public:
    /// Installs the handler on `messenger` (CreateDesktopTunChannel); `port` is the helper's control port.
    explicit DesktopTunChannel(vespral::BinaryMessenger* messenger,
                               TunnelHelperPlatform& platform = TunnelHelperPlatform::current(),
                               std::uint16_t port = tun_helper::kControlPort);
    ~DesktopTunChannel();
    DesktopTunChannel(const DesktopTunChannel&) = delete;
    DesktopTunChannel& operator=(const DesktopTunChannel&) = delete;

private:
    vespral::BinaryMessenger* m_messenger;
};

/// Answers one call: "startTunnelHelper" (exact name) runs the checks, anything else is not implemented.
void DispatchDesktopTunCall(const QString& method, const QVariant& arguments,
                            const std::function<void(vespral::MethodReply)>& result, TunnelHelperPlatform& platform,
                            std::uint16_t port = tun_helper::kControlPort);

/// The channel's argument as the handler reads it.
WorkingDirectoryArgument workingDirectoryArgument(const QVariant& arguments);
/// The reply map in the channel's value encoding.
QVariantMap toVariantMap(const ReplyMap& reply);

} // namespace tavrel::host
