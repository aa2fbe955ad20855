#include "app_shell.h"

#include <QLocale>
#include <QQmlEngine>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigator.h"
#include "app/core/router/router_a.h"

namespace tavrel {

void AppShell::setFace(Face face)
{
    if (m_face == face) return;
    m_face = face;
    emit faceChanged();
}

void AppShell::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) {
        qWarning("AppShell: the QML engine has no container");
        return;
    }
    const auto& routerProvider = m_face == Face::B ? appRouterProvider : routerAProvider;
    // Listening keeps the router (released when unwatched) alive as long as the shell.
    m_routerSubscription = m_container->listen(
        routerProvider, [this](const std::shared_ptr<Router>& router) { takeRouter(router); }, true);
    m_localeSubscription = m_container->listen(localePreferencesProvider, [this](AppLocale) { applyLocale(); });
    applyLocale();
}

void AppShell::takeRouter(std::shared_ptr<Router> router)
{
    if (router == m_router) return;
    m_router = std::move(router);
    if (auto* engine = qmlEngine(this)) {
        const int navigatorType = qmlTypeId("Tavrel.App", 1, 0, "Navigator");
        if (auto* navigator = engine->singletonInstance<Navigator*>(navigatorType))
            navigator->setRouter(m_router.get());
    }
    emit routerChanged();
}

void AppShell::applyLocale()
{
    if (!m_container) return;
    const QString code = tavrel::languageCode(m_container->read(localePreferencesProvider));
    if (code == m_languageCode) return;
    m_languageCode = code;
    QLocale::setDefault(QLocale(code));
    if (auto* engine = qmlEngine(this)) engine->setUiLanguage(code);
    emit languageCodeChanged();
}

} // namespace tavrel
