#pragma once

#include <memory>

#include "host/win32_window.h"
#include "vespral.h"

namespace tavrel::host {

class DesktopTunChannel;

/// The window that hosts the UI engine: it creates the view, registers the plug-ins,
/// opens the desktop_tun channel and shows itself on the engine's first frame.
class VespralWindow final : public Win32Window {
public:
    VespralWindow(HostPlatform& platform, const vespral::Project& project);
    ~VespralWindow() override;

    vespral::Engine* engine() const;

protected:
    bool HandleMessage(QEvent* event) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    vespral::Project m_project;
    std::unique_ptr<vespral::ViewController> m_controller;
    std::unique_ptr<DesktopTunChannel> m_channel;
};

} // namespace tavrel::host
