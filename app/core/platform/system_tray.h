#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace vespral {
class BinaryMessenger;
}

namespace tavrel::platform {

/// The channel of the system-tray plug-in, and the one on which the host reports events.
inline constexpr const char* kSystemTrayChannel = "system_tray";
inline constexpr const char* kSystemTrayEventsChannel = "system_tray/events";

/// One entry of the tray's context menu.
struct TrayMenuItem {
    enum class Kind {
        /// A choice the user can make; `key` names it in menuItemChosen().
        action,
        /// A dividing line.
        separator,
    };
    Kind kind = Kind::action;
    QString key;
    QString label;
    bool operator==(const TrayMenuItem&) const = default;

    static TrayMenuItem action(QString key, QString label) { return {Kind::action, std::move(key), std::move(label)}; }
    static TrayMenuItem separator() { return {Kind::separator, {}, {}}; }
};

/// What happened to the tray icon.
enum class TrayEvent {
    /// The left button was pressed on the icon.
    leftMouseDown,
    /// The right button was pressed on the icon.
    rightMouseDown,
    /// Anything else (double click, middle button).
    other,
};

/// The system-tray plug-in: the application's icon in the notification area. Every call
/// raises PlatformError when the host refuses it.
class SystemTray : public QObject {
    Q_OBJECT
public:
    /// Shows the icon from `assetPath`, relative to the application's assets.
    virtual QCoro::Task<> setIcon(QString assetPath) = 0;
    virtual QCoro::Task<> setToolTip(QString toolTip) = 0;
    virtual QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) = 0;
    /// Opens the context menu at the pointer.
    virtual QCoro::Task<> popUpContextMenu() = 0;
    /// Removes the icon.
    virtual QCoro::Task<> destroy() = 0;
    /// Whether the desktop has a notification area to show the icon in (a tray host runs).
    virtual QCoro::Task<bool> isAvailable() = 0;

signals:
    /// The user clicked the icon.
    void trayEvent(tavrel::platform::TrayEvent event);
    /// The user chose the menu entry `key`.
    void menuItemChosen(const QString& key);
};

/// The plug-in over the host's "system_tray" channel.
class ChannelSystemTray final : public SystemTray {
    Q_OBJECT
public:
    /// Null `messenger`: the UI engine's own.
    explicit ChannelSystemTray(vespral::BinaryMessenger* messenger = nullptr);
    ~ChannelSystemTray() override;

    QCoro::Task<> setIcon(QString assetPath) override;
    QCoro::Task<> setToolTip(QString toolTip) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;
    QCoro::Task<bool> isAvailable() override;

    /// The menu as the channel carries it: a list of {"type", "key", "label"} maps.
    static QVariantList encodeMenu(const QList<TrayMenuItem>& items);
    /// The tray event named `name` ("leftMouseDown", "rightMouseDown"; anything else is other).
    static TrayEvent eventFromName(const QString& name);

private:
    QCoro::Task<> call(QString method, QVariantMap arguments = {});
    QPointer<vespral::BinaryMessenger> m_messenger;
};

/// A tray whose calls a test reads back and whose icon a test clicks.
class FakeSystemTray final : public SystemTray {
    Q_OBJECT
public:
    QCoro::Task<> setIcon(QString assetPath) override;
    QCoro::Task<> setToolTip(QString toolTip) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    QCoro::Task<> destroy() override;
    QCoro::Task<bool> isAvailable() override { co_return available; }

    /// Clicks the icon.
    void click(TrayEvent event) { emit trayEvent(event); }
    /// Chooses the menu entry `key`.
    void choose(const QString& key) { emit menuItemChosen(key); }

    QStringList calls;
    /// The method whose next calls raise.
    QString failing;
    QString icon, toolTip;
    QList<TrayMenuItem> menu;
    bool present = false;
    /// Whether a tray host runs.
    bool available = true;
    int popUps = 0;

private:
    QCoro::Task<> record(QString call);
};

/// The system-tray plug-in of this process; tests override it with a fake.
extern const di::Provider<std::shared_ptr<SystemTray>> systemTrayProvider;

} // namespace tavrel::platform
