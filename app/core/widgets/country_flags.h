#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::widgets {

/// Finds country flags by ISO 3166-1 alpha-2 or alpha-3 code among the flag images of the
/// system's flag package, with the code table of its ISO codes package.
class CountryFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr const char* kFlagDir = "/usr/share/iso-flags-svg/country-4x3";
    static constexpr const char* kCodeTable = "/usr/share/iso-codes/json/iso_3166-1.json";

    /// Reads the alpha-3 to alpha-2 table from `codeTable` and looks for flags in `flagDir`.
    explicit CountryFlags(QString flagDir = kFlagDir, QString codeTable = kCodeTable, QObject* parent = nullptr);
    static CountryFlags* create(QQmlEngine*, QJSEngine*);

    /// The alpha-2 code (lower case) for an alpha-2 or alpha-3 code in any case; empty when unknown.
    QString alpha2(const QString& code) const;
    /// A "file:" URL of the flag for `code`, or empty when there is none (the view then draws a
    /// neutral tile).
    Q_INVOKABLE QString source(const QString& code) const;

private:
    QString m_flagDir;
    QHash<QString, QString> m_alpha3To2;
    QHash<QString, bool> m_alpha2;
    /// What source() answered per code: a list of thousands of regions asks for few codes,
    /// and each answer costs a look at the disk.
    mutable QHash<QString, QString> m_sources;
};

} // namespace tavrel::widgets
