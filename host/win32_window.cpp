#include "win32_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "host/host_platform.h"

namespace tavrel::host {

namespace {
bool g_classRegistered = false;
int g_liveWindows = 0;
} // namespace

/// Receives the window's events, as a window procedure would. The window is recognised by its
/// address and by what it still is: its last events arrive from inside its destructor, when it
/// is no longer a QQuickWindow, and reading the guarded pointer then would be a bad downcast.
/// From the moment its deletion is under way nothing is handed on.
class Win32Window::Procedure : public QObject {
public:
    explicit Procedure(Win32Window* owner) : m_owner(owner) { }
    void watch(QObject* window)
    {
        m_window = window;
        m_dying = false;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window || watched != m_window || m_dying) return false;
        // qobject_cast asks the object itself, which is safe while it is being destroyed.
        if (!qobject_cast<QQuickWindow*>(watched)) {
            m_dying = true;
            return false;
        }
        if (event->type() == QEvent::DeferredDelete) {
            // A deletion asked of the window (the window-manager plug-in's destroy, a close) is
            // the window being destroyed: the host's own destroy runs instead, which takes the
            // engine and the application down before the window itself (deleted here, as the
            // deletion it stands for would have done).
            m_owner->onDestroyRequested();
            return true;
        }
        return m_owner->HandleMessage(event);
    }

private:
    Win32Window* m_owner;
    const QObject* m_window = nullptr;
    bool m_dying = false;
};

Win32Window::Win32Window(HostPlatform& platform) : m_platform(&platform), m_procedure(std::make_unique<Procedure>(this))
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    --g_liveWindows;
    DestroyTopLevel();
}

bool Win32Window::classRegistered()
{
    return g_classRegistered;
}

int Win32Window::liveWindows()
{
    return g_liveWindows;
}

bool Win32Window::CreateTopLevel(const QString& title, QPoint origin, QPoint size)
{
    DestroyTopLevel();
    g_classRegistered = true;
    // Qt places windows in 96-dpi units and applies the monitor's scale itself.
    auto* window = new QQuickWindow;
    window->setTitle(title);
    window->setGeometry(origin.x(), origin.y(), size.x(), size.y());
    window->setColor(Qt::transparent);
    m_procedure->watch(window);
    window->installEventFilter(m_procedure.get());
    QObject::connect(window, &QObject::destroyed, m_procedure.get(), [this]() { onDestroyed(); });
    m_window = window;
    applyWindowTheme(*m_platform, window);
    return AfterCreate();
}

void Win32Window::DestroyTopLevel()
{
    BeforeDestroy();
    if (m_window) {
        QQuickWindow* window = m_window.data();
        m_window = nullptr;
        m_procedure->watch(nullptr);
        window->removeEventFilter(m_procedure.get());
        QObject::disconnect(window, nullptr, m_procedure.get(), nullptr);
        delete window;
    }
    if (g_liveWindows == 0) g_classRegistered = false;
}

void Win32Window::EmbedChild(QQuickItem* child)
{
    m_child = child;
    if (!child || !m_window) return;
    child->setSize(m_window->contentItem()->size());
    child->forceActiveFocus();
}

bool Win32Window::ShowNormal()
{
    if (!m_window) return false;
    const bool wasVisible = m_window->isVisible();
    m_window->showNormal();
    return wasVisible;
}

QRect Win32Window::ClientArea() const
{
    return m_window ? QRect(QPoint(0, 0), m_window->size()) : QRect();
}

void Win32Window::onDestroyRequested()
{
    if (!m_window) return;
    DestroyTopLevel();
    if (m_quitOnDestroy) QCoreApplication::exit(0);
}

void Win32Window::onDestroyed()
{
    m_procedure->watch(nullptr);
    m_window = nullptr;
    DestroyTopLevel();
    if (m_quitOnDestroy) QCoreApplication::exit(0);
}

bool Win32Window::HandleMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // Closing destroys the window; whoever wants to keep it filters the close first.
        if (m_window) m_window->deleteLater();
        return false;
    case QEvent::Resize:
        if (m_child && m_window) m_child->setSize(m_window->contentItem()->size());
        return false;
    case QEvent::FocusIn:
        if (m_child) m_child->forceActiveFocus();
        return false;
    case QEvent::ThemeChange: applyWindowTheme(*m_platform, m_window); return false;
    default: return false;
    }
}

} // namespace tavrel::host
