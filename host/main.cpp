// Tavrel: the program the user starts. It opens the main window, starts the UI engine
// with the application library from its data folder, and runs the event loop.

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "host/command_line.h"
#include "host/host_platform.h"
#include "host/vespral_window.h"

int main(int argc, char** argv)
{
    using namespace tavrel::host;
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

    app.exec();
    platform.uninitializeCom();
    return 0;
}
