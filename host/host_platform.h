#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWindow;

namespace tavrel::host {

/// The operating-system calls the host needs, one implementation per platform.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;
    /// Console output goes to the parent's console, or a new one under a debugger.
    virtual void attachOrCreateConsole() = 0;
    /// Per-thread COM set-up and tear-down (nothing where there is no COM).
    virtual void initializeCom() = 0;
    virtual void uninitializeCom() = 0;
    /// The user's "AppsUseLightTheme" value, when it can be read.
    virtual std::optional<std::uint32_t> appsUseLightTheme() = 0;
    /// Dark or light title bar on `window`.
    virtual void setDarkTitleBar(QWindow* window, bool dark) = 0;
    /// Dots per inch of the monitor nearest to `point`.
    virtual int monitorDpi(QPoint point) = 0;
    /// The directory of the running program, or empty when it cannot be read.
    virtual QString executableDirectory() = 0;
    /// Calls `onEnd` on this (the main) thread each time the system asks the program to end:
    /// SIGTERM, SIGINT and SIGHUP on Linux; the session's end and the console closing on
    /// Windows. Call once the application object exists.
    virtual void watchSessionEnd(std::function<void()> onEnd) = 0;

    /// The implementation for this build.
    static HostPlatform& current();
};

/// Dark title bar when the user's theme value is 0; nothing when it cannot be read.
void applyWindowTheme(HostPlatform& platform, QWindow* window);

} // namespace tavrel::host
