#include "app/core/widgets/theme_sheet_controller.h"

#include "app/core/preferences/theme_preferences.h"
#include "app/core/qml/qml_scope.h"

namespace tavrel::widgets {

int ThemeSheetController::currentMode() const
{
    if (m_mode >= 0) return m_mode;
    auto* container = qml::containerOf(this);
    return container ? int(container->read(themePreferencesProvider)) : int(AppThemeMode::system);
}

void ThemeSheetController::refresh()
{
    auto* container = qml::containerOf(this);
    m_mode = container ? int(container->read(themePreferencesProvider)) : int(AppThemeMode::system);
    emit currentModeChanged();
}

bool ThemeSheetController::select(int mode)
{
    if (mode < int(AppThemeMode::light) || mode > int(AppThemeMode::system)) return false;
    if (mode == currentMode()) return false;
    auto* container = qml::containerOf(this);
    if (!container) return false;
    auto prefs = container->notifier(themePreferencesProvider);
    prefs->changeThemeMode(AppThemeMode(mode));
    return true;
}

} // namespace tavrel::widgets
