#include "host/program.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QQuickWindow>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "host/command_line.h"
#include "host/host_platform.h"
#include "host/vespral_window.h"

namespace tavrel::host {

int runProgram(int argc, char** argv, const std::function<void(VespralWindow&)>& started)
{
    HostPlatform& platform = HostPlatform::current();
    platform.attachOrCreateConsole();
    // Read first: the toolkit takes its own options (-platform, -style, -reverse, ...) out of
    // argv, and the application is handed the command line as the user gave it.
    const QStringList arguments = collectCommandLineArguments(argc, argv);

#ifndef _WIN32
    // Chromium's sandbox cannot run for root; without this the hosted-page windows stay blank.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // The hosted-page windows (campaign and customer-service pages) render with the web engine,
    // which needs shared OpenGL contexts and the OpenGL scene graph from before the application
    // object exists. Its library itself is loaded with the first page, not here.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tavrel");
    QApplication::setOrganizationName("com.kestro.dovrem");
    QApplication::setApplicationVersion("1.0.2");
    app.setProperty("buildNumber", "2");
    // The tray keeps the program alive while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    platform.initializeCom();

    vespral::Project project(QDir(platform.executableDirectory()).filePath("data"));
    project.entrypointArguments = arguments;

    VespralWindow window(platform, project);
    if (!window.CreateTopLevel("Tavrel", QPoint(10, 10), QPoint(400, 740))) return 1;
    window.SetQuitOnDestroy(true);
    // Asked by the system to end (a signal, the session's end, the console closing), the
    // application runs its quit sequence, as the tray's "退出" does; the loop ends with it.
    platform.watchSessionEnd([&window] { window.RequestQuit(); });
    if (started) started(window);

    const int code = app.exec();
    // However the loop ended, the window goes in its one order (the engine, and with it the
    // application, before the window), and what that asked to be deleted goes before the
    // application object does.
    window.DestroyTopLevel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform.uninitializeCom();
    return code;
}

} // namespace tavrel::host
