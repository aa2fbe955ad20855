#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>

#include <QQuickItem>
#include <QQuickWindow>

class QEvent;

namespace tavrel::host {

class HostPlatform;

/// The top-level window of the program, on every platform (a Qt Quick window; it keeps the
/// name of the Windows window wrapper it stands for, so the design's name finds it). It owns
/// the native window, keeps its content filling the client area, and ends the message loop
/// when destroyed (if asked to).
class Win32Window {
public:
    explicit Win32Window(HostPlatform& platform);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    /// Creates the hidden window at `origin` with `size` (in 96-dpi units); destroys an earlier one first.
    bool CreateTopLevel(const QString& title, QPoint origin, QPoint size);
    void DestroyTopLevel();
    /// Makes `child` the content that fills the client area and has the focus.
    void EmbedChild(QQuickItem* child);
    void SetQuitOnDestroy(bool quit) { m_quitOnDestroy = quit; }
    /// Shows the window normally; returns whether it was visible before.
    bool ShowNormal();
    QRect ClientArea() const;
    QQuickWindow* handle() const { return m_window.data(); }

    /// Whether the window class is registered, and how many windows are alive (process-wide).
    static bool classRegistered();
    static int liveWindows();

protected:
    /// Returns true when the event was handled.
    virtual bool HandleMessage(QEvent* event);
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() { }
    HostPlatform& platform() const { return *m_platform; }

private:
    class Procedure;
    /// The window was asked to go: destroyed in the host's order, then the loop ends if asked.
    void onDestroyRequested();
    /// The window was deleted outright.
    void onDestroyed();

    HostPlatform* m_platform;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_child;
    std::unique_ptr<Procedure> m_procedure;
    bool m_quitOnDestroy = false;
};

} // namespace tavrel::host
