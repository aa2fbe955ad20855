#include "host_platform.h"

namespace tavrel::host {

void applyWindowTheme(HostPlatform& platform, QWindow* window)
{
    if (const auto light = platform.appsUseLightTheme()) platform.setDarkTitleBar(window, *light == 0);
}

} // namespace tavrel::host
