#include "translations.h"

#include "app/core/i18n/translation_table.h"

namespace tavrel {

TranslationMap translationMap(AppLocale locale)
{
    TranslationMap out;
    for (const auto& row : translationTable())
        out.emplace_back(QString::fromUtf8(row.key), QString::fromUtf8(locale == AppLocale::en ? row.en : row.zh));
    return out;
}

QString translationText(const Translations* tree, const QString& key)
{
    return tree->text(key);
}

Translations::Translations() : Translations(AppLocale::zh, {}, translationMap(AppLocale::zh))
{ }

Translations::Translations(AppLocale locale, TranslationMap own, TranslationMap base)
    : m_locale(locale), m_own(std::move(own)), m_base(std::move(base))
{ }

std::optional<QString> Translations::find(const TranslationMap& map, const QString& key)
{
    for (const auto& [k, text] : map)
        if (k == key) return text;
    return std::nullopt;
}

std::optional<QString> Translations::operator[](const QString& key) const
{
    if (auto own = find(m_own, key)) return own;
    return find(m_base, key);
}

TranslationsEn::TranslationsEn() : TranslationsEn(translationMap(AppLocale::en), translationMap(AppLocale::zh))
{ }

TranslationsEn::TranslationsEn(TranslationMap english, TranslationMap chinese)
    : Translations(AppLocale::en, std::move(english), std::move(chinese))
{ }

std::shared_ptr<const Translations> buildTranslations(AppLocale locale)
{
    switch (locale) {
    case AppLocale::zh: return std::make_shared<Translations>();
    case AppLocale::en: return std::make_shared<TranslationsEn>();
    }
    return std::make_shared<Translations>();
}

const di::Provider<std::shared_ptr<const Translations>> translationsProvider("translationsProvider", [](di::Ref& ref) {
    return buildTranslations(ref.watch(localePreferencesProvider));
});

} // namespace tavrel
