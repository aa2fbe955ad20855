// The output of the system commands the desktop TUN service reads, as the process runner hands
// it over (decoded text): `route print -4` (and the Linux and macOS routing tables) for the
// route guard, `netstat -ano -p tcp` for the helper port's listener, `tasklist /FO CSV /NH` for
// the listener's image.
#include <cstddef>
#include <cstdint>

#include "app/core/vpn/desktop_tun_command_output.h"
#include "app/core/vpn/desktop_tun_route_guard.h"

using namespace tavrel::vpn;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    for (const auto platform :
         {DesktopTunPlatform::windows, DesktopTunPlatform::linuxDesktop, DesktopTunPlatform::macos})
        for (const DesktopTunRouteConflict& conflict : findDesktopTunRouteConflicts(output, platform)) {
            if (conflict.prefix != u"0.0.0.0/1" && conflict.prefix != u"128.0.0.0/1") __builtin_trap();
            volatile qsizetype sink = conflict.toString().size();
            (void)sink;
        }

    const auto listeners = parseWindowsNetstatListenerPids(output, 18020);
    if (const auto* pids = std::get_if<QSet<qint64>>(&listeners)) {
        for (const qint64 pid : *pids) {
            if (pid < 1) __builtin_trap();
            // The tasklist row is then checked for that process.
            const QString row = output.trimmed();
            if (isWellFormedWindowsTaskListRow(row, pid)) {
                volatile bool helper = isExpectedWindowsHelperTaskListOutput(row);
                (void)helper;
            }
        }
    }
    const QString row = output.trimmed();
    for (const qint64 pid : {qint64(1), qint64(5124), qint64(18020)}) {
        volatile bool wellFormed = isWellFormedWindowsTaskListRow(row, pid);
        (void)wellFormed;
    }
    volatile bool helper = isExpectedWindowsHelperTaskListOutput(output);
    (void)helper;
    return 0;
}
