#include "vespral_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "host/desktop_tun_channel.h"
#include "host/plugin_registrant.h"
#include "host/window_manager_plugin.h"

namespace tavrel::host {

VespralWindow::VespralWindow(HostPlatform& platform, const vespral::Project& project)
    : Win32Window(platform), m_project(project)
{ }

VespralWindow::~VespralWindow()
{
    // Channel first, then the controller (and its engine), as on the way down.
    m_channel.reset();
    m_controller.reset();
}

vespral::Engine* VespralWindow::engine() const
{
    return m_controller ? m_controller->engine() : nullptr;
}

bool VespralWindow::AfterCreate()
{
    if (!Win32Window::AfterCreate()) return false;
    const QRect area = ClientArea();
    m_controller = std::make_unique<vespral::ViewController>(area.width(), area.height(), m_project, handle());
    auto* engine = m_controller->engine();
    if (!engine || !m_controller->view()) return false;
    RegisterPlatformPlugins(engine);
    m_channel = std::make_unique<DesktopTunChannel>(engine->messenger());
    EmbedChild(m_controller->view());
    engine->setNextFrameCallback([this]() { ShowNormal(); });
    engine->forceRedraw();
    return true;
}

void VespralWindow::BeforeDestroy()
{
    m_channel.reset();
    m_controller.reset();
}

void VespralWindow::RequestQuit()
{
    vespral::Engine* running = engine();
    if (m_quitRequested) {
        std::fprintf(stderr, "the system asks the program to end again: the quit under way goes on\n");
        return;
    }
    if (!running || !handle()) {
        QCoreApplication::exit(0);
        return;
    }
    m_quitRequested = true;
    std::fprintf(stderr, "the system asks the program to end: quitting\n");
    WindowManagerPlugin::reportQuit(running->messenger(), [](bool handled) {
        if (!handled) QCoreApplication::exit(0);
    });
    QTimer::singleShot(kQuitLimitMs, handle(), [] { QCoreApplication::exit(0); });
}

bool VespralWindow::HandleMessage(QEvent* event)
{
    if (event->type() == QEvent::FontChange && m_controller && m_controller->engine()) {
        m_controller->engine()->forceRedraw();
    }
    return Win32Window::HandleMessage(event);
}

} // namespace tavrel::host
