#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::legal {

/// The built-in texts of the three legal pages as the pages lay them out: sections as lists of
/// maps ({heading, lines} for the terms and the privacy policy; {title, clauses, bullets,
/// hasBullets} for the disclaimer).
class LegalPageTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString updateDate READ updateDate CONSTANT)
    Q_PROPERTY(QString termsIntro READ termsIntro CONSTANT)
    Q_PROPERTY(QVariantList termsSections READ termsSections CONSTANT)
    Q_PROPERTY(QString privacyIntro READ privacyIntro CONSTANT)
    Q_PROPERTY(QVariantList privacySections READ privacySections CONSTANT)
    Q_PROPERTY(QString disclaimerIntro READ disclaimerIntro CONSTANT)
    Q_PROPERTY(QVariantList disclaimerSections READ disclaimerSections CONSTANT)
public:
    using QObject::QObject;
    static LegalPageTexts* create(QQmlEngine*, QJSEngine*) { return new LegalPageTexts; }

    QString updateDate() const;
    QString termsIntro() const;
    QVariantList termsSections() const;
    QString privacyIntro() const;
    QVariantList privacySections() const;
    QString disclaimerIntro() const;
    QVariantList disclaimerSections() const;
};

} // namespace tavrel::legal
