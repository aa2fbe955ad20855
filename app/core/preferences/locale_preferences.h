#pragma once

#include <QString>
#include <optional>

#include "base/di/container.h"

namespace tavrel {

/// The languages of the client, base first.
enum class AppLocale { zh, en };

/// The toolkit's language code: "zh" or "en".
QString languageCode(AppLocale locale);
/// The supported locales, in order.
inline constexpr AppLocale kSupportedLocales[] = {AppLocale::zh, AppLocale::en};
/// The locale whose value name is exactly `name`, if any.
std::optional<AppLocale> appLocaleFromName(const QString& name);

/// The token trimmed, every "_" made "-", lower-cased.
QString normalizeLocaleToken(const QString& token);
/// The default locale for a build's locale token: "en" and "en-us" give `en`, everything else `zh`.
AppLocale configuredDefaultLocale(const QString& token);
/// The locale token this build was made with (empty unless TAVREL_DEFAULT_LOCALE is defined).
QString buildDefaultLocaleToken();

/// The language of both faces; nothing writes it, the stored "locale" only overrides the default.
class LocalePreferences final : public di::Notifier<AppLocale> {
public:
    using di::Notifier<AppLocale>::Notifier;
};

/// Kept alive for the process; recomputed when the preference store opens or fails.
extern const di::NotifierProvider<LocalePreferences> localePreferencesProvider;
/// The build's default locale token; tests override it.
extern const di::Provider<QString> defaultLocaleTokenProvider;

} // namespace tavrel
