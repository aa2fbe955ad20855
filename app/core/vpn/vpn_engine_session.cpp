#include "vpn_engine_session.h"

#include <QDateTime>
#include <QDebug>
#include <QRegularExpression>
#include <QScopeGuard>

#include "base/async/latch.h"
#include "base/async/timeout.h"
#include "base/logging/logger.h"
#include "app/core/api/dio_http_client.h"
#include "app/core/api/http_transport.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/singbox_desktop_tun_runtime.h"
#include "app/core/vpn/vpn_node_source.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "engine/connection/connection_notifier.h"
#include "engine/directories/app_directories.h"
#include "engine/options/config_option_repository.h"
#include "engine/proxy/active_proxy_notifier.h"
#include "engine/service/singbox_service.h"

namespace tavrel::vpn {

namespace {

bool isDisconnected(const AsyncValue<engine::ConnectionStatus>& v)
{
    const auto s = v.valueOrNull();
    return s && std::holds_alternative<engine::Disconnected>(s->value);
}

bool isConnected(const AsyncValue<engine::ConnectionStatus>& v)
{
    const auto s = v.valueOrNull();
    return s && s->isConnected();
}

QString errorText(const std::exception_ptr& e)
{
    return QString::fromStdString(describeError(e));
}

/// The TUN service's stop; what it raises becomes a failed stop.
QCoro::Task<DesktopTunOperationResult> stopSettled(QCoro::Task<DesktopTunOperationResult> stop)
{
    std::exception_ptr raised;
    try {
        co_return co_await std::move(stop);
    } catch (...) {
        rethrowIfAbandoned();
        raised = std::current_exception();
    }
    co_return DesktopTunOperationResult::failure(DesktopTunFailureCode::coreStopFailed, errorText(raised));
}

} // namespace

VpnEngineSession::VpnEngineSession(di::Container& container, Owner owner, QObject* parent)
    : QObject(parent), m_container(&container), m_clock(container.read(clockProvider)), m_owner(std::move(owner))
{
    QPointer<di::Container> guarded(&container);
    m_reports = std::make_shared<VpnConnectReports>(
        [guarded]() { return guarded ? guarded->read(vpnNodeSourceProvider) : nullptr; },
        [guarded]() { return guarded ? guarded->read(vpnPersistenceServiceProvider) : nullptr; });
    // Only this session starts the engine, and it is made before the first start: a connection
    // id stored now is that of a run that ended without its stop report (the program was
    // killed), and its session is over.
    if (const auto leftover = container.read(vpnPersistenceServiceProvider)->getConnectId();
        leftover && !leftover->isEmpty())
        m_reports->stop();
    m_lastStatus = container.read(engine::connectionNotifierProvider);
}

AsyncValue<engine::ConnectionStatus> VpnEngineSession::currentStatus() const
{
    return m_container ? m_container->read(engine::connectionNotifierProvider) : m_lastStatus;
}

std::shared_ptr<DesktopTunService> VpnEngineSession::desktopTun()
{
    if (m_desktopTunService || !m_container) return m_desktopTunService;
    m_desktopTunService = m_container->read(vpnDesktopTunServiceProvider);
    if (m_desktopTunService) {
        QPointer<VpnEngineSession> self(this);
        // Out of the service's own call, which goes on after it.
        m_desktopTunService->setTunnelLeftListener([self](bool mayBeLeft) {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, mayBeLeft]() {
                        if (self && self->m_owner.tunnelLeftChanged) self->m_owner.tunnelLeftChanged(mayBeLeft);
                    },
                    Qt::QueuedConnection);
        });
    }
    return m_desktopTunService;
}

bool VpnEngineSession::_sessionOpen() const
{
    return std::visit(overloaded{
                          [](const phase::Idle&) { return false; },
                          [](const phase::Session&) { return true; },
                          [](const phase::Starting& p) { return p.opened.has_value(); },
                          [](const phase::Stopping& p) { return p.session == phase::Stopping::SessionAt::open; },
                      },
                      m_phase);
}

void VpnEngineSession::_followEngine(const QString& reason)
{
    // A running stop decides at its end, so a failed stop does not flip the transport twice.
    if (std::holds_alternative<phase::Stopping>(m_phase)) return;
    // The local proxy exists only while the engine runs; anything else (stopped by itself,
    // stopping, a status failure) goes direct, and rebuilt clients start where this leaves off.
    const bool local = std::holds_alternative<phase::Session>(m_phase) && isConnected(m_lastStatus);
    if (local == m_transportLocal) return;
    m_transportLocal = local;
    _resetBusinessHttpTransport(reason, local);
}

VpnEngineSession::Change VpnEngineSession::engineChanged(const AsyncValue<engine::ConnectionStatus>& next,
                                                         const std::optional<QString>& countryName,
                                                         const std::optional<QString>& nodeId)
{
    const AsyncValue<engine::ConnectionStatus> previous = m_lastStatus;
    m_lastStatus = next;
    const auto persistence = m_container ? m_container->read(vpnPersistenceServiceProvider) : nullptr;
    const bool started = !isConnected(previous) && isConnected(next);
    // Ends the session however the engine got here, straight or through disconnecting.
    const bool ended = !started && _sessionOpen() && isDisconnected(next);
    bool reportStart = false;
    bool reportStop = false;
    if (started) {
        if (persistence) {
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock->epochMs());
            persistence->saveConnectionTime(now, countryName, nodeId);
        }
        m_phase = std::visit(overloaded{
                                 [&](const phase::Starting&) -> ConnectionPhase {
                                     return phase::Starting{phase::OpenedDuringStart{nodeId}};
                                 },
                                 [&](const phase::Stopping&) -> ConnectionPhase {
                                     reportStart = true;
                                     return phase::Stopping{phase::Stopping::SessionAt::open};
                                 },
                                 [&](const phase::Idle&) -> ConnectionPhase {
                                     reportStart = true;
                                     return phase::Session{};
                                 },
                                 [&](const phase::Session&) -> ConnectionPhase {
                                     reportStart = true;
                                     return phase::Session{};
                                 },
                             },
                             m_phase);
    } else if (ended) {
        if (persistence) persistence->clearConnectionTime();
        m_phase = std::visit(overloaded{
                                 // Its start was never reported: there is nothing to report stopped.
                                 [](const phase::Starting&) -> ConnectionPhase { return phase::Starting{}; },
                                 [](const phase::Stopping&) -> ConnectionPhase {
                                     return phase::Stopping{phase::Stopping::SessionAt::ended};
                                 },
                                 [&](const phase::Idle&) -> ConnectionPhase { return phase::Idle{}; },
                                 [&](const phase::Session&) -> ConnectionPhase {
                                     reportStop = true;
                                     return phase::Idle{};
                                 },
                             },
                             m_phase);
    }
    // The transport first: a report sent before a switch would be cancelled by it.
    _followEngine(started ? QStringLiteral("connected") : QStringLiteral("engine stopped"));
    if (reportStart) _reportStartConnect(nodeId);
    if (reportStop) _reportStopConnect();
    return started ? Change::started : ended ? Change::ended : Change::none;
}

void VpnEngineSession::afterChange(Change change)
{
    _watchHelper();
    if (change == Change::started) _testDelay();
}

QCoro::Task<std::optional<DesktopTunOperationResult>> VpnEngineSession::start(QString configPath)
{
    QPointer<VpnEngineSession> self(this);
    if (m_shuttingDown) co_return std::nullopt;
    const auto tun = desktopTun();
    // The shutdown waits for this start's end, however it ends (its frame unwinding included).
    const auto ended = std::make_shared<Latch>();
    m_startEnded = ended;
    const auto settle = qScopeGuard([ended] { ended->fire(); });
    m_phase = phase::Starting{};
    DesktopTunOperationResult result;
    std::exception_ptr raised;
    try {
        result = co_await tun->connect(configPath);
    } catch (...) {
        rethrowIfAbandoned();
        // Settled below like any other outcome, then raised on to the attempt's own handler.
        raised = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    const auto* starting = std::get_if<phase::Starting>(&m_phase);
    // A stop that came while the start ran has taken over: its end decides.
    if (!starting) co_return std::nullopt;
    const std::optional<phase::OpenedDuringStart> opened = starting->opened;
    if (opened) m_phase = phase::Session{};
    else m_phase = phase::Idle{};
    _watchHelper();
    _followEngine(QStringLiteral("connected"));
    if (opened) _reportStartConnect(opened->nodeId);
    if (raised) std::rethrow_exception(raised);
    co_return result;
}

QCoro::Task<DesktopTunOperationResult> VpnEngineSession::stop(bool contactHelper)
{
    QPointer<VpnEngineSession> self(this);
    co_await _letStartReportsLand();
    if (!self) co_return DesktopTunOperationResult::success();
    const auto tun = desktopTun();
    // A start report still waiting for a start this stop overtakes goes out now.
    std::optional<phase::OpenedDuringStart> overtaken;
    if (const auto* starting = std::get_if<phase::Starting>(&m_phase)) overtaken = starting->opened;
    m_phase = phase::Stopping{_sessionOpen() || overtaken ? phase::Stopping::SessionAt::open
                                                          : phase::Stopping::SessionAt::none};
    if (overtaken) _reportStartConnect(overtaken->nodeId);
    // Never left in the busy stopping phase: a raised stop is settled like a failed one.
    // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary twice.
    QCoro::Task<DesktopTunOperationResult> stop = tun->disconnect(contactHelper);
    const DesktopTunOperationResult result = co_await stopSettled(std::move(stop));
    if (!self) co_return result;
    const auto* stopping = std::get_if<phase::Stopping>(&m_phase);
    const auto session = stopping ? stopping->session : phase::Stopping::SessionAt::none;
    if (session == phase::Stopping::SessionAt::open) m_phase = phase::Session{};
    else m_phase = phase::Idle{};
    _watchHelper();
    // Direct unless the engine still runs (a stop that failed with the engine up).
    _followEngine(QStringLiteral("disconnected"));
    if (session == phase::Stopping::SessionAt::ended) _reportStopConnect();
    co_return result;
}

QCoro::Task<> VpnEngineSession::shutdown()
{
    QPointer<VpnEngineSession> self(this);
    const auto reports = m_reports;
    m_shuttingDown = true;
    // The quit waits for the reports only within its limit, and the next run reads the store.
    reports->quit();
    // A start under way would bring the engine up after the stop below: it ends first.
    if (const auto starting = m_startEnded; starting && !starting->isDone()) {
        qDebug().noquote() << QStringLiteral("[VpnConnect][desktop] shutdown waits for the start under way");
        co_await starting->wait();
        if (!self) {
            co_await reports->settle();
            co_return;
        }
    }
    co_await _letStartReportsLand();
    if (!self) {
        co_await reports->settle();
        co_return;
    }
    const auto tun = desktopTun();
    QCoro::Task<DesktopTunOperationResult> stop = tun->shutdown();
    const DesktopTunOperationResult result = co_await stopSettled(std::move(stop));
    if (!result.ok())
        qDebug().noquote() << QStringLiteral("[VpnConnect][desktop] shutdown failed: ")
                + desktopTunFailureCodeName(*result.failureCode) + QLatin1Char(' ')
                + result.message.value_or(QString());
    else
        logging::Logger::app().info(
            QStringLiteral("[DesktopTun] the engine stopped for the quit; the service's reports may still be out"));
    // The engine runs inside this process: whatever it answered, its session ends with the
    // program, so it is reported stopped now rather than by a status that may come too late.
    if (self) self->_endSessionForQuit();
    co_await reports->settle();
}

QCoro::Task<> VpnEngineSession::_letStartReportsLand()
{
    // A start report still out travels through the engine's proxy: stopping the engine would
    // cut it off, and a start the service recorded would then have no id to be stopped by.
    if (m_reports->startsOut() == 0) co_return;
    const auto reports = m_reports;
    try {
        co_await withTimeout(reports->startsSettled(), kStartReportWait, *m_clock);
    } catch (const TimeoutError&) {
        qDebug().noquote() << QStringLiteral("[VpnConnect][desktop] start report still out; stopping anyway");
    }
}

void VpnEngineSession::_endSessionForQuit()
{
    const bool reportStop =
        std::visit(overloaded{
                       [](const phase::Idle&) { return false; },
                       [](const phase::Session&) { return true; },
                       // Its start was never reported.
                       [](const phase::Starting&) { return false; },
                       [](const phase::Stopping& p) { return p.session != phase::Stopping::SessionAt::none; },
                   },
                   m_phase);
    if (std::holds_alternative<phase::Stopping>(m_phase)) m_phase = phase::Stopping{};
    else m_phase = phase::Idle{};
    _watchHelper();
    if (!reportStop) return;
    if (m_container) m_container->read(vpnPersistenceServiceProvider)->clearConnectionTime();
    _followEngine(QStringLiteral("shutdown"));
    _reportStopConnect();
}

void VpnEngineSession::_watchHelper()
{
    if (!std::holds_alternative<phase::Session>(m_phase)) {
        m_helperWatch.reset();
        m_helperEndWatch.reset();
        return;
    }
    if (m_helperChecking) return;
    // The helper's end is an event where its process can be watched. Where it cannot, the
    // helper is looked at every few seconds.
    if (const auto tun = desktopTun(); tun && !m_helperEndWatch) {
        QPointer<VpnEngineSession> self(this);
        m_helperEndWatch = tun->watchHelperEnd([self]() {
            // Out of the watch's own call, which ends with the watch.
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self]() {
                        if (!self) return;
                        self->m_helperEndWatch.reset();
                        self->_checkHelper();
                    },
                    Qt::QueuedConnection);
        });
    }
    if (m_helperWatch) return;
    // A helper stopped (frozen) ends nothing and keeps its port, where the system still takes
    // connections: only asking it tells. Where its end is watched that look is rarer.
    m_helperWatch = m_clock->schedule(m_helperEndWatch ? kHelperAnswerInterval : kHelperWatchInterval, [this]() {
        m_helperWatch.reset();
        _checkHelper();
    });
}

QCoro::Task<> VpnEngineSession::_checkHelper()
{
    QPointer<VpnEngineSession> self(this);
    Clock* clock = m_clock;
    const auto tun = desktopTun();
    if (!tun) co_return;
    m_helperChecking = true;
    // A look that cannot be made decides nothing: the connection stays and is looked at again.
    DesktopTunHelperCheck check{true, DesktopTunOperationResult::success()};
    try {
        check = co_await tun->checkHelper();
        if ((!check.listening || !check.answering) && self) {
            // A single refused probe may be the helper's restart, a single late answer a busy
            // moment: look again before acting.
            co_await clock->sleep(kHelperRecheckDelay);
            if (self) check = co_await tun->checkHelper();
        }
    } catch (...) {
        rethrowIfAbandoned();
        check = DesktopTunHelperCheck{true, DesktopTunOperationResult::success()};
        logging::Logger::app().caught(QStringLiteral("[VpnConnect][desktop] helper check failed; looked at again"));
    }
    if (!self) co_return;
    m_helperChecking = false;
    if (check.ok() || !std::holds_alternative<phase::Session>(m_phase)) {
        _watchHelper();
        co_return;
    }
    failure::Dropped reason = failure::Dropped::helperStopped;
    if (check.listening)
        reason = check.owner.failureCode == DesktopTunFailureCode::portOccupied ? failure::Dropped::helperPortTaken
                                                                                : failure::Dropped::helperUnverified;
    if (check.listening && check.owner.ok()) reason = failure::Dropped::helperNotAnswering;
    const QString port = QString::number(tun->helperPort());
    logging::Logger::app().error(
        reason == failure::Dropped::helperNotAnswering ? QStringLiteral("[DesktopTun] the helper on port ") + port
                + QStringLiteral(" did not answer within its limit while connected; stopping the engine")
            : check.listening ? QStringLiteral("[DesktopTun] the listener on port ") + port
                + QStringLiteral(" is no longer verified as the helper while connected; stopping the engine")
                              : QStringLiteral("[DesktopTun] helper stopped listening on port ") + port
                + QStringLiteral(" while connected; stopping the engine"));
    if (m_owner.helperLost) co_await m_owner.helperLost(reason);
}

void VpnEngineSession::_reportStartConnect(const std::optional<QString>& nodeId)
{
    bool ok = false;
    const QString text = nodeId.value_or(QString());
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+$"));
    if (!decimal.match(text).hasMatch()) return;
    const qint64 id = text.toLongLong(&ok);
    if (!ok) return;
    m_reports->start(id);
}

void VpnEngineSession::_reportStopConnect()
{
    m_reports->stop();
}

void VpnEngineSession::_testDelay()
{
    if (!m_owner.connected() || !m_container) return;
    // The engine lists its groups a moment after it reports connected: the active item (and so
    // the group to test) is known only then, and a test asked for before would be dropped
    // unrun. So the test waits for the first list, within a limit.
    m_delayTestPending = true;
    m_delayTestTimer = m_clock->schedule(kDelayTestGroupsWait, [this]() { _runDelayTest(std::nullopt); });
    m_delayTestGroups = m_container->listen(
        engine::activeProxyNotifierProvider,
        [this](const AsyncValue<engine::ProxyItemEntity>& active) {
            if (const auto item = active.valueOrNull()) _runDelayTest(item->tag);
        },
        true);
}

void VpnEngineSession::_runDelayTest(std::optional<QString> tag)
{
    if (!m_delayTestPending) return;
    m_delayTestPending = false;
    // Out of the listener's and the timer's own calls, which end their subscription here.
    QMetaObject::invokeMethod(
        this,
        [this, tag]() {
            m_delayTestTimer.reset();
            m_delayTestGroups.reset();
            if (!m_owner.connected() || !m_container) return;
            const auto proxy = m_container->notifier(engine::activeProxyNotifierProvider);
            auto running = proxy->urlTest(tag.value_or(QStringLiteral("select")));
        },
        Qt::QueuedConnection);
}

void VpnEngineSession::_resetBusinessHttpTransport(const QString& reason, bool useLocalProxy)
{
    logging::Logger::app().info(
        QStringLiteral("[DesktopTun] resetting business HTTP transport after ") + reason + QStringLiteral(" transport=")
        + (useLocalProxy ? QStringLiteral("127.0.0.1:%1").arg(api::kLocalProxyPort) : QStringLiteral("direct")));
    if (m_container) m_container->read(vpnTransportSwitchProvider)(useLocalProxy);
}

const di::Provider<std::shared_ptr<DesktopTunService>>
    vpnDesktopTunServiceProvider("vpnDesktopTunServiceProvider", [](di::Ref& ref) {
        const engine::Directories directories = engine::requireDirectories(ref);
        const auto service = ref.read(engine::singboxServiceProvider);
        Clock& clock = *ref.read(clockProvider);
        return makeDesktopTunService(
            std::make_shared<DesktopTunPlatformAdapter>(directories.workingDir, currentDesktopTunPlatform(),
                                                        DesktopTunAdapterEnvironment::system(clock)),
            std::make_shared<SingboxDesktopTunRuntime>(service, ref.read(engine::configOptionRepositoryProvider)),
            clock);
    });

const di::Provider<std::function<void(bool)>>
    vpnTransportSwitchProvider("vpnTransportSwitchProvider", [](di::Ref& ref) {
        QPointer<di::Container> container(&ref.container());
        return std::function<void(bool)>([container](bool useLocalProxy) {
            if (container) container->read(api::httpClientProvider)->resetDesktopTransport(useLocalProxy);
        });
    });

} // namespace tavrel::vpn
