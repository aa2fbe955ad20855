#include "desktop_controllers.h"

namespace tavrel::desktop {

const di::Provider<std::shared_ptr<DesktopWindowController>> desktopWindowControllerProvider(
    "desktopWindowControllerProvider", [](di::Ref&) { return std::make_shared<DesktopWindowController>(); });

const di::Provider<std::shared_ptr<DesktopSystemTrayController>> desktopSystemTrayControllerProvider(
    "desktopSystemTrayControllerProvider", [](di::Ref&) { return std::make_shared<DesktopSystemTrayController>(); });

} // namespace tavrel::desktop
