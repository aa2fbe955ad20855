#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariant>
#include <functional>

#include "host/embedding/vespral.h"

namespace tavrel::host {

/// The native side of the window-manager plug-in: answers the "window_manager" channel on the
/// program's window and reports a prevented close on "window_manager/events".
class WindowManagerPlugin : public QObject {
    Q_OBJECT
public:
    /// Installs the plug-in for the registrar's engine and window; it lives as long as the engine.
    static void registerWith(vespral::PluginRegistrar* registrar);

    WindowManagerPlugin(vespral::BinaryMessenger* messenger, QQuickWindow* window, QObject* parent = nullptr);
    ~WindowManagerPlugin() override;

    /// Tells the application that the system asks the program to end; `handled` is called
    /// with whether the application took it (it quits in its own time), on a later turn.
    static void reportQuit(vespral::BinaryMessenger* messenger, std::function<void(bool handled)> handled);

    /// Answers one call.
    void handle(const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply);
    bool preventClose() const { return m_preventClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<vespral::BinaryMessenger> m_messenger;
    QPointer<QQuickWindow> m_window;
    bool m_preventClose = false;
};

} // namespace tavrel::host
