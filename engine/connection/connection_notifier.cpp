#include "connection_notifier.h"

#include "base/async/latch.h"
#include "engine/preferences/engine_preferences.h"

namespace tavrel::engine {

namespace {

bool holdsConnected(const AsyncValue<ConnectionStatus>& v)
{
    const auto status = v.valueOrNull();
    return status && status->isConnected();
}

/// Fire and forget: the preference layer logs its own failures.
QCoro::Task<> writeStartedByUser(std::shared_ptr<PreferencesNotifier<bool>> preference, bool value)
{
    co_await preference->update(value);
}

QCoro::Task<> heavyImpact(std::shared_ptr<HapticService> haptics)
{
    co_await haptics->heavyImpact();
}

} // namespace

QCoro::Task<ConnectionStatus> ConnectionNotifier::build()
{
    // 1. Our own changes: a new connection gets a heavy impact.
    QObject::connect(this, &di::NotifierBase::changed, this, [this]() { onOwnChange(); });

    // 2. The active profile: when it is replaced or goes away while connected, follow it.
    m_profileSubscription = m_ref.container().listen(
        activeProfileProvider, [this](const AsyncValue<std::optional<ProfileEntity>>& v) { onActiveProfile(v); }, true);

    // 3. The connection status itself.
    auto repository = m_ref.watch(connectionRepositoryProvider);
    struct First {
        std::optional<Stream<ConnectionStatus>::Event> event;
        Latch arrived;
    };
    auto first = std::make_shared<First>();
    m_statusSubscription =
        repository->watchConnectionStatus()->listen([this, first](const Stream<ConnectionStatus>::Event& e) {
            if (first->arrived.isDone()) return onStatus(e);
            if (e) announce(*e);
            first->event = e;
            first->arrived.fire();
        });
    co_await first->arrived.wait();
    if (!*first->event) throw std::runtime_error(first->event->error().message);
    co_return **first->event;
}

void ConnectionNotifier::onOwnChange()
{
    const AsyncValue<ConnectionStatus> next = state();
    const bool wasOtherStatus = m_previous.hasValue() && !holdsConnected(m_previous);
    m_previous = next;
    if (wasOtherStatus && holdsConnected(next)) {
        try {
            heavyImpact(m_ref.notifier(hapticServiceProvider));
        } catch (const std::exception& e) {
            loggy().log(logging::LogLevel::Warning, "no haptic feedback", e.what());
        }
    }
}

void ConnectionNotifier::onActiveProfile(const AsyncValue<std::optional<ProfileEntity>>& value)
{
    std::optional<ProfileEntity> next;
    if (auto v = value.valueOrNull()) next = *v;
    const bool seen = std::exchange(m_profileSeen, true);
    const std::optional<ProfileEntity> previous = std::exchange(m_profile, next);
    if (!seen || !previous) return;
    if (!next || profileId(*next) != profileId(*previous)) reconnect(next);
}

void ConnectionNotifier::announce(const ConnectionStatus& status)
{
    if (const auto* d = std::get_if<Disconnected>(&status.value); d && d->connectionFailure) {
        try {
            writeStartedByUser(m_ref.notifier(Preferences::startedByUser), false);
        } catch (const std::exception& e) {
            loggy().log(logging::LogLevel::Warning, "cannot write started_by_user", e.what());
        }
    }
    loggy().info("connection status: " + status.format());
}

void ConnectionNotifier::onStatus(const Stream<ConnectionStatus>::Event& event)
{
    if (!event) {
        setState(
            AsyncValue<ConnectionStatus>::error(std::make_exception_ptr(std::runtime_error(event.error().message))));
        return;
    }
    announce(*event);
    setState(AsyncValue<ConnectionStatus>::data(*event));
}

QCoro::Task<> ConnectionNotifier::reconnect(std::optional<ProfileEntity> profile)
{
    if (!holdsConnected(state())) co_return;
    QPointer<ConnectionNotifier> self(this);
    auto repository = m_ref.read(connectionRepositoryProvider);
    const auto fail = [](QPointer<ConnectionNotifier> self, const char* line, const ConnectionFailure& failure) {
        if (!self) return;
        self->loggy().log(logging::LogLevel::Warning, line, failure.toString().toStdString());
        self->setState(
            AsyncValue<ConnectionStatus>::error(std::make_exception_ptr(FailureError<ConnectionFailure>(failure))));
    };
    if (!profile) {
        loggy().info("no active profile, disconnecting");
        const auto result = co_await repository->disconnect().run();
        if (!result) fail(self, "error disconnecting", result.error());
        co_return;
    }
    loggy().info("active profile changed, reconnecting");
    co_await m_ref.notifier(Preferences::startedByUser)->update(true);
    if (!self) co_return;
    const bool disableMemoryLimit = m_ref.read(Preferences::disableMemoryLimit);
    const auto result = co_await repository->reconnect(profileId(*profile), disableMemoryLimit).run();
    if (!result) fail(self, "error reconnecting", result.error());
}

const di::AsyncNotifierProvider<ConnectionNotifier>
    connectionNotifierProvider("connectionNotifierProvider",
                               [](di::Ref& ref) { return std::make_shared<ConnectionNotifier>(ref); });

void ServiceRunning::follow(const AsyncValue<ConnectionStatus>& connection)
{
    if (connection.isLoading()) return; // keeps its answer while the notifier is rebuilt
    setState(AsyncValue<bool>::data(holdsConnected(connection)));
}

const di::NotifierProvider<ServiceRunning> serviceRunningProvider("serviceRunningProvider", [](di::Ref& ref) {
    auto running = std::make_shared<ServiceRunning>();
    ServiceRunning* raw = running.get();
    running->subscription = ref.container().listen(
        connectionNotifierProvider, [raw](const AsyncValue<ConnectionStatus>& s) { raw->follow(s); }, true);
    return running;
});

} // namespace tavrel::engine
