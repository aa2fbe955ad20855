// The host's operating-system calls on Linux: there is no COM, no registry and no DWM;
// a program started from a terminal already writes to it.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "host/host_platform.h"

namespace tavrel::host {

namespace {

/// The write end of the self-pipe; the handler writes the signal's number there and does
/// nothing else (write is async-signal-safe).
int g_sessionEndPipe[2] = {-1, -1};

void onEndSignal(int signal)
{
    const int saved = errno;
    const char byte = char(signal);
    // A full pipe already holds a request to end: one more changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_sessionEndPipe[1], &byte, 1);
    errno = saved;
}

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

    void watchSessionEnd(std::function<void()> onEnd) override
    {
        if (g_sessionEndPipe[0] >= 0 || !QCoreApplication::instance()) return;
        if (::pipe2(g_sessionEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_sessionEndPipe[0] = g_sessionEndPipe[1] = -1;
            return;
        }
        auto* notifier = new QSocketNotifier(g_sessionEndPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onEnd = std::move(onEnd)] {
            char bytes[16];
            bool asked = false;
            while (::read(g_sessionEndPipe[0], bytes, sizeof bytes) > 0) asked = true;
            if (asked) onEnd();
        });
        struct sigaction action { };
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    }
};
} // namespace

HostPlatform& HostPlatform::current()
{
    static PosixHostPlatform platform;
    return platform;
}

} // namespace tavrel::host
