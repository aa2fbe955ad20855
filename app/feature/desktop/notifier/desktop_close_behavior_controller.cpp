#include "desktop_close_behavior_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/desktop/model/desktop_close_behavior.h"
#include "app/feature/desktop/notifier/desktop_controllers.h"
#include "app/core/platform/system_tray.h"

namespace tavrel::desktop {

DesktopCloseBehaviorController::DesktopCloseBehaviorController(QObject* parent) : QObject(parent)
{ }

void DesktopCloseBehaviorController::watch()
{
    if (m_watched) return;
    auto* container = qml::containerOf(this);
    if (!container) return;
    m_watched = true;
    m_subscription = container->listen(desktopCloseBehaviorProvider,
                                       [this](const DesktopCloseBehavior&) { emit behaviorChanged(); });
}

int DesktopCloseBehaviorController::behavior() const
{
    const_cast<DesktopCloseBehaviorController*>(this)->watch();
    auto* container = qml::containerOf(this);
    return int(container ? container->read(desktopCloseBehaviorProvider) : DesktopCloseBehavior::minimizeToTray);
}

QString DesktopCloseBehaviorController::titleKey() const
{
    return desktopCloseBehaviorTitleKey(DesktopCloseBehavior(behavior()));
}

void DesktopCloseBehaviorController::refresh()
{
    m_current = behavior();
    emit currentChanged();
    auto* container = qml::containerOf(this);
    if (!container) return;
    QPointer<DesktopCloseBehaviorController> self(this);
    const auto tray = container->read(platform::systemTrayProvider);
    runDesktopAction([self, tray]() -> QCoro::Task<> {
        const bool available = co_await desktopTrayAvailable(tray);
        if (!self || self->m_trayAvailable == available) co_return;
        self->m_trayAvailable = available;
        emit self->trayChanged();
    });
}

QString DesktopCloseBehaviorController::noTrayNote() const
{
    if (m_trayAvailable) return {};
    auto* container = qml::containerOf(this);
    return noTrayNoteFor(container ? container->read(translationsProvider)->locale() : AppLocale::zh);
}

QString DesktopCloseBehaviorController::noTrayNoteFor(AppLocale locale)
{
    return locale == AppLocale::zh
        ? QStringLiteral("未检测到系统托盘：关闭窗口时将最小化到任务栏，以免窗口隐藏后无处找回。")
        : QStringLiteral("No system tray was found: closing the window minimises it to the taskbar, so it "
                         "cannot be hidden with no way back.");
}

bool DesktopCloseBehaviorController::select(int value)
{
    if (value != int(DesktopCloseBehavior::quitApp) && value != int(DesktopCloseBehavior::minimizeToTray)) return false;
    if (value == current()) return false;
    auto* container = qml::containerOf(this);
    if (!container) return false;
    const auto notifier = container->notifier(desktopCloseBehaviorProvider);
    runDesktopAction([notifier, value] { return notifier->update(DesktopCloseBehavior(value)); });
    return true;
}

} // namespace tavrel::desktop
