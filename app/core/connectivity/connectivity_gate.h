#pragma once

#include <QMetaObject>
#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/connectivity/connectivity_service.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::connectivity {

/// Where the start-up gate stands.
enum class ConnectivityGateState {
    checking, ///< no decision yet
    ok, ///< the network is usable
    blocked, ///< not usable; re-checking on every change and every 3 s
};

/// Holds the splash pages until the network is usable. A start-up gate, not a monitor: once
/// `ok` it no longer follows the network.
class ConnectivityGate : public di::Notifier<ConnectivityGateState> {
public:
    /// Between two timer re-checks while blocked.
    static constexpr Millis kRecheckPeriod{3000};

    ConnectivityGate(std::shared_ptr<ConnectivityService> service, Clock& clock);
    ~ConnectivityGate() override;

    /// Checks once: `ok`, or `blocked` with both watchers started. Errors of the platform
    /// query reach the caller.
    QCoro::Task<> ensure();
    /// The re-check: one at a time (a call while one runs returns at once); on success `ok`
    /// and both watchers stop. Errors of the platform query reach the caller.
    QCoro::Task<> tryResolve();
    /// A re-check whose errors are logged instead of raised; it starts at once, so callers may
    /// drop the task. Watchers and the overlay's retry button use this.
    QCoro::Task<> retry();

    bool isResolving() const { return m_resolving; }
    bool hasSubscription() const { return bool(m_subscription); }
    bool hasTimer() const { return bool(m_timer); }

private:
    void startWatchers();
    void stopWatchers();
    void armTimer();

    std::shared_ptr<ConnectivityService> m_service;
    Clock* m_clock;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<TimerHandle> m_timer;
    bool m_resolving = false;
};

/// One gate per container, for the whole run.
extern const di::NotifierProvider<ConnectivityGate> connectivityGateProvider;

} // namespace tavrel::connectivity
