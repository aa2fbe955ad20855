#pragma once

#include <QString>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::version_update {

/// The progress of the manual check, as the drawer's version chip shows it.
enum class VersionCheckStatus {
    /// No manual check under way, no outcome on show.
    idle,
    /// A manual check is in flight.
    checking,
    /// The last manual check found no update (shown for 3 s).
    latest,
    /// The last manual check found an update; the dialog is up.
    available,
    /// The last manual check failed (shown for 3 s).
    error,
};

/// "idle", "checking", "latest", "available", "error".
QString statusName(VersionCheckStatus status);
/// "VersionCheckStatus." followed by the member's name.
QString toString(VersionCheckStatus status);

/// A state value that its owner sets directly.
template <class T>
class StateHolder : public di::Notifier<T> {
public:
    using di::Notifier<T>::Notifier;
    /// Replaces the value; listeners hear of it only when it differs.
    void set(T value) { this->setState(std::move(value)); }
};

class VersionCheckStatusNotifier final : public StateHolder<VersionCheckStatus> {
public:
    VersionCheckStatusNotifier() : StateHolder(VersionCheckStatus::idle) { }
};
class VersionUpdateDialogVisible final : public StateHolder<bool> {
public:
    VersionUpdateDialogVisible() : StateHolder(false) { }
};

/// The manual check's status, idle at start; kept for the whole run.
extern const di::NotifierProvider<VersionCheckStatusNotifier> versionCheckStatusProvider;
/// True while the update dialog is open; false at start; kept for the whole run.
extern const di::NotifierProvider<VersionUpdateDialogVisible> versionUpdateDialogVisibleProvider;

/// The clock of the version checks (the status reset, the last check time).

} // namespace tavrel::version_update
