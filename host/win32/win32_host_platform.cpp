// The host's operating-system calls on Windows, for the Qt build of the program: the plain
// Win32 calls of win32_host_calls.cpp on the window's native handle.

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>

#include "host/host_platform.h"
#include "host/win32/win32_host_calls.h"

namespace tavrel::host {

namespace {

/// How long the session's end and a closing console wait for the quit sequence (its 12 s for
/// the engine and a margin); the system may end the process sooner.
constexpr int kSessionEndWaitMs = 15000;

/// The session's end as the top-level windows hear it. WM_QUERYENDSESSION starts the quit
/// sequence and lets the session end; WM_ENDSESSION (the session does end) starts it if need be
/// and holds the answer until it has run, since the process ends when the message returns.
class SessionEndFilter final : public QAbstractNativeEventFilter {
public:
    explicit SessionEndFilter(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) { }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override
    {
        if (type != "windows_generic_MSG" || !message) return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (!win32::IsSessionEndMessage(msg->message, msg->wParam)) return false;
        requestOnce();
        if (msg->message == WM_QUERYENDSESSION) {
            if (result) *result = TRUE;
            return true;
        }
        // Each top-level window hears it; the first one waits, the quit ends every loop.
        if (!m_waited) {
            m_waited = true;
            QEventLoop loop;
            QTimer::singleShot(kSessionEndWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (result) *result = 0;
        return true;
    }
    void requestOnce()
    {
        if (std::exchange(m_requested, true)) return;
        m_onEnd();
    }

private:
    std::function<void()> m_onEnd;
    bool m_requested = false;
    bool m_waited = false;
};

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

    void watchSessionEnd(std::function<void()> onEnd) override
    {
        auto* app = QCoreApplication::instance();
        if (!app || m_sessionEnd) return;
        m_sessionEnd = std::make_unique<SessionEndFilter>(std::move(onEnd));
        app->installNativeEventFilter(m_sessionEnd.get());
        // The console's handler runs on a thread of the system's: it hands the request to this
        // thread and waits until the loop has ended (the quit sequence has run).
        SessionEndFilter* filter = m_sessionEnd.get();
        win32::WatchConsoleEnd(
            [app, filter] {
                QMetaObject::invokeMethod(
                    app, [filter] { filter->requestOnce(); }, Qt::QueuedConnection);
            },
            kSessionEndWaitMs);
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { win32::EndRequestDone(); });
    }

private:
    std::unique_ptr<SessionEndFilter> m_sessionEnd;
};
} // namespace

HostPlatform& HostPlatform::current()
{
    static Win32HostPlatform platform;
    return platform;
}

} // namespace tavrel::host
