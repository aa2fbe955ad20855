#include "vpn_connection_notifier.h"

#include <QDebug>

#include "app/core/bootstrap/data_folder_state.h"
#include "app/core/session/auth_service.h"
#include "app/core/session/pending_session_end.h"
#include "base/async/timeout.h"
#include "base/platform/data_protection.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "base/logging/logger.h"
#include "engine/connection/connection_notifier.h"

namespace tavrel::vpn {

using State = VpnConnectionState;

namespace {

// Debug lines of the connection go to the console only.
void debugLine(const QString& line)
{
    qDebug().noquote() << line;
}

bool isDisconnected(const AsyncValue<engine::ConnectionStatus>& v)
{
    const auto s = v.valueOrNull();
    return s && std::holds_alternative<engine::Disconnected>(s->value);
}

} // namespace

VpnConnectionNotifier::VpnConnectionNotifier(di::Container& container)
    : m_container(&container), m_clock(container.read(clockProvider))
{
    // Restored once, here: a later recomputation must not replace what an attempt set.
    _restoreConnectionState();
    // The session is a child: while it calls back, the notifier is there.
    m_session = new VpnEngineSession(container,
                                     {[this] { return state().is<State::Connected>(); },
                                      [this](failure::Dropped reason) { return _helperLost(reason); },
                                      [this](bool mayBeLeft) { _tunnelLeftChanged(mayBeLeft); }},
                                     this);
    m_statusSubscription =
        container.listen(engine::connectionNotifierProvider,
                         [this](const AsyncValue<engine::ConnectionStatus>& next) { _handlePluginUpdate(next); });
    // The connection's failures belong to the account whose session they happened in.
    m_accountSubscription = container.listen(AuthService::userId, [this](const auto&) { endSession(); });
    setState(_deriveFromPlugin());
}

node::Region VpnConnectionNotifier::automaticRegion()
{
    node::Region region;
    region.countryName = QStringLiteral("自动选择");
    return region;
}

node::Region VpnConnectionNotifier::storedNameRegion(const QString& countryName)
{
    node::Region region = automaticRegion();
    region.countryName = countryName;
    return region;
}

void VpnConnectionNotifier::_setOverride(State state)
{
    // Whatever an attempt shows from now on is the current session's.
    m_endedSessionFailure = false;
    m_override = state;
    setState(std::move(state));
}

void VpnConnectionNotifier::clearOverride()
{
    m_override.reset();
    setState(_deriveFromPlugin());
}

void VpnConnectionNotifier::endSession()
{
    if (m_override && (m_override->is<State::Error>() || m_override->is<State::PermissionError>())) m_override.reset();
    if (const auto s = m_session->currentStatus().valueOrNull()) {
        const auto* stopped = std::get_if<engine::Disconnected>(&s->value);
        m_endedSessionFailure = stopped && stopped->connectionFailure;
    }
    if (!m_override) setState(_deriveFromPlugin());
}

bool VpnConnectionNotifier::_engineConnectedOrConnecting() const
{
    const auto s = m_session->currentStatus().valueOrNull();
    return s && (s->isConnected() || std::holds_alternative<engine::Connecting>(s->value));
}

VpnConnectionState VpnConnectionNotifier::_deriveFromPlugin() const
{
    return _statusToState(m_session->status());
}

VpnConnectionState VpnConnectionNotifier::_statusToState(const AsyncValue<engine::ConnectionStatus>& value) const
{
    if (value.isLoading()) return State::Initial{};
    if (const auto* e = value.errorOrNull()) {
        // The engine cannot start in a data folder it cannot write: nothing runs, which start-up
        // has said once already; a connect names the cause (no failure shown before a click).
        if (m_container && !m_container->read(unwritableDataFolderProvider).isEmpty()) return State::Disconnected{};
        return State::Error{failure::engineFailureOf(QString::fromStdString(e->message))};
    }
    const engine::ConnectionStatus status = *value.valueOrNull();
    const auto persistence = m_container ? m_container->read(vpnPersistenceServiceProvider) : nullptr;
    return std::visit(overloaded{
                          [&](const engine::Disconnected& d) -> State {
                              if (!d.connectionFailure || m_endedSessionFailure) return State::Disconnected{};
                              return State::Error{failure::engineFailureOf(d.connectionFailure->toString())};
                          },
                          [&](const engine::Connecting&) -> State {
                              return State::Connecting{m_currentConfigs, m_lastRegion, m_lastNodeId};
                          },
                          [&](const engine::Connected&) -> State {
                              std::optional<node::Region> region = m_lastRegion;
                              if (!region && persistence)
                                  if (const auto name = persistence->getCountryName()) region = storedNameRegion(*name);
                              std::optional<QString> nodeId = m_lastNodeId;
                              if (!nodeId && persistence) nodeId = persistence->getNodeId();
                              std::optional<QDateTime> at =
                                  persistence ? persistence->getConnectionTime() : std::nullopt;
                              const QDateTime connectedAt =
                                  at ? *at : QDateTime::fromMSecsSinceEpoch(m_clock->epochMs()).toLocalTime();
                              return State::Connected{m_currentConfigs, region, std::nullopt, nodeId, connectedAt};
                          },
                          [&](const engine::Disconnecting&) -> State { return State::Disconnecting{}; },
                      },
                      status.value);
}

void VpnConnectionNotifier::_restoreConnectionState()
{
    const auto persistence = m_container->read(vpnPersistenceServiceProvider);
    if (const auto name = persistence->getCountryName()) m_lastRegion = storedNameRegion(*name);
    m_lastNodeId = persistence->getNodeId();
}

void VpnConnectionNotifier::_handlePluginUpdate(const AsyncValue<engine::ConnectionStatus>& next)
{
    const auto change = m_session->engineChanged(
        next, m_lastRegion ? std::optional(m_lastRegion->countryName) : std::nullopt, m_lastNodeId);
    // A report of the engine's own, other than the stop it had already made, is news.
    if (const auto s = next.valueOrNull(); !s || !std::holds_alternative<engine::Disconnected>(s->value))
        m_endedSessionFailure = false;
    // The engine's report that its start failed comes while the start still runs (it then has
    // the helper stop what the start may have left): the start's result, when it ends, says
    // what happened, and a failure shown before it would hide it.
    if (const auto s = next.valueOrNull(); s && std::holds_alternative<engine::Disconnected>(s->value)
        && std::holds_alternative<phase::Starting>(m_session->phase())) {
        m_session->afterChange(change);
        return;
    }
    if (m_override) {
        const auto s = next.valueOrNull();
        const bool endsOverride = s && !std::holds_alternative<engine::Disconnected>(s->value);
        if (!endsOverride) return;
        m_override.reset();
    }
    setState(_deriveFromPlugin());
    m_session->afterChange(change);
}

QCoro::Task<> VpnConnectionNotifier::connect()
{
    if (state().isBusy() || !m_container || _sessionEnding()) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectInMode();
}

QCoro::Task<> VpnConnectionNotifier::connectAuto()
{
    if (state().isBusy() || !m_container || _sessionEnding()) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectAutoNow();
}

QCoro::Task<> VpnConnectionNotifier::switchConnection()
{
    if (state().isBusy() || !m_container || _sessionEnding()) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectInMode();
}

bool VpnConnectionNotifier::_sessionEnding() const
{
    return m_container && m_container->read(api::sessionEndingProvider)->active();
}

bool VpnConnectionNotifier::_refuseWithoutDataFolder()
{
    if (m_container->read(unwritableDataFolderProvider).isEmpty()) return false;
    _setOverride(State::Error{DesktopTunFinding::dataFolderUnwritable});
    return true;
}

QCoro::Task<> VpnConnectionNotifier::_connectInMode()
{
    // Also after the stop before it: the session may have begun to end meanwhile.
    if (state().isBusy() || !m_container || _sessionEnding() || _refuseWithoutDataFolder()) co_return;
    if (m_container->read(isAutoConnectModeProvider)) {
        co_await _connectAutoNow();
        co_return;
    }
    const std::optional<node::Region> region = m_container->read(selectedRegionProvider);
    if (!region) {
        _setOverride(State::Error{failure::Step::noServerChosen});
        co_return;
    }
    const QString lineId = m_container->read(selectedLineIdProvider).value_or(QString());
    co_await _manualConnect(*region, lineId);
}

QCoro::Task<> VpnConnectionNotifier::_manualConnect(node::Region region, QString lineId)
{
    m_lastRegion = region;
    _setOverride(State::FetchingNodes{region});
    // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary twice.
    VpnConnectAttempt::Request request{false, region, lineId};
    co_await _runAttempt(std::move(request));
}

QCoro::Task<> VpnConnectionNotifier::_connectAutoNow()
{
    if (state().isBusy() || !m_container || _sessionEnding() || _refuseWithoutDataFolder()) co_return;
    const node::Region region = automaticRegion();
    m_lastRegion = region;
    _setOverride(State::FetchingNodes{region});
    VpnConnectAttempt::Request request{true, region, QStringLiteral("auto")};
    co_await _runAttempt(std::move(request));
}

QCoro::Task<> VpnConnectionNotifier::_runAttempt(VpnConnectAttempt::Request request)
{
    QPointer<VpnConnectionNotifier> self(this);
    VpnConnectAttempt::Progress progress{
        [self](const std::vector<node::NodeDetail>& nodes, const node::Region& region) {
            if (self) self->_setOverride(State::FetchingConfigs{nodes, region});
        },
        // Before the engine starts: its status handler relies on them once it reports connected.
        [self](const std::vector<node::ConnectionConfig>& configs, const QString& firstNodeId,
               const node::Region& region) {
            if (!self) return;
            self->m_currentConfigs = configs;
            self->m_lastNodeId = firstNodeId;
            self->m_lastRegion = region;
        },
    };
    QPointer<VpnEngineSession> session(m_session);
    const VpnConnectAttemptResult result =
        co_await VpnConnectAttempt::run(m_container, session, std::move(request), std::move(progress));
    if (!self) co_return;
    if (result) {
        clearOverride();
        co_return;
    }
    std::visit(overloaded{
                   [&](const attempt::Failed& f) { _setOverride(State::Error{f.failure}); },
                   [&](const attempt::Refused& r) {
                       _setOverride(State::PermissionError{r.code, r.message});
                   },
                   // A stop took over; its end decides what shows.
                   [](const attempt::Superseded&) {},
                   // Nothing started, and the next account is shown no attempt of this one.
                   [&](const attempt::SessionEnded&) { clearOverride(); },
               },
               result.error());
}

QCoro::Task<bool> VpnConnectionNotifier::_stopBeforeAttempt()
{
    // A new attempt rewrites the engine's options and records its own nodes and region: with
    // the engine still running, both would describe something other than what runs. So it is
    // stopped first, and when it will not stop the attempt is refused.
    if (!state().is<State::Connected>() && !_engineConnectedOrConnecting()) co_return true;
    QPointer<VpnConnectionNotifier> self(this);
    m_override.reset();
    co_await _disconnectDesktopRuntime();
    if (!self) co_return false;
    co_await _waitUntilDisconnected();
    if (!self || !m_container) co_return false;
    co_return isDisconnected(m_session->currentStatus());
}

QCoro::Task<> VpnConnectionNotifier::disconnect()
{
    if (!state().is<State::Connected>() && !_engineConnectedOrConnecting()) co_return;
    m_override.reset();
    co_await _disconnectDesktopRuntime();
}

QCoro::Task<auth::TunnelAtSessionEnd> VpnConnectionNotifier::endWithSession()
{
    using auth::TunnelAtSessionEnd;
    QPointer<VpnConnectionNotifier> self(this);
    const bool stopping = state().is<State::Disconnecting>();
    const bool running = !stopping
        && (state().is<State::Connected>() || state().is<State::Connecting>() || _engineConnectedOrConnecting());
    bool stopLeftRunning = false;
    if (running || stopping) {
        // As long as a quit waits for its stop: an engine stop that never returns must not
        // keep the session ending, and with it every request refused, for good.
        try {
            Clock* clock = m_clock;
            co_await withTimeout(_stopForSessionEnd(running), auth::kSessionConnectionEndLimit, *clock);
        } catch (const TimeoutError&) {
            stopLeftRunning = true;
            logging::Logger::app().warning(
                QStringLiteral("[VpnConnect] the session's end did not see the engine stop within ")
                + QString::number(auth::kSessionConnectionEndLimit.count() / 1000)
                + QStringLiteral(" s; its stop is left running and the tunnel may still be up"));
        }
        if (!self) co_return TunnelAtSessionEnd::stopped;
    }
    // What the stop showed, before the account's change takes its failure off the screen.
    TunnelAtSessionEnd tunnel = TunnelAtSessionEnd::stopped;
    if (const auto* error = state().as<State::Error>(); error && (running || stopping))
        if (const auto* stop = std::get_if<failure::StopFailed>(&error->failure.kind()); stop && stop->unconfirmed)
            tunnel = TunnelAtSessionEnd::stopUnconfirmed;
    // Also a tunnel an earlier stop (a dropped connection, a disconnect) left unconfirmed: the
    // account goes, the tunnel may not have.
    if (stopLeftRunning || m_session->tunnelMayBeLeft()) tunnel = TunnelAtSessionEnd::stopUnconfirmed;
    // The engine has not reported the session ended (its stop failed, is late, or is still
    // running): its stop report goes now, while the ending account's token signs it, not when
    // the engine gets there and the token is gone.
    if ((running || stopping) && !isDisconnected(m_session->currentStatus())) m_session->reports().stop();
    // The reports belong to the session object; the wait lets go should it go first.
    co_await m_session->reports().settle();
    if (!self) co_return tunnel;
    co_await _keepOwedStopReport();
    co_return tunnel;
}

QCoro::Task<> VpnConnectionNotifier::_stopForSessionEnd(bool running)
{
    QPointer<VpnConnectionNotifier> self(this);
    if (running) {
        m_override.reset();
        co_await _disconnectDesktopRuntime();
        if (!self) co_return;
    }
    co_await _waitUntilDisconnected();
}

QCoro::Task<> VpnConnectionNotifier::_keepOwedStopReport()
{
    try {
        if (!m_container) co_return;
        const auto persistence = m_container->read(vpnPersistenceServiceProvider);
        const auto connectId = persistence->getConnectId();
        if (!connectId || connectId->isEmpty()) co_return;
        const auto store = m_container->read(sharedPreferencesProvider).valueOrNull();
        const auto protection = m_container->read(platform::dataProtectionProvider);
        if (!store || !*store || !protection) co_return;
        auto pending = auth::readPendingSessionEnd(**store, *protection);
        // Without a record (a closing, a file that cannot be written) nothing could sign it later.
        if (!pending) co_return;
        pending->connectId = *connectId;
        if (!auth::rewritePendingSessionEnd(**store, *protection, pending)) co_return;
        co_await persistence->clearConnectId();
        logging::Logger::app().info(QStringLiteral("[VpnConnect] stop report kept for the next start"));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().caught(QStringLiteral("[VpnConnect] the owed stop report was not kept"));
    }
}

QCoro::Task<> VpnConnectionNotifier::_disconnectDesktopRuntime(bool contactHelper)
{
    QPointer<VpnConnectionNotifier> self(this);
    _setOverride(State::Disconnecting{});
    const DesktopTunOperationResult result = co_await m_session->stop(contactHelper);
    if (!self) co_return;
    if (result.ok()) {
        clearOverride();
        co_return;
    }
    const DesktopTunFailureCode code = *result.failureCode;
    debugLine(QStringLiteral("[VpnConnect][desktop] failed to stop runtime: ") + desktopTunFailureCodeName(code)
              + QLatin1Char(' ') + result.message.value_or(QString()));
    // The TUN service stops the engine without the helper when whoever holds the helper's port
    // is not verified as the helper, and then names that listener as the failure: the engine did
    // stop, which is what was asked. The listener is in the log and refuses the next connect.
    if (code == DesktopTunFailureCode::portOccupied || code == DesktopTunFailureCode::helperVerificationFailed) {
        logging::Logger::app().warning(QStringLiteral("[VpnConnect][desktop] engine stopped without the helper: ")
                                       + desktopTunFailureCodeName(code));
        clearOverride();
        co_return;
    }
    _setOverride(State::Error{failure::StopFailed{result.message, code == DesktopTunFailureCode::routeConflict,
                                                  code == DesktopTunFailureCode::helperUnresponsive}});
}

QCoro::Task<> VpnConnectionNotifier::_waitUntilDisconnected()
{
    QPointer<VpnConnectionNotifier> self(this);
    Clock* clock = m_clock;
    for (int check = 0; check < kDisconnectChecks; ++check) {
        if (!self) co_return;
        if (isDisconnected(m_session->currentStatus())) co_return;
        co_await clock->sleep(kDisconnectCheckInterval);
    }
}

QCoro::Task<> VpnConnectionNotifier::shutdownDesktopTun()
{
    co_await m_session->shutdown();
}

QCoro::Task<> VpnConnectionNotifier::_helperLost(failure::Dropped reason)
{
    QPointer<VpnConnectionNotifier> self(this);
    // The engine's tunnel went with the helper: it is stopped (without the helper, which is gone
    // or not verified), the session reported ended, and the user told why the connection dropped.
    m_override.reset();
    co_await _disconnectDesktopRuntime(reason != failure::Dropped::helperNotAnswering);
    if (!self) co_return;
    // A failed stop shows its own error; otherwise this one stays until the user moves on. A
    // helper that does not answer confirms no stop either: the drop, and why, is what to say.
    if (!state().is<State::Error>() || reason == failure::Dropped::helperNotAnswering)
        _setOverride(State::Error{reason});
}

void VpnConnectionNotifier::_tunnelLeftChanged(bool mayBeLeft)
{
    // The failure shown warned that the tunnel may still be up: once the helper confirmed it
    // stopped, the failure says so, or goes where the warning was all it said.
    if (mayBeLeft || !m_override) return;
    const auto* error = m_override->as<State::Error>();
    if (!error) return;
    const std::optional<VpnConnectionFailure> settled = failureOnceTunnelStopped(error->failure);
    if (settled == error->failure) return;
    if (settled) _setOverride(State::Error{*settled});
    else clearOverride();
}

} // namespace tavrel::vpn

namespace tavrel::auth {

// The connection exists once anything connected in this run; before that there is nothing to end.
const di::Provider<ConnectionEnd> connectionEndProvider("connectionEndProvider", [](di::Ref& ref) {
    QPointer<di::Container> container(&ref.container());
    return ConnectionEnd([container]() -> QCoro::Task<TunnelAtSessionEnd> {
        if (!container || !container->exists(vpn::vpnConnectionNotifierProvider)) co_return TunnelAtSessionEnd::stopped;
        const auto connection = container->notifier(vpn::vpnConnectionNotifierProvider);
        co_return co_await connection->endWithSession();
    });
});

} // namespace tavrel::auth

namespace tavrel::vpn {

const di::NotifierProvider<VpnConnectionNotifier>
    vpnConnectionNotifierProvider("vpnConnectionNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<VpnConnectionNotifier>(ref.container());
    });

const di::Provider<bool> isVpnConnectedProvider(
    "isVpnConnectedProvider",
    [](di::Ref& ref) { return ref.watch(vpnConnectionNotifierProvider).is<VpnConnectionState::Connected>(); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::vpn
