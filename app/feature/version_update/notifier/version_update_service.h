#pragma once

#include <QPointer>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/feature/version_update/model/version_update_info.h"
#include "app/feature/version_update/notifier/version_check_status.h"

namespace tavrel {
class PreferenceStore;
}

namespace tavrel::version_update {

/// Never written by this client; removed before every update dialog.
inline constexpr const char* kSkipVersionKey = "version_update_skip_version";
/// Milliseconds since the Unix epoch of the last silent check that reached its end.
inline constexpr const char* kLastCheckTimeKey = "version_update_last_check_time";
/// How long "latest" and "error" stay on the version chip.
inline constexpr Millis kStatusResetDelay{3000};

/// Runs the home page's silent check and the drawer's manual check and turns their outcome
/// into the update dialog. A `context` is the calling page's item: mounted while it lives.
class VersionUpdateService : public std::enable_shared_from_this<VersionUpdateService> {
public:
    explicit VersionUpdateService(di::Container& container) : m_container(&container) { }

    /// The start-up check: completes once the check and any dialog it opened are over (never
    /// while a forced dialog is up), then stores the check time. Never throws.
    QCoro::Task<> silentCheckForUpdate(QPointer<QObject> context);
    /// The drawer's check: its progress and outcome go to `versionCheckStatusProvider`.
    /// Never throws.
    QCoro::Task<> manualCheckForUpdate(QPointer<QObject> context);

private:
    static QCoro::Task<> silent(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context);
    static QCoro::Task<> manual(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context);
    /// The silent check's handling of the notifier's answer.
    static QCoro::Task<> handleUpdateResult(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context,
                                            VersionUpdateState state, std::shared_ptr<PreferenceStore> preferences);
    /// The manual check's handling: the status tells the outcome, no message of its own.
    static QCoro::Task<> handleUpdateResultSilent(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context,
                                                  VersionUpdateState state,
                                                  std::shared_ptr<PreferenceStore> preferences);
    void updateLastCheckTime(PreferenceStore& preferences);
    void setStatus(VersionCheckStatus status);
    /// Shows `status`, then idle 3 s later; a later manual check replaces a pending reset.
    void showStatusBriefly(VersionCheckStatus status);

    QPointer<di::Container> m_container;
    std::unique_ptr<TimerHandle> m_statusReset;
};

extern const di::Provider<std::shared_ptr<VersionUpdateService>> versionUpdateServiceProvider;

} // namespace tavrel::version_update
