#include "activities.h"

#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/feature/activity_webview/activity_launcher.h"

namespace tavrel::activity {

Activities::Activities(di::Container* container, QObject* parent) : QObject(parent), m_container(container)
{ }

Activities* Activities::create(QQmlEngine* qml, QJSEngine*)
{
    auto* container = qml::containerOf(qml);
    if (!container) qWarning("Activities: the QML engine has no container");
    return new Activities(container);
}

void Activities::open(const QString& bizCode, const QString& url)
{
    if (!m_container) return;
    auto router = m_container->read(appRouterProvider);
    if (router) ActivityLauncher::open(*router, bizCode, url);
}

void Activities::openInvite()
{
    if (m_container) ActivityLauncherInvite::openInvite(*m_container);
}

} // namespace tavrel::activity
