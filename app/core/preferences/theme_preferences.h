#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel {

/// The appearance the user chose; stored by its name under "theme_mode".
enum class AppThemeMode { light, dark, system };

/// "light", "dark" or "system".
QString appThemeModeName(AppThemeMode mode);
/// The mode whose name is exactly `name`, if any.
std::optional<AppThemeMode> appThemeModeFromName(const QString& name);

/// The chosen theme mode; `light` until the store says otherwise.
class ThemePreferences final : public di::Notifier<AppThemeMode> {
public:
    ThemePreferences(AppThemeMode initial, di::Container* container)
        : di::Notifier<AppThemeMode>(initial), m_container(container)
    { }

    /// Shows `mode` at once, then stores it when the preference store is open.
    QCoro::Task<> changeThemeMode(AppThemeMode mode);

private:
    QPointer<di::Container> m_container;
};

/// Kept alive for the process; recomputed when the preference store opens or fails.
extern const di::NotifierProvider<ThemePreferences> themePreferencesProvider;

} // namespace tavrel
