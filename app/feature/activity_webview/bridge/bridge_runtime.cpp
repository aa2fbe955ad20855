#include "app/feature/activity_webview/bridge/bridge_runtime.h"

#include <QFile>

namespace tavrel::activity::bridge {

QString bridgeRuntimeScript()
{
    // Read once: the window runs it in every document.
    static const QString script = [] {
        QFile file(QStringLiteral(":/activity_webview/bridge_runtime.js"));
        if (!file.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return script;
}

} // namespace tavrel::activity::bridge
