#include "translations_model.h"

#include <QQmlEngine>

#include "app/core/i18n/translations.h"
#include "app/core/qml/qml_scope.h"

namespace tavrel {

TranslationsModel::TranslationsModel(di::Container& container, QObject* parent)
    : QObject(parent), m_container(&container)
{
    m_subscription = container.listen(translationsProvider, [this](const auto&) { update(); });
    update();
}

TranslationsModel* TranslationsModel::create(QQmlEngine* qml, QJSEngine*)
{
    auto* container = qml::containerOf(qml);
    if (!container) {
        qWarning("I18n: the QML engine has no container");
        return nullptr;
    }
    // Owned by the QML engine: one per engine, gone with it.
    return new TranslationsModel(*container);
}

void TranslationsModel::update()
{
    const auto tree = m_container->read(translationsProvider);
    QVariantMap texts;
    for (const auto& [key, text] : translationMap(AppLocale::zh)) texts.insert(key, tree->text(key));
    const QString code = tavrel::languageCode(tree->locale());
    if (texts == m_texts && code == m_languageCode) return;
    m_texts = std::move(texts);
    m_languageCode = code;
    emit changed();
}

} // namespace tavrel
