#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel {

/// What start-up asks of the desktop window and tray, which the desktop feature owns: its two
/// set-up steps, and showing the window when a second start hands over to this one.
class DesktopStartup {
public:
    virtual ~DesktopStartup() = default;
    /// The step "desktop-window": sets the window up and shows it.
    virtual QCoro::Task<> initWindow() = 0;
    /// The step "desktop-system-tray": sets the tray icon and its menu up.
    virtual QCoro::Task<> initSystemTray() = 0;
    /// Shows the window and gives it focus.
    virtual QCoro::Task<> showWindow() = 0;
    /// Whether the program's quit has begun: from then on nothing brings the window back.
    virtual bool quitting() const = 0;
};

/// Defined by the desktop feature, which lives above start-up.
extern const di::Provider<std::shared_ptr<DesktopStartup>> desktopStartupProvider;

} // namespace tavrel
