#include "app/core/widgets/app_icons.h"

namespace tavrel::widgets {

QString AppIcons::url(const QString& assetName)
{
    // Assets are named as in the source tree ("assets/icons/x.svg") and live under qrc:/assets/.
    if (assetName.startsWith(u"qrc:") || assetName.startsWith(u"file:") || assetName.startsWith(u':')) return assetName;
    return QStringLiteral("qrc:/") + assetName;
}

} // namespace tavrel::widgets
