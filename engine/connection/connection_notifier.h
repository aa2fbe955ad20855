#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/async/stream.h"
#include "engine/connection/connection_repository.h"
#include "base/logging/logger.h"
#include "engine/profile/profile_repository.h"

namespace tavrel::engine {

/// Publishes the engine's connection status to the application, and reconnects or
/// disconnects when the active profile changes while connected. Its error is a
/// FailureError<ConnectionFailure> after a failed reconnect, or a stream error.
class ConnectionNotifier final : public di::AsyncNotifier<ConnectionStatus>, private logging::InfraLogger {
public:
    explicit ConnectionNotifier(di::Ref ref) : InfraLogger("ConnectionNotifier"), m_ref(ref) { }

    /// While connected: restarts the engine with `profile`'s file, or stops it when there is
    /// none. Outcomes show in the state.
    QCoro::Task<> reconnect(std::optional<ProfileEntity> profile);

protected:
    QCoro::Task<ConnectionStatus> build() override;

private:
    void onOwnChange();
    void onActiveProfile(const AsyncValue<std::optional<ProfileEntity>>& value);
    void onStatus(const Stream<ConnectionStatus>::Event& event);
    /// What every status does before it becomes the state: the log line, and `started_by_user`
    /// false after a failure.
    void announce(const ConnectionStatus& status);

    di::Ref m_ref;
    AsyncValue<ConnectionStatus> m_previous;
    bool m_profileSeen = false;
    std::optional<ProfileEntity> m_profile;
    di::Subscription m_profileSubscription;
    StreamSubscription m_statusSubscription;
};
/// Kept for the life of the container.
extern const di::AsyncNotifierProvider<ConnectionNotifier> connectionNotifierProvider;

/// Whether the connection is up: loading until the connection notifier's first status, then
/// true for `connected` and false otherwise (and while the notifier holds an error). It
/// changes only when that answer changes.
class ServiceRunning final : public di::Notifier<AsyncValue<bool>> {
public:
    void follow(const AsyncValue<ConnectionStatus>& connection);
    di::Subscription subscription;
};
extern const di::NotifierProvider<ServiceRunning> serviceRunningProvider;

} // namespace tavrel::engine
