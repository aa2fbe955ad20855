#include "connectivity_gate.h"

#include "app/core/api/http_transport.h"
#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::connectivity {

namespace {

QCoro::Task<> runRecheck(QPointer<ConnectivityGate> gate)
{
    if (!gate) co_return;
    try {
        co_await gate->tryResolve();
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().warning(QStringLiteral("[Connectivity] re-check failed: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
}

} // namespace

ConnectivityGate::ConnectivityGate(std::shared_ptr<ConnectivityService> service, Clock& clock)
    : m_service(std::move(service)), m_clock(&clock)
{ }

ConnectivityGate::~ConnectivityGate()
{
    stopWatchers();
}

QCoro::Task<> ConnectivityGate::ensure()
{
    QPointer<ConnectivityGate> self(this);
    auto service = m_service;
    const bool reachable = co_await service->isReachable();
    if (!self) co_return;
    if (reachable) {
        setState(ConnectivityGateState::ok);
    } else {
        setState(ConnectivityGateState::blocked);
        startWatchers();
    }
}

QCoro::Task<> ConnectivityGate::tryResolve()
{
    if (m_resolving) co_return; // dropped, not queued
    m_resolving = true;
    QPointer<ConnectivityGate> self(this);
    auto service = m_service;
    bool reachable = false;
    try {
        reachable = co_await service->isReachable();
    } catch (...) {
        if (self) self->m_resolving = false;
        throw;
    }
    if (!self) co_return;
    if (reachable) {
        setState(ConnectivityGateState::ok);
        stopWatchers();
    }
    m_resolving = false;
}

QCoro::Task<> ConnectivityGate::retry()
{
    return runRecheck(QPointer<ConnectivityGate>(this));
}

void ConnectivityGate::startWatchers()
{
    if (!m_subscription)
        m_subscription = QObject::connect(m_service->plugin(), &ConnectivityPlugin::connectivityChanged, this,
                                          [this](const ConnectionKinds&) { retry(); });
    if (!m_timer) armTimer();
}

void ConnectivityGate::armTimer()
{
    m_timer = m_clock->schedule(kRecheckPeriod, [this] {
        // Re-armed first: a re-check that succeeds at once stops the timer for good.
        armTimer();
        retry();
    });
}

void ConnectivityGate::stopWatchers()
{
    if (m_subscription) QObject::disconnect(m_subscription);
    m_subscription = {};
    m_timer.reset();
}

const di::NotifierProvider<ConnectivityGate> connectivityGateProvider("connectivityGateProvider", [](di::Ref& ref) {
    return std::make_shared<ConnectivityGate>(ref.read(connectivityServiceProvider), *ref.read(clockProvider));
});

} // namespace tavrel::connectivity
