#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QVariant>
#include <functional>
#include <memory>

#include "host/embedding/vespral.h"

namespace tavrel::host {

/// The native side of the system-tray plug-in: one QSystemTrayIcon with its menu, answering the
/// "system_tray" channel and reporting clicks and menu choices on "system_tray/events".
class SystemTrayPlugin : public QObject {
    Q_OBJECT
public:
    /// Installs the plug-in for the registrar's engine; icons are looked up in its assets.
    static void registerWith(vespral::PluginRegistrar* registrar);

    SystemTrayPlugin(vespral::BinaryMessenger* messenger, QString assetsPath, QObject* parent = nullptr);
    ~SystemTrayPlugin() override;

    /// Answers one call.
    void handle(const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply);

    /// The icon while it exists, and its menu.
    QSystemTrayIcon* icon() const { return m_icon.get(); }
    QMenu* menu() const { return m_menu.get(); }

private:
    QSystemTrayIcon* ensureIcon();
    void report(const QString& method, const QVariantMap& arguments);

    QPointer<vespral::BinaryMessenger> m_messenger;
    QString m_assetsPath;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace tavrel::host
