#include "active_proxy_notifier.h"

#include <stdexcept>

#include "base/async/deferred_task.h"
#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "engine/connection/connection_notifier.h"
#include "engine/preferences/engine_preferences.h"
#include "base/async/latch.h"

namespace tavrel::engine {

using logging::Logger;

namespace {

QCoro::Task<> runDetached(Throttler::Action action)
{
    try {
        co_await action();
    } catch (...) {
        rethrowIfAbandoned();
        reportUncaughtError(std::current_exception());
    }
}

QCoro::Task<> testGroup(QPointer<ActiveProxyNotifier> self, QPointer<di::Container> container, QString tag)
{
    const Logger& log = Logger::named("ActiveProxyNotifier");
    log.debug("testing group: [" + tag + "]");
    tag = groupForUrlTest(tag, log);
    if (!self || !container || !self->state().hasValue()) co_return;
    try {
        co_await container->notifier(hapticServiceProvider)->lightImpact();
    } catch (const std::exception& e) {
        log.log(logging::LogLevel::Warning, "no haptic feedback", e.what());
    }
    if (!container) co_return;
    auto repository = container->read(proxyRepositoryProvider);
    const auto result = co_await repository->urlTest(tag).run();
    if (!result) {
        log.log(logging::LogLevel::Warning, "error testing group", result.error().toString().toStdString());
        throw FailureError<ProxyFailure>(result.error());
    }
}

} // namespace

bool Throttler::call(Action action)
{
    if (m_lastRunMs && m_clock->monotonicMs() - *m_lastRunMs <= m_interval.count()) return false;
    runDetached(std::move(action));
    m_lastRunMs = m_clock->monotonicMs();
    return true;
}

ActiveProxyNotifier::ActiveProxyNotifier(di::Container& container, Clock& clock)
    : InfraLogger("ActiveProxyNotifier"), m_container(&container), m_throttler(clock, kUrlTestInterval)
{ }

QCoro::Task<> ActiveProxyNotifier::urlTest(QString groupTag)
{
    QPointer<ActiveProxyNotifier> self(this);
    m_throttler.call([self, container = m_container, groupTag]() { return testGroup(self, container, groupTag); });
    co_return;
}

void ActiveProxyNotifier::build(const AsyncValue<bool>& serviceRunning, std::shared_ptr<ProxyRepository> repository)
{
    m_builtFor = serviceRunning;
    const auto running = serviceRunning.valueOrNull();
    if (!running) {
        if (const auto* error = serviceRunning.errorOrNull()) setState(AsyncError{error->error, error->message});
        return;
    }
    if (!*running) {
        setState(AsyncValue<ProxyItemEntity>::error(
            std::make_exception_ptr(FailureError<ProxyFailure>(ServiceNotRunning{}))));
        return;
    }
    m_groups = repository->watchActiveProxies()->listen([this](const Stream<ActiveProxiesEvent>::Event& e) {
        onGroups(e ? *e
                   : ActiveProxiesEvent(
                       std::unexpected(ProxyFailure(ProxyUnexpectedFailure{e.error().message, e.error().stackTrace}))));
    });
}

void ActiveProxyNotifier::onGroups(const ActiveProxiesEvent& event)
{
    if (!event) {
        setState(
            AsyncValue<ProxyItemEntity>::error(std::make_exception_ptr(FailureError<ProxyFailure>(event.error()))));
        return;
    }
    if (event->empty() || event->front().items.empty()) {
        setState(AsyncValue<ProxyItemEntity>::error(
            std::make_exception_ptr(std::runtime_error("no active proxy group with members"))));
        return;
    }
    setState(AsyncValue<ProxyItemEntity>::data(event->front().items.front()));
}

std::shared_ptr<ActiveProxyNotifier> ActiveProxyKeeper::take(const AsyncValue<bool>& serviceRunning)
{
    if (!m_parked) return nullptr;
    if (m_parked->builtFor() != serviceRunning) {
        drop();
        return nullptr;
    }
    m_timer.reset();
    m_runningWatch.reset();
    return std::exchange(m_parked, nullptr);
}

void ActiveProxyKeeper::park(std::shared_ptr<ActiveProxyNotifier> notifier)
{
    drop();
    if (!m_container) return;
    try {
        // A change of the connection would rebuild the notifier: the kept one is stale then.
        m_runningWatch = m_container->listen(serviceRunningProvider, [this](const AsyncValue<bool>&) { drop(); });
    } catch (const di::ProviderError&) {
        return; // the container is going away: nothing to keep
    }
    m_parked = std::move(notifier);
    m_timer = m_clock->schedule(ActiveProxyNotifier::kKeepAlive, [this]() { drop(); });
}

void ActiveProxyKeeper::drop()
{
    m_timer.reset();
    m_runningWatch.reset();
    // Destroying the notifier cancels its groups subscription, which stops the engine client.
    auto released = std::exchange(m_parked, nullptr);
}

const di::Provider<std::shared_ptr<ActiveProxyKeeper>>
    activeProxyKeeperProvider("activeProxyKeeperProvider", [](di::Ref& ref) {
        return std::make_shared<ActiveProxyKeeper>(ref.container(), *ref.read(clockProvider));
    });

const di::NotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider(
    "activeProxyNotifierProvider",
    [](di::Ref& ref) {
        const AsyncValue<bool> running = ref.watch(serviceRunningProvider);
        auto repository = ref.watch(proxyRepositoryProvider);
        auto keeper = ref.read(activeProxyKeeperProvider);
        auto notifier = keeper->take(running);
        if (!notifier) {
            notifier = std::make_shared<ActiveProxyNotifier>(ref.container(), *ref.read(clockProvider));
            notifier->build(running, repository);
        }
        ref.onDispose([keeper, notifier]() { keeper->park(notifier); });
        return notifier;
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel::engine
