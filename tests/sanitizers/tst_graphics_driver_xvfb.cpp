// On a virtual X display: a window draws a frame with OpenGL, the application object goes, and
// the driver module Mesa opened for that frame must still be loaded. The sanitizer build keeps
// it, so the leak check at exit still sees the driver's globals; were it unloaded, what they hold
// would read as a leak from an unknown module (a report on machines where the software driver
// keeps such memory).

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <link.h>

namespace {

bool graphicsDriverLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) *static_cast<bool*>(out) = true;
            return 0;
        },
        &found);
    return found;
}

constexpr int kSkipped = 77;

} // namespace

int main(int argc, char** argv)
{
#if !defined(__SANITIZE_ADDRESS__)
    std::puts("SKIP: only the sanitizer build keeps the driver loaded");
    return kSkipped;
#endif
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    {
        QGuiApplication app(argc, argv);
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            std::puts("SKIP: needs an X display");
            return kSkipped;
        }
        QQuickWindow window;
        window.resize(120, 80);
        bool drawn = false;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] {
            drawn = true;
            app.quit();
        });
        // Only a limit for a display that never draws; the run ends with the first frame.
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        window.show();
        app.exec();
        if (!drawn) {
            std::fputs("FAIL: the window never drew a frame\n", stderr);
            return 1;
        }
        if (!graphicsDriverLoaded()) {
            std::puts("SKIP: no OpenGL driver module was loaded for the frame");
            return kSkipped;
        }
    }
    if (!graphicsDriverLoaded()) {
        std::fputs("FAIL: the OpenGL driver was unloaded with the application object\n", stderr);
        return 1;
    }
    std::puts("PASS: the OpenGL driver stays loaded until exit");
    return 0;
}
