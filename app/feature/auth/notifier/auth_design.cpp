#include "auth_design.h"

#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"
#include "app/core/theme/theme_controller.h"

namespace tavrel::auth {

AuthDesign* AuthDesign::create(QQmlEngine* qml, QJSEngine*)
{
    auto* design = new AuthDesign(false);
    // Without a container (an engine outside the application) the light palette stays.
    if (!qml::containerOf(qml)) return design;
    // The pages' own Theme: the account pages take their dark surfaces from the theme on
    // screen, black or slate, and change with it in the same frame as every other page.
    auto* theme = qml->singletonInstance<ThemeController*>(qmlTypeId("Tavrel.App", 1, 0, "Theme"));
    if (!theme) return design;
    const auto follow = [design, theme] {
        const ThemeData& now = theme->current();
        design->setDark(now.isDark(), now.pageBackground, now.card.color);
    };
    QObject::connect(theme, &ThemeController::changed, design, follow);
    follow();
    return design;
}

void AuthDesign::setDark(bool dark, QColor page, QColor card)
{
    if (m_dark == dark && m_page == page && m_card == card) return;
    m_dark = dark;
    m_page = page;
    m_card = card;
    emit changed();
}

} // namespace tavrel::auth
