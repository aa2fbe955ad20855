// The host's operating-system calls on Windows, for the Qt build of the program: the plain
// Win32 calls of win32_host_calls.cpp on the window's native handle.

#include <QCoreApplication>
#include <QWindow>

#include "host/host_platform.h"
#include "host/win32/win32_host_calls.h"

namespace tavrel::host {

namespace {
class Win32HostPlatform final : public HostPlatform {
public:
    void attachOrCreateConsole() override { win32::AttachOrCreateConsole(); }
    void initializeCom() override { win32::InitializeCom(); }
    void uninitializeCom() override { win32::UninitializeCom(); }
    std::optional<std::uint32_t> appsUseLightTheme() override { return win32::ReadAppsUseLightTheme(); }
    void setDarkTitleBar(QWindow* window, bool dark) override
    {
        if (window) win32::SetImmersiveDarkMode(reinterpret_cast<HWND>(window->winId()), dark);
    }
    int monitorDpi(QPoint) override { return 96; } // Qt scales to the monitor itself
    QString executableDirectory() override { return QCoreApplication::applicationDirPath(); }
};
} // namespace

HostPlatform& HostPlatform::current()
{
    static Win32HostPlatform platform;
    return platform;
}

} // namespace tavrel::host
