#include "window_exposure.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavrel::widgets {

WindowExposureAttached::WindowExposureAttached(QObject* attachee) : QObject(attachee)
{
    // An animation belongs to the item it is declared in (through its groups, if nested); a
    // page's root Window holds its objects itself.
    for (QObject* o = attachee; o; o = o->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) { follow(window); });
            follow(item->window());
            return;
        }
        if (auto* window = qobject_cast<QWindow*>(o)) {
            follow(window);
            return;
        }
    }
}

WindowExposureAttached* WindowExposure::qmlAttachedProperties(QObject* object)
{
    return new WindowExposureAttached(object);
}

bool WindowExposure::showsFrames(const QWindow* window)
{
    return window && window->isVisible() && window->isExposed() && window->visibility() != QWindow::Minimized;
}

void WindowExposureAttached::follow(QWindow* window)
{
    if (m_window == window) return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        // Exposure has no signal of its own: it changes with the expose events the window gets.
        window->installEventFilter(this);
        connect(window, &QWindow::visibilityChanged, this, &WindowExposureAttached::update);
        connect(window, &QObject::destroyed, this, &WindowExposureAttached::update);
    }
    update();
}

bool WindowExposureAttached::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Posted, so that the window's own handling of the event has run (a hide unexposes it
        // only there).
        QMetaObject::invokeMethod(this, &WindowExposureAttached::update, Qt::QueuedConnection);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowExposureAttached::update()
{
    const bool exposed = WindowExposure::showsFrames(m_window);
    if (exposed == m_exposed) return;
    m_exposed = exposed;
    emit exposedChanged();
}

} // namespace tavrel::widgets
