#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/version_update/model/version_update_info.h"

namespace tavrel::version_update {

/// Runs one version check against the service and holds its state.
class VersionUpdateNotifier : public di::Notifier<VersionUpdateState> {
public:
    explicit VersionUpdateNotifier(di::Container& container) : m_container(&container) { }

    /// Checks once and returns the state it ended in (noUpdate, updateAvailable or error),
    /// which is also the notifier's state. Callers use the returned value: the provider is
    /// released as soon as nothing listens.
    QCoro::Task<VersionUpdateState> checkForUpdate();

private:
    QPointer<di::Container> m_container;
};

/// Released when nothing listens; a fresh notifier starts at initial.
extern const di::NotifierProvider<VersionUpdateNotifier> versionUpdateNotifierProvider;

/// Writes one diagnostic line to the console (the check's progress lines).
void consoleLine(const QString& line);

} // namespace tavrel::version_update
