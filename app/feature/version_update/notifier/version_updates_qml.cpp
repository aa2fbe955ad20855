#include "version_updates_qml.h"

#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_update_service.h"
#include "base/time/container_clock.h"

namespace tavrel::version_update {

VersionUpdates::VersionUpdates(di::Container& container, QObject* parent) : QObject(parent), m_container(&container)
{
    m_status = container.listen(versionCheckStatusProvider, [this](const auto&) { emit statusChanged(); });
    m_visible =
        container.listen(versionUpdateDialogVisibleProvider, [this](const auto&) { emit dialogVisibleChanged(); });
}

VersionUpdates* VersionUpdates::create(QQmlEngine* qml, QJSEngine*)
{
    auto* container = qml::containerOf(qml);
    if (!container) {
        qWarning("VersionUpdates: the QML engine has no container");
        return nullptr;
    }
    return new VersionUpdates(*container);
}

QString VersionUpdates::status() const
{
    return m_container ? statusName(m_container->read(versionCheckStatusProvider)) : QStringLiteral("idle");
}

bool VersionUpdates::dialogVisible() const
{
    return m_container && m_container->read(versionUpdateDialogVisibleProvider);
}

void VersionUpdates::manualCheck(QObject* contextItem)
{
    if (!m_container) return;
    auto ticket = m_manualGate.enter(clockOf(m_container));
    if (!ticket) return;
    if (m_container->read(versionCheckStatusProvider) == VersionCheckStatus::checking || dialogVisible()) return;
    const auto service = m_container->read(versionUpdateServiceProvider);
    widgets::ActionGate::holdDuring(std::move(ticket), service->manualCheckForUpdate(QPointer<QObject>(contextItem)));
}

} // namespace tavrel::version_update
