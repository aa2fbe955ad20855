#include "desktop_close_behavior.h"

namespace tavrel::desktop {

QString desktopCloseBehaviorName(DesktopCloseBehavior behavior)
{
    switch (behavior) {
    case DesktopCloseBehavior::quitApp: return QStringLiteral("quitApp");
    case DesktopCloseBehavior::minimizeToTray: return QStringLiteral("minimizeToTray");
    }
    return QStringLiteral("minimizeToTray");
}

DesktopCloseBehavior desktopCloseBehaviorFromStorage(const QString& text, DesktopCloseBehavior fallback)
{
    for (const auto value : {DesktopCloseBehavior::quitApp, DesktopCloseBehavior::minimizeToTray})
        if (desktopCloseBehaviorName(value) == text) return value;
    return fallback;
}

QString desktopCloseBehaviorTitleKey(DesktopCloseBehavior behavior)
{
    switch (behavior) {
    case DesktopCloseBehavior::quitApp: return QStringLiteral("settings.closeBehavior.quitApp");
    case DesktopCloseBehavior::minimizeToTray: return QStringLiteral("settings.closeBehavior.minimizeToTray");
    }
    return {};
}

const DesktopCloseBehaviorNotifier::Provider desktopCloseBehaviorProvider = DesktopCloseBehaviorNotifier::create(
    "desktop_close_behavior", DesktopCloseBehavior::minimizeToTray,
    [](const QString& text) { return desktopCloseBehaviorFromStorage(text, DesktopCloseBehavior::minimizeToTray); },
    [](const DesktopCloseBehavior& value) { return desktopCloseBehaviorName(value); });

} // namespace tavrel::desktop
