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

    /// The system asks the program to end: the application runs its quit sequence (the engine
    /// stops within its 12 s, the tray icon and the window go, the loop ends). Where the
    /// application cannot take it yet, or has not ended within kQuitLimit, the loop ends here;
    /// the window then still goes in its one order. A later request while the quit runs (the
    /// session's end sends more than one signal) changes nothing: ending the loop then would cut
    /// the engine's stop short and leave the tunnel up.
    void RequestQuit();
    /// The quit sequence's own limit (12 s for the engine) and a margin for the rest of it.
    static constexpr int kQuitLimitMs = 15000;

protected:
    bool HandleMessage(QEvent* event) override;
    bool AfterCreate() override;
    void BeforeDestroy() override;

private:
    vespral::Project m_project;
    std::unique_ptr<vespral::ViewController> m_controller;
    std::unique_ptr<DesktopTunChannel> m_channel;
    bool m_quitRequested = false;
};

} // namespace tavrel::host
