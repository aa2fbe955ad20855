#include "theme_preferences.h"

#include "base/preferences/preference_store.h"

namespace tavrel {

namespace {
constexpr const char* kThemeModeKey = "theme_mode";
}

QString appThemeModeName(AppThemeMode mode)
{
    switch (mode) {
    case AppThemeMode::light: return QStringLiteral("light");
    case AppThemeMode::dark: return QStringLiteral("dark");
    case AppThemeMode::system: return QStringLiteral("system");
    }
    return QStringLiteral("light");
}

std::optional<AppThemeMode> appThemeModeFromName(const QString& name)
{
    for (AppThemeMode m : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::system})
        if (appThemeModeName(m) == name) return m;
    return std::nullopt;
}

QCoro::Task<> ThemePreferences::changeThemeMode(AppThemeMode mode)
{
    // The appearance follows at once; storing comes after and may not change it back.
    setState(mode);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    const auto store = c->read(sharedPreferencesProvider).valueOrNull();
    if (!store || !*store) co_return;
    (*store)->set(QString::fromLatin1(kThemeModeKey), appThemeModeName(mode));
}

const di::NotifierProvider<ThemePreferences> themePreferencesProvider("themePreferencesProvider", [](di::Ref& ref) {
    AppThemeMode mode = AppThemeMode::light;
    if (const auto store = ref.watch(sharedPreferencesProvider).valueOrNull(); store && *store) {
        const auto stored = (*store)->get(QString::fromLatin1(kThemeModeKey));
        if (stored && stored->typeId() == QMetaType::QString)
            mode = appThemeModeFromName(stored->toString()).value_or(AppThemeMode::light);
    }
    return std::make_shared<ThemePreferences>(mode, &ref.container());
});

} // namespace tavrel
