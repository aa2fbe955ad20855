#include "window_manager_plugin.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifndef QWINDOWSIZE_MAX
#define QWINDOWSIZE_MAX ((1 << 24) - 1)
#endif

namespace tavrel::host {

namespace {
constexpr const char* kChannel = "window_manager";
constexpr const char* kEventsChannel = "window_manager/events";

QSize sizeOf(const QVariantMap& map)
{
    return QSize(map.value("width").toInt(), map.value("height").toInt());
}
} // namespace

void WindowManagerPlugin::registerWith(vespral::PluginRegistrar* registrar)
{
    if (!registrar || !registrar->engine()) return;
    new WindowManagerPlugin(registrar->messenger(), registrar->view(), registrar->engine());
}

WindowManagerPlugin::WindowManagerPlugin(vespral::BinaryMessenger* messenger, QQuickWindow* window, QObject* parent)
    : QObject(parent), m_messenger(messenger), m_window(window)
{
    // Installed after the window's own procedure, so this filter sees a close first.
    if (m_window) m_window->installEventFilter(this);
    if (!m_messenger) return;
    QPointer<WindowManagerPlugin> self(this);
    m_messenger->setMethodCallHandler(
        QLatin1String(kChannel),
        [self](const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply) {
            if (!self) return reply(vespral::MethodReply::error("unavailable", "the window is gone"));
            self->handle(method, arguments, std::move(reply));
        });
}

WindowManagerPlugin::~WindowManagerPlugin()
{
    if (m_messenger) m_messenger->setMethodCallHandler(QLatin1String(kChannel), nullptr);
    if (m_window) m_window->removeEventFilter(this);
}

void WindowManagerPlugin::handle(const QString& method, const QVariant& arguments,
                                 std::function<void(vespral::MethodReply)> reply)
{
    const QVariantMap args = arguments.toMap();
    if (method == QLatin1String("ensureInitialized")) return reply(vespral::MethodReply::success({}));
    if (!m_window) return reply(vespral::MethodReply::error("unavailable", "no window"));
    QQuickWindow* window = m_window;
    if (method == QLatin1String("setTitle")) {
        window->setTitle(args.value("title").toString());
    } else if (method == QLatin1String("setMinimumSize")) {
        window->setMinimumSize(sizeOf(args));
    } else if (method == QLatin1String("setMaximumSize")) {
        window->setMaximumSize(sizeOf(args));
    } else if (method == QLatin1String("setSize")) {
        window->resize(sizeOf(args));
    } else if (method == QLatin1String("setResizable")) {
        // Qt has no resizable switch: a window that may not resize has its limits at its size.
        if (!args.value("isResizable").toBool()) {
            window->setMinimumSize(window->size());
            window->setMaximumSize(window->size());
        } else {
            window->setMinimumSize(QSize(0, 0));
            window->setMaximumSize(QSize(QWINDOWSIZE_MAX, QWINDOWSIZE_MAX));
        }
    } else if (method == QLatin1String("waitUntilReadyToShow")) {
        const QSize size = sizeOf(args);
        if (size.isValid() && !size.isEmpty()) window->resize(size);
        if (args.value("transparentBackground").toBool()) window->setColor(Qt::transparent);
        window->setFlag(Qt::Tool, args.value("skipTaskbar").toBool());
        window->setFlag(Qt::FramelessWindowHint, args.value("titleBarStyle").toString() == QLatin1String("hidden"));
        if (args.value("center").toBool()) {
            if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
                QRect frame(QPoint(0, 0), window->size());
                frame.moveCenter(screen->availableGeometry().center());
                window->setPosition(frame.topLeft());
            }
        }
    } else if (method == QLatin1String("show")) {
        window->showNormal();
    } else if (method == QLatin1String("focus")) {
        window->raise();
        window->requestActivate();
    } else if (method == QLatin1String("hide")) {
        window->hide();
    } else if (method == QLatin1String("minimize")) {
        window->showMinimized();
    } else if (method == QLatin1String("isVisible")) {
        return reply(vespral::MethodReply::success(window->isVisible()));
    } else if (method == QLatin1String("setPreventClose")) {
        m_preventClose = args.value("isPreventClose").toBool();
    } else if (method == QLatin1String("isPreventClose")) {
        return reply(vespral::MethodReply::success(m_preventClose));
    } else if (method == QLatin1String("destroy")) {
        // Answer first: destroying the window takes the engine (and this plug-in) with it.
        reply(vespral::MethodReply::success({}));
        QTimer::singleShot(0, window, [window] { window->deleteLater(); });
        return;
    } else {
        return reply(vespral::MethodReply::notImplemented());
    }
    reply(vespral::MethodReply::success({}));
}

void WindowManagerPlugin::reportQuit(vespral::BinaryMessenger* messenger, std::function<void(bool handled)> handled)
{
    if (!messenger) return handled(false);
    messenger->invokeMethod(
        QLatin1String(kEventsChannel), QStringLiteral("onEvent"), QVariantMap{{"eventName", "quit"}},
        [handled](vespral::MethodReply reply) { handled(reply.kind == vespral::MethodReply::Kind::Success); });
}

bool WindowManagerPlugin::eventFilter(QObject* watched, QEvent* event)
{
    // The window's last events reach the filter from inside its destructor, when it is no
    // longer a QQuickWindow and reading the guard would be a bad downcast: look at the guard only
    // for a close request, which comes while the window is whole.
    if (event->type() != QEvent::Close || !m_preventClose || watched != m_window) return false;
    event->ignore();
    if (m_messenger)
        m_messenger->invokeMethod(QLatin1String(kEventsChannel), QStringLiteral("onEvent"),
                                  QVariantMap{{"eventName", "close"}}, nullptr);
    return true;
}

} // namespace tavrel::host
