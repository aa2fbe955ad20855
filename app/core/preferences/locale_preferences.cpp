#include "locale_preferences.h"

#include "base/preferences/preference_store.h"
#include "base/logging/logger.h"

#ifndef TAVREL_DEFAULT_LOCALE
#define TAVREL_DEFAULT_LOCALE ""
#endif

namespace tavrel {

QString languageCode(AppLocale locale)
{
    switch (locale) {
    case AppLocale::zh: return QStringLiteral("zh");
    case AppLocale::en: return QStringLiteral("en");
    }
    return QStringLiteral("zh");
}

std::optional<AppLocale> appLocaleFromName(const QString& name)
{
    for (AppLocale l : kSupportedLocales)
        if (languageCode(l) == name) return l;
    return std::nullopt;
}

QString normalizeLocaleToken(const QString& token)
{
    return token.trimmed().replace('_', '-').toLower();
}

AppLocale configuredDefaultLocale(const QString& token)
{
    const QString t = normalizeLocaleToken(token);
    return t == "en" || t == "en-us" ? AppLocale::en : AppLocale::zh;
}

QString buildDefaultLocaleToken()
{
    return QStringLiteral(TAVREL_DEFAULT_LOCALE);
}

const di::Provider<QString> defaultLocaleTokenProvider("defaultLocaleTokenProvider",
                                                       [](di::Ref&) { return buildDefaultLocaleToken(); });

const di::NotifierProvider<LocalePreferences> localePreferencesProvider("localePreferencesProvider", [](di::Ref& ref) {
    const auto& log = logging::Logger::named("LocalePreferences");
    const AppLocale fallback = configuredDefaultLocale(ref.read(defaultLocaleTokenProvider));
    const auto state = ref.watch(sharedPreferencesProvider);
    AppLocale locale = fallback;
    if (const auto* error = state.errorOrNull()) {
        log.error("error loading preferences", error->message);
    } else if (const auto store = state.valueOrNull(); store && *store) {
        const auto stored = (*store)->get(QStringLiteral("locale"));
        if (stored) {
            const QString text = stored->toString();
            if (stored->typeId() != QMetaType::QString) {
                log.error("error setting locale: [" + text + "]", "stored locale is not a text");
            } else if (text == "zh" || text == "zh_CN") {
                locale = AppLocale::zh;
            } else if (text == "en" || text == "en_US") {
                locale = AppLocale::en;
            } else if (auto byName = appLocaleFromName(text)) {
                locale = *byName;
            } else {
                log.error("error setting locale: [" + text + "]", "no locale named " + text.toStdString());
            }
        }
    }
    return std::make_shared<LocalePreferences>(locale);
});

} // namespace tavrel
