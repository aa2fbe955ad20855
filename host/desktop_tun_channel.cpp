#include "desktop_tun_channel.h"

#include "vespral.h"

namespace tavrel::host {

namespace {
constexpr auto kChannel = "com.kestro.dovrem/desktop_tun";
}

DesktopTunChannel::DesktopTunChannel(vespral::BinaryMessenger* messenger) : m_messenger(messenger)
{
    m_messenger->setMethodCallHandler(kChannel, [](const QString&, const QVariant&, auto reply) {
        reply(vespral::MethodReply::notImplemented());
    });
}

DesktopTunChannel::~DesktopTunChannel()
{
    m_messenger->setMethodCallHandler(kChannel, nullptr);
}

} // namespace tavrel::host
