#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/di/container.h"

namespace tavrel::desktop {

/// Sets up the main window's size, title and close handling.
class DesktopWindowController {
public:
    QCoro::Task<> init() { co_return; }
};

/// Puts the application in the system tray.
class DesktopSystemTrayController {
public:
    QCoro::Task<> init() { co_return; }
};

extern const di::Provider<std::shared_ptr<DesktopWindowController>> desktopWindowControllerProvider;
extern const di::Provider<std::shared_ptr<DesktopSystemTrayController>> desktopSystemTrayControllerProvider;

} // namespace tavrel::desktop
