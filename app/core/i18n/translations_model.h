#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel {

/// The translated texts for pages: `I18n.texts["settings.dns.title"]`, re-read when the
/// locale changes.
class TranslationsModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(I18n)
    QML_SINGLETON
    /// Every key of the table with its text in the current locale.
    Q_PROPERTY(QVariant texts READ textsVariant NOTIFY changed)
    /// "zh" or "en".
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
public:
    explicit TranslationsModel(di::Container& container, QObject* parent = nullptr);

    static TranslationsModel* create(QQmlEngine* qml, QJSEngine* js);

    QVariantMap texts() const { return m_texts; }
    QVariant textsVariant() const { return m_texts; }
    QString languageCode() const { return m_languageCode; }

signals:
    void changed();

private:
    void update();

    di::Container* m_container;
    di::Subscription m_subscription;
    QVariantMap m_texts;
    QString m_languageCode;
};

} // namespace tavrel
