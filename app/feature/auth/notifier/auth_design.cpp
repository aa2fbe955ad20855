#include "auth_design.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/theme/theme_controller.h"

namespace tavrel::auth {

AuthDesign* AuthDesign::create(QQmlEngine* qml, QJSEngine* js)
{
    auto* design = new AuthDesign(false);
    // Without a container (an engine outside the application) the light palette stays.
    if (!qml::containerOf(qml)) return design;
    // Its own view of the theme, owned by the palette, so it changes with the theme mode and
    // the system's appearance exactly as the pages' Theme does.
    ThemeController* theme = ThemeController::create(qml, js);
    if (!theme) return design;
    theme->setParent(design);
    const auto follow = [design, theme] { design->setDark(theme->dark()); };
    QObject::connect(theme, &ThemeController::changed, design, follow);
    follow();
    return design;
}

void AuthDesign::setDark(bool dark)
{
    if (m_dark == dark) return;
    m_dark = dark;
    emit changed();
}

} // namespace tavrel::auth
