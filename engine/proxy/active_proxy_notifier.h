#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/async_value.h"
#include "base/di/container.h"
#include "base/time/clock.h"
#include "base/async/stream.h"
#include "base/logging/logger.h"
#include "engine/proxy/proxy_repository.h"

namespace tavrel::engine {

/// Runs an action at most once per interval: a call no later than the interval after the last
/// run (the boundary included) is dropped. A dropped call is not queued.
class Throttler {
public:
    using Action = std::function<QCoro::Task<>()>;
    Throttler(Clock& clock, Millis interval) : m_clock(&clock), m_interval(interval) { }

    /// Starts `action` without waiting for it, or drops it. Its error goes to the handler
    /// for uncaught asynchronous errors. True when it ran.
    bool call(Action action);

private:
    Clock* m_clock;
    Millis m_interval;
    std::optional<qint64> m_lastRunMs;
};

/// The active proxy: the first item of the first group the engine reports, while the
/// connection is up; an error holding `serviceNotRunning` while it is down. It lives while
/// something listens and for 20 s after.
class ActiveProxyNotifier final : public di::Notifier<AsyncValue<ProxyItemEntity>>, private logging::InfraLogger {
public:
    static constexpr Millis kKeepAlive{20'000};
    static constexpr Millis kUrlTestInterval{2'000};

    ActiveProxyNotifier(di::Container& container, Clock& clock);

    /// Hands a URL test of `groupTag` to the throttler and completes at once; the new delays
    /// arrive with the next groups. Failures never reach the caller.
    QCoro::Task<> urlTest(QString groupTag);

    /// Follows the groups when `serviceRunning` holds true.
    void build(const AsyncValue<bool>& serviceRunning, std::shared_ptr<ProxyRepository> repository);
    /// The connection state this notifier was built for.
    const AsyncValue<bool>& builtFor() const { return m_builtFor; }

private:
    void onGroups(const ActiveProxiesEvent& event);

    QPointer<di::Container> m_container;
    Throttler m_throttler;
    AsyncValue<bool> m_builtFor;
    StreamSubscription m_groups;
};

/// Keeps the active-proxy notifier for 20 s after its last listener left, so a listener that
/// comes back within that time finds the same notifier, state and engine client.
class ActiveProxyKeeper {
public:
    ActiveProxyKeeper(di::Container& container, Clock& clock) : m_container(&container), m_clock(&clock) { }
    /// The kept notifier when it was built for `serviceRunning`; the timer stops. Otherwise
    /// the kept one is dropped and nothing is returned.
    std::shared_ptr<ActiveProxyNotifier> take(const AsyncValue<bool>& serviceRunning);
    /// Keeps `notifier` for 20 s, or until the connection goes up or down.
    void park(std::shared_ptr<ActiveProxyNotifier> notifier);
    /// Drops the kept notifier now (stopping its engine client).
    void drop();
    bool holds() const { return bool(m_parked); }

private:
    QPointer<di::Container> m_container;
    Clock* m_clock;
    std::shared_ptr<ActiveProxyNotifier> m_parked;
    std::unique_ptr<TimerHandle> m_timer;
    di::Subscription m_runningWatch;
};

extern const di::Provider<std::shared_ptr<ActiveProxyKeeper>> activeProxyKeeperProvider;
/// Disposed automatically 20 s after its last listener; rebuilt when the connection goes up or down.
extern const di::NotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider;

} // namespace tavrel::engine
