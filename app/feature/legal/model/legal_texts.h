#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavrel::legal {

/// One section of the terms of service or the privacy policy: a heading and its lines.
struct LegalSection {
    QString heading;
    QStringList lines;
};

/// One section of the disclaimer: numbered clauses, then sub-items that carry no bullet
/// character of their own; the last two sections have none.
struct DisclaimerSection {
    QString title;
    QStringList clauses;
    std::optional<QStringList> bullets;
};

/// "更新日期：2025年9月15日", the first line of all three pages.
QString legalUpdateDate();

QString termsIntro();
const std::vector<LegalSection>& termsSections();

QString privacyIntro();
/// Bullet lines begin with "• ".
const std::vector<LegalSection>& privacySections();

QString disclaimerIntro();
const std::vector<DisclaimerSection>& disclaimerSections();

} // namespace tavrel::legal
