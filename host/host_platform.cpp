#include "host_platform.h"

namespace tavrel::host {

ScaledGeometry scaleToDpi(QPoint origin, QPoint size, int dpi)
{
    const double scale = dpi / 96.0;
    return {int(origin.x() * scale), int(origin.y() * scale), int(size.x() * scale), int(size.y() * scale)};
}

void applyWindowTheme(HostPlatform& platform, QWindow* window)
{
    if (const auto light = platform.appsUseLightTheme()) platform.setDarkTitleBar(window, *light == 0);
}

} // namespace tavrel::host
