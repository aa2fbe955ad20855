#include "legal_page_texts.h"

#include <QVariantMap>

#include "app/feature/legal/model/legal_texts.h"

namespace tavrel::legal {

namespace {

QVariantList plainSections(const std::vector<LegalSection>& sections)
{
    QVariantList list;
    for (const auto& s : sections) list.append(QVariantMap{{"heading", s.heading}, {"lines", s.lines}});
    return list;
}

} // namespace

QString LegalPageTexts::updateDate() const
{
    return legalUpdateDate();
}

QString LegalPageTexts::termsIntro() const
{
    return legal::termsIntro();
}

QVariantList LegalPageTexts::termsSections() const
{
    return plainSections(legal::termsSections());
}

QString LegalPageTexts::privacyIntro() const
{
    return legal::privacyIntro();
}

QVariantList LegalPageTexts::privacySections() const
{
    return plainSections(legal::privacySections());
}

QString LegalPageTexts::disclaimerIntro() const
{
    return legal::disclaimerIntro();
}

QVariantList LegalPageTexts::disclaimerSections() const
{
    QVariantList list;
    for (const auto& s : legal::disclaimerSections()) {
        // A section without sub-items gets no bullet block at all, nor the space before one.
        list.append(QVariantMap{{"title", s.title},
                                {"clauses", s.clauses},
                                {"bullets", s.bullets.value_or(QStringList())},
                                {"hasBullets", s.bullets.has_value()}});
    }
    return list;
}

} // namespace tavrel::legal
