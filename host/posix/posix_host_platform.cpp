// The host's operating-system calls on Linux: there is no COM, no registry and no DWM;
// a program started from a terminal already writes to it.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "host/host_platform.h"

namespace tavrel::host {

namespace {
class PosixHostPlatform final : public HostPlatform {
public:
    void attachOrCreateConsole() override { }
    void initializeCom() override { }
    void uninitializeCom() override { }
    std::optional<std::uint32_t> appsUseLightTheme() override { return std::nullopt; }
    void setDarkTitleBar(QWindow*, bool) override { }
    int monitorDpi(QPoint point) override
    {
        // Qt already works in 96-dpi units and scales to the monitor itself.
        return 96;
    }
    QString executableDirectory() override { return QCoreApplication::applicationDirPath(); }
};
} // namespace

HostPlatform& HostPlatform::current()
{
    static PosixHostPlatform platform;
    return platform;
}

} // namespace tavrel::host
