#include "app/core/widgets/loading_hud.h"

#include <QJSEngine>

namespace tavrel::widgets {

LoadingHud& LoadingHud::instance()
{
    static LoadingHud* hud = new LoadingHud; // lives as long as the process, like the window
    return *hud;
}

LoadingHud* LoadingHud::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void LoadingHud::show(const QString& message, bool barrierDismissible)
{
    if (m_showing || !m_host) return;
    m_showing = true;
    m_message = message;
    m_barrierDismissible = barrierDismissible;
    emit changed();
}

void LoadingHud::hide()
{
    if (!m_showing) return;
    m_showing = false;
    emit changed();
}

void LoadingHud::barrierTapped()
{
    if (m_barrierDismissible) hide();
}

void LoadingHud::attachHost(QObject* host)
{
    m_host = host;
}

void LoadingHud::detachHost(QObject* host)
{
    if (m_host != host) return;
    m_host = nullptr;
    hide();
}

} // namespace tavrel::widgets
