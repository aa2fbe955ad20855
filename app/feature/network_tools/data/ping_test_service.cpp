#include "ping_test_service.h"

#include "app/core/settings/build_settings.h"

namespace tavrel::tools {

struct PingSubscription::State {
    bool cancelled = false;
    PingListener listener;

    void deliver(const PingProgressEvent& event) const
    {
        if (!cancelled && listener.onEvent) listener.onEvent(event);
    }
    void finish() const
    {
        if (!cancelled && listener.onDone) listener.onDone();
    }
};

// Only the flag: the listener may be the very code that drops the subscription.
PingSubscription::~PingSubscription()
{
    m_state->cancelled = true;
}

PingTestService::PingTestService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<ToolSockets> sockets,
                                 Clock& clock, std::vector<quint16> ports)
    : m_sockets(std::move(sockets)), m_clock(&clock), m_ports(ports.empty() ? kDefaultPingPorts : std::move(ports)),
      m_history(std::move(store), kPingTestHistory)
{ }

void PingTestService::init()
{
    if (m_initialised) return;
    m_initialised = true;
    m_history.load();
}

std::unique_ptr<PingSubscription> PingTestService::pingStream(QString host, int count, PingListener listener)
{
    auto state = std::make_shared<PingSubscription::State>();
    state->listener = std::move(listener);
    auto subscription = std::make_unique<PingSubscription>(state);
    run(m_sockets, m_clock, m_ports, std::move(host), count, std::move(state));
    return subscription;
}

QCoro::Task<> PingTestService::run(std::shared_ptr<ToolSockets> sockets, Clock* clock, std::vector<quint16> ports,
                                   QString host, int count, std::shared_ptr<PingSubscription::State> state)
{
    const auto found = co_await sockets->lookup(host, kPingLookupLimit);
    if (state->cancelled) co_return;
    if (!found) {
        state->deliver(PingProgressEvent::error(found.error()));
        state->finish();
        co_return;
    }
    if (found->empty()) {
        state->deliver(PingProgressEvent::error(QString::fromUtf8(kUnresolvedHost)));
        state->finish();
        co_return;
    }
    const QHostAddress address = found->front();
    state->deliver(PingProgressEvent::resolved(address.toString()));
    for (int n = 1; n <= count; ++n) {
        if (state->cancelled) co_return;
        PingResult result = co_await probe(sockets, ports, address, n);
        if (state->cancelled) co_return;
        state->deliver(PingProgressEvent::ofResult(std::move(result)));
        if (n < count) co_await clock->sleep(kPingInterval);
    }
    state->finish();
}

QCoro::Task<PingResult> PingTestService::probe(std::shared_ptr<ToolSockets> sockets, std::vector<quint16> ports,
                                               QHostAddress address, qint64 sequence)
{
    PingResult result;
    result.sequence = sequence;
    // A refusal comes from the host itself: it proves the host answered, and in how long. The
    // next port is still tried for a connection; the first refusal stands when none comes.
    std::optional<PingResult> refusal;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const quint16 port = ports[i];
        // Each attempt is timed on its own: a reply reports only the attempt that answered.
        const ConnectAttempt attempt = co_await sockets->connect(address, port, kPingConnectLimit);
        result.port = port;
        if (attempt.outcome == ConnectOutcome::connected || attempt.outcome == ConnectOutcome::refused) {
            PingResult reply{sequence,
                             attempt.elapsedMicros / 1000,
                             64,
                             true,
                             std::nullopt,
                             port,
                             attempt.outcome == ConnectOutcome::refused};
            if (!reply.refused) co_return reply;
            if (!refusal) refusal = reply;
            continue;
        }
        result.error =
            attempt.outcome == ConnectOutcome::timedOut ? QStringLiteral("Connection timeout") : attempt.error;
        // Only the network's refusal or silence makes the next port worth trying.
        if (attempt.outcome == ConnectOutcome::otherError) break;
    }
    if (refusal) co_return *refusal;
    result.time = 0;
    result.ttl = 0;
    result.success = false;
    if (!result.error || result.error->isEmpty()) result.error = QStringLiteral("Connection failed");
    co_return result;
}

PingStatistics PingTestService::buildStatistics(const QString& host, const QString& address,
                                                std::vector<PingResult> results, int transmitted) const
{
    return buildPingStatistics(host, address, std::move(results), transmitted, m_clock->now());
}

void PingTestService::addToHistory(PingStatistics statistics)
{
    m_history.insert(std::move(statistics));
    emit historyChanged();
}

void PingTestService::clearHistory()
{
    m_history.clear();
    emit historyChanged();
}

const di::FutureProvider<std::shared_ptr<PingTestService>> pingTestServiceProvider(
    "pingTestServiceProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<PingTestService>> {
        di::Container* c = &ref.container();
        std::shared_ptr<PreferenceStore> store = co_await c->future(sharedPreferencesProvider);
        const BuildSettings settings = c->read(buildSettingsProvider);
        std::vector<quint16> ports;
        for (int p : settings.pingProbePorts) ports.push_back(quint16(p));
        auto service =
            std::make_shared<PingTestService>(store, c->read(toolSocketsProvider), *c->read(clockProvider), ports);
        service->init();
        co_return service;
    });

} // namespace tavrel::tools
