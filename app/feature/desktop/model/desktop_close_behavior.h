#pragma once

#include <QString>

#include "base/preferences/preferences_entry.h"

namespace tavrel::desktop {

/// What the window's close button does.
enum class DesktopCloseBehavior {
    /// Stop the connection and end the program.
    quitApp,
    /// Hide the window; the program keeps running in the tray.
    minimizeToTray,
};

/// "quitApp" or "minimizeToTray": the stored form.
QString desktopCloseBehaviorName(DesktopCloseBehavior behavior);
/// The value whose name is exactly `text`, else `fallback`.
DesktopCloseBehavior desktopCloseBehaviorFromStorage(const QString& text, DesktopCloseBehavior fallback);
/// The translation key of the value's title.
QString desktopCloseBehaviorTitleKey(DesktopCloseBehavior behavior);

} // namespace tavrel::desktop

namespace tavrel {
template <>
struct PreferenceTypeName<desktop::DesktopCloseBehavior> {
    static QString name() { return QStringLiteral("DesktopCloseBehavior"); }
};
} // namespace tavrel

namespace tavrel::desktop {

using DesktopCloseBehaviorNotifier = PreferencesNotifier<DesktopCloseBehavior, QString>;

/// The close behaviour under "desktop_close_behavior"; `minimizeToTray` until chosen.
extern const DesktopCloseBehaviorNotifier::Provider desktopCloseBehaviorProvider;

} // namespace tavrel::desktop
