#pragma once

namespace vespral {
class BinaryMessenger;
}

namespace tavrel::host {

/// The "com.kestro.dovrem/desktop_tun" channel: the application asks the host to start
/// the TUN helper with administrator rights.
class DesktopTunChannel {
public:
    explicit DesktopTunChannel(vespral::BinaryMessenger* messenger);
    ~DesktopTunChannel();

private:
    vespral::BinaryMessenger* m_messenger;
};

} // namespace tavrel::host
