#include "desktop_close_behavior_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/desktop/model/desktop_close_behavior.h"
#include "app/feature/desktop/notifier/desktop_controllers.h"

namespace tavrel::desktop {

DesktopCloseBehaviorController::DesktopCloseBehaviorController(QObject* parent) : QObject(parent)
{ }

void DesktopCloseBehaviorController::watch()
{
    if (m_watching) return;
    auto* container = qml::containerOf(this);
    if (!container) return;
    m_watching = true;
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
