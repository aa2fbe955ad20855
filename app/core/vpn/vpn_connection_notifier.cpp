#include "vpn_connection_notifier.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

#include "base/async/timeout.h"

#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/bootstrap/data_folder_state.h"
#include "app/core/identity/app_info.h"
#include "app/core/preferences/app_constants.h"
#include "app/core/settings/build_settings.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/desktop_tun_route_policy.h"
#include "app/core/vpn/singbox_desktop_tun_runtime.h"
#include "app/core/vpn/vpn_node_source.h"
#include "engine/connection/connection_notifier.h"
#include "engine/directories/app_directories.h"
#include "base/logging/logger.h"
#include "engine/options/config_option_repository.h"
#include "engine/proxy/active_proxy_notifier.h"
#include "engine/service/singbox_service.h"

namespace tavrel::vpn {

using State = VpnConnectionState;

namespace {

// Debug lines of the connection go to the console only.
void debugLine(const QString& line)
{
    qDebug().noquote() << line;
}

QString errorText(const std::exception_ptr& e)
{
    return QString::fromStdString(describeError(e));
}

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

} // namespace

VpnConnectionNotifier::VpnConnectionNotifier(di::Container& container)
    : m_container(&container), m_clock(container.read(clockProvider))
{
    QPointer<di::Container> guarded(&container);
    m_reports = std::make_shared<VpnConnectReports>(
        [guarded]() { return guarded ? guarded->read(vpnNodeSourceProvider) : nullptr; },
        [guarded]() { return guarded ? guarded->read(vpnPersistenceServiceProvider) : nullptr; });
    // Restored once, here: a later recomputation must not replace what an attempt set.
    _restoreConnectionState();
    // Only this notifier starts the engine, and it is made before the first start: a connection
    // id stored now is that of a run that ended without its stop report (the program was
    // killed), and its session is over.
    if (const auto leftover = container.read(vpnPersistenceServiceProvider)->getConnectId();
        leftover && !leftover->isEmpty())
        m_reports->stop();
    m_statusSubscription =
        container.listen(engine::connectionNotifierProvider,
                         [this](const AsyncValue<engine::ConnectionStatus>& next) { _handlePluginUpdate(next); });
    m_lastStatus = container.read(engine::connectionNotifierProvider);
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

QString VpnConnectionNotifier::_mapConnectFailureMessage(const std::optional<QString>& input)
{
    const QString t = input.value_or(QString()).toLower();
    const auto has = [&t](const char* word) { return t.contains(QLatin1String(word)); };
    if ((has("add route") || has("route add")) && has("file exists"))
        return QStringLiteral("检测到其他 VPN/代理正在占用 TUN 路由，请先关闭后重试");
    if (has("instance not stopped")) return QStringLiteral("连接服务正在启动或未完全停止，请稍后重试");
    if (has("missingprivilege") || has("missing privilege"))
        return QStringLiteral("macOS TUN 模式需要管理员权限，请完成授权后重试");
    if (has("permission") || has("denied") || has("nevpn") || has("not authorized") || has("unauthorized"))
        return QStringLiteral("VPN 授权被拒绝，请在系统设置中允许后重试");
    if (has("operation not permitted") || has("tun") || has("route"))
        return QStringLiteral("系统网络权限不足，请按提示授权后重试");
    if (has("active_profile") || has("sqflite") || has("sqlite") || has("schema"))
        return QStringLiteral("本地连接状态异常，请重新连接；如仍失败，请重启应用");
    if (has("address already in use") || (has("port") && has("in use")))
        return QStringLiteral("本地代理端口被占用，请稍后重试或重启应用");
    return QStringLiteral("连接失败，请重试");
}

void VpnConnectionNotifier::_setOverride(State state)
{
    m_override = state;
    setState(std::move(state));
}

void VpnConnectionNotifier::_clearOverride()
{
    m_override.reset();
    setState(_deriveFromPlugin());
}

AsyncValue<engine::ConnectionStatus> VpnConnectionNotifier::_engineStatus() const
{
    return m_container ? m_container->read(engine::connectionNotifierProvider) : m_lastStatus;
}

bool VpnConnectionNotifier::_engineConnectedOrConnecting() const
{
    const auto s = _engineStatus().valueOrNull();
    return s && (s->isConnected() || std::holds_alternative<engine::Connecting>(s->value));
}

VpnConnectionState VpnConnectionNotifier::_deriveFromPlugin() const
{
    return _statusToState(m_lastStatus);
}

VpnConnectionState VpnConnectionNotifier::_statusToState(const AsyncValue<engine::ConnectionStatus>& value) const
{
    if (value.isLoading()) return State::Initial{};
    if (const auto* e = value.errorOrNull()) {
        // The engine cannot start in a data folder it cannot write: nothing runs, which start-up
        // has said once already; a connect names the cause (no failure shown before a click).
        if (m_container && !m_container->read(unwritableDataFolderProvider).isEmpty()) return State::Disconnected{};
        return State::Error{_mapConnectFailureMessage(QString::fromStdString(e->message))};
    }
    const engine::ConnectionStatus status = *value.valueOrNull();
    const auto persistence = m_container ? m_container->read(vpnPersistenceServiceProvider) : nullptr;
    return std::visit(overloaded{
                          [&](const engine::Disconnected& d) -> State {
                              if (!d.connectionFailure) return State::Disconnected{};
                              return State::Error{_mapConnectFailureMessage(d.connectionFailure->toString())};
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

bool VpnConnectionNotifier::_sessionOpen() const
{
    return std::visit(overloaded{
                          [](const phase::Idle&) { return false; },
                          [](const phase::Session&) { return true; },
                          [](const phase::Starting& p) { return p.opened.has_value(); },
                          [](const phase::Stopping& p) { return p.session == phase::Stopping::SessionAt::open; },
                      },
                      m_phase);
}

void VpnConnectionNotifier::_followEngine(const QString& reason)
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

void VpnConnectionNotifier::_handlePluginUpdate(const AsyncValue<engine::ConnectionStatus>& next)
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
            persistence->saveConnectionTime(now, m_lastRegion ? std::optional(m_lastRegion->countryName) : std::nullopt,
                                            m_lastNodeId);
        }
        m_phase = std::visit(overloaded{
                                 [&](const phase::Starting&) -> ConnectionPhase {
                                     return phase::Starting{phase::OpenedDuringStart{m_lastNodeId}};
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
    if (reportStart) _reportStartConnect(m_lastNodeId);
    if (reportStop) _reportStopConnect();
    if (m_override) {
        const auto s = next.valueOrNull();
        const bool endsOverride = s && !std::holds_alternative<engine::Disconnected>(s->value);
        if (!endsOverride) return;
        m_override.reset();
    }
    setState(_deriveFromPlugin());
    _watchHelper();
    if (started) _testDelay();
}

QCoro::Task<> VpnConnectionNotifier::connect()
{
    if (state().isBusy() || !m_container) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectInMode();
}

bool VpnConnectionNotifier::_refuseWithoutDataFolder()
{
    if (m_container->read(unwritableDataFolderProvider).isEmpty()) return false;
    _setOverride(State::Error{QStringLiteral("desktopTun.dataFolderUnwritable")});
    return true;
}

QCoro::Task<> VpnConnectionNotifier::_connectInMode()
{
    if (state().isBusy() || !m_container || _refuseWithoutDataFolder()) co_return;
    if (m_container->read(isAutoConnectModeProvider)) {
        co_await _connectAutoNow();
        co_return;
    }
    const std::optional<node::Region> region = m_container->read(selectedRegionProvider);
    if (!region) {
        _setOverride(State::Error{QStringLiteral("请先选择服务器")});
        co_return;
    }
    const QString lineId = m_container->read(selectedLineIdProvider).value_or(QString());
    co_await _manualConnect(*region, lineId);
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
    co_return isDisconnected(_engineStatus());
}

QCoro::Task<> VpnConnectionNotifier::_manualConnect(node::Region region, QString lineId)
{
    QPointer<VpnConnectionNotifier> self(this);
    m_lastRegion = region;
    _setOverride(State::FetchingNodes{region});
    if (lineId.isEmpty()) {
        _setOverride(State::Error{QStringLiteral("无效的线路")});
        co_return;
    }
    std::exception_ptr failure;
    try {
        const auto source = m_container->read(vpnNodeSourceProvider);
        VpnNodeSource::Loaded loaded = co_await source->loadNodeList(lineId);
        if (!self) co_return;
        co_await _afterNodes(false, region, lineId, std::move(loaded));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) self->_setOverride(State::Error{QStringLiteral("连接异常: ") + errorText(failure)});
}

QCoro::Task<> VpnConnectionNotifier::connectAuto()
{
    if (state().isBusy() || !m_container) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectAutoNow();
}

QCoro::Task<> VpnConnectionNotifier::_connectAutoNow()
{
    if (state().isBusy() || !m_container || _refuseWithoutDataFolder()) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    const node::Region region = automaticRegion();
    m_lastRegion = region;
    _setOverride(State::FetchingNodes{region});
    std::exception_ptr failure;
    try {
        const auto source = m_container->read(vpnNodeSourceProvider);
        VpnNodeSource::Loaded loaded = co_await source->loadAutoNodes();
        if (!self) co_return;
        co_await _afterNodes(true, region, QStringLiteral("auto"), std::move(loaded));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) self->_setOverride(State::Error{QStringLiteral("连接异常: ") + errorText(failure)});
}

QCoro::Task<> VpnConnectionNotifier::_afterNodes(bool automatic, node::Region region, QString lineId,
                                                 VpnNodeSource::Loaded loaded)
{
    if (loaded && loaded->has_value()) {
        if ((*loaded)->empty()) {
            _setOverride(
                State::Error{automatic ? QStringLiteral("暂无可用节点") : QStringLiteral("该地区暂无可用节点")});
            co_return;
        }
        const std::vector<node::NodeDetail> nodes = **loaded;
        const auto persistence = m_container->read(vpnPersistenceServiceProvider);
        if (automatic) co_await persistence->saveAutoMode();
        else co_await persistence->saveSelectedServer(region.countryName, region.isoCode, lineId);
        if (!m_container) co_return;
        m_container->notifier(isAutoConnectModeProvider)->set(automatic);
        // Named, not a ?: temporary inside the co_await: g++ 12 destroys such a temporary twice.
        const QString prefix = automatic ? QStringLiteral("auto") : lineId;
        co_await _fetchConfigsAndConnect(nodes, prefix, region);
        co_return;
    }
    if (loaded && !loaded->has_value()) {
        if (const auto* api = loaded->error().asApi(); api && AppConstants::isVipPermissionError(int(api->code))) {
            _setOverride(State::PermissionError{api->code, api->message});
            co_return;
        }
    }
    _setOverride(State::Error{QStringLiteral("获取节点失败")});
}

QCoro::Task<> VpnConnectionNotifier::_fetchConfigsAndConnect(std::vector<node::NodeDetail> nodes, QString prefix,
                                                             node::Region region)
{
    QPointer<VpnConnectionNotifier> self(this);
    _setOverride(State::FetchingConfigs{nodes, region});
    std::exception_ptr failure;
    try {
        std::vector<NodePair> pairs = usableNodePairs(nodes);
        if (pairs.empty()) {
            _setOverride(State::Error{QStringLiteral("无法获取节点配置")});
            co_return;
        }
        m_currentConfigs.clear();
        for (const NodePair& p : pairs) m_currentConfigs.push_back(p.config);
        m_lastNodeId = QString::number(pairs.front().node.id);
        m_lastRegion = region;
        const bool ok = co_await _buildConfigAndConnect(std::move(pairs), prefix);
        if (!self) co_return;
        if (ok) _clearOverride();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) self->_setOverride(State::Error{QStringLiteral("获取配置失败: ") + errorText(failure)});
}

QCoro::Task<bool> VpnConnectionNotifier::_buildConfigAndConnect(std::vector<NodePair> pairs, QString prefix)
{
    QPointer<VpnConnectionNotifier> self(this);
    QPointer<di::Container> container = m_container;
    const BuildSettings settings = container->read(buildSettingsProvider);
    const WindowsDnsSettings dns = container->read(windowsDnsSettingsProvider);
    const QByteArray bytes = runtimeDocumentText(pairs, prefix, dns, settings.controlApiSecret);
    const OutboundMode mode = container->read(outboundModeNotifierProvider);
    const QStringList bypassHosts = desktopTunApiBypassHosts(settings.apiHostNames());
    const QString apiHost = container->read(vpnApiHostProvider);
    co_await configureRuntimeOptions(*container, dns, mode, bypassHosts, apiHost);
    if (!self || !container) co_return false;
    if (container->read(appInfoProvider).isLoading()) {
        try {
            co_await container->future(appInfoProvider);
        } catch (...) {
            // The file does not depend on it; only its loading is awaited.
        }
        if (!self || !container) co_return false;
    }
    const engine::Directories directories = co_await container->future(engine::appDirectoriesProvider);
    if (!self || !container) co_return false;
    const QString path = engine::ProfilePathResolver(directories.workingDir).file(QLatin1String(kRuntimeConfigName));
    writeRuntimeConfigFile(path, bytes);

    const auto repository = container->read(engine::configOptionRepositoryProvider);
    const auto stored = co_await repository->getFullSingboxConfigOption().run();
    if (!self || !container) co_return false;
    if (!stored) {
        const QString text = QString::fromStdString(stored.error().toString());
        debugLine(QStringLiteral("[VpnConnect][desktop] failed to build options: ") + text);
        _setOverride(State::Error{_mapConnectFailureMessage(text)});
        co_return false;
    }
    const engine::SingboxConfigOption options = runtimeOptionsCopy(*stored, dns);
    const auto service = container->read(engine::singboxServiceProvider);
    if (!m_runtimeReady) {
        const engine::EngineResult setup = co_await service->setup(directories, false).run();
        if (!self) co_return false;
        if (!setup) {
            debugLine(QStringLiteral("[VpnConnect][desktop] failed to setup runtime: ") + setup.error());
            _setOverride(State::Error{_mapConnectFailureMessage(setup.error())});
            co_return false;
        }
        m_runtimeReady = true;
    }
    const engine::EngineResult applied = co_await service->changeOptions(options).run();
    if (!self) co_return false;
    if (!applied) {
        debugLine(QStringLiteral("[VpnConnect][desktop] failed to apply options: ") + applied.error());
        _setOverride(State::Error{_mapConnectFailureMessage(applied.error())});
        co_return false;
    }
    debugLine(QStringLiteral("[VpnConnect][desktop] runtime options: ") + options.toString());
    const auto tun = _desktopTun();
    m_phase = phase::Starting{};
    DesktopTunOperationResult result;
    std::exception_ptr raised;
    try {
        result = co_await tun->connect(path);
    } catch (...) {
        // Settled below like any other outcome, then raised on to the attempt's own handler.
        raised = std::current_exception();
    }
    if (!self) co_return false;
    const auto* starting = std::get_if<phase::Starting>(&m_phase);
    // A disconnect that came while the start ran has taken over: its end decides.
    if (!starting) co_return false;
    const std::optional<phase::OpenedDuringStart> opened = starting->opened;
    if (opened) m_phase = phase::Session{};
    else m_phase = phase::Idle{};
    _watchHelper();
    _followEngine(QStringLiteral("connected"));
    if (opened) _reportStartConnect(opened->nodeId);
    if (raised) std::rethrow_exception(raised);
    if (result.ok()) co_return true;
    debugLine(QStringLiteral("[VpnConnect][desktop] failed to start runtime config: ")
              + desktopTunFailureCodeName(*result.failureCode) + QLatin1Char(' ') + result.message.value_or(QString()));
    _setOverride(State::Error{desktopTunUserError(result)});
    co_return false;
}

QCoro::Task<> VpnConnectionNotifier::disconnect()
{
    if (!state().is<State::Connected>() && !_engineConnectedOrConnecting()) co_return;
    m_override.reset();
    co_await _disconnectDesktopRuntime();
}

QCoro::Task<> VpnConnectionNotifier::_disconnectDesktopRuntime()
{
    QPointer<VpnConnectionNotifier> self(this);
    _setOverride(State::Disconnecting{});
    co_await _letStartReportsLand();
    if (!self) co_return;
    const auto tun = _desktopTun();
    // A start report still waiting for a start this stop overtakes goes out now.
    std::optional<phase::OpenedDuringStart> overtaken;
    if (const auto* starting = std::get_if<phase::Starting>(&m_phase)) overtaken = starting->opened;
    m_phase = phase::Stopping{_sessionOpen() || overtaken ? phase::Stopping::SessionAt::open
                                                          : phase::Stopping::SessionAt::none};
    if (overtaken) _reportStartConnect(overtaken->nodeId);
    DesktopTunOperationResult result;
    try {
        result = co_await tun->disconnect();
    } catch (...) {
        // Never left in the busy disconnecting state: the phase is settled and the error shown.
        result = DesktopTunOperationResult::failure(DesktopTunFailureCode::coreStopFailed,
                                                    errorText(std::current_exception()));
    }
    if (!self) co_return;
    const auto* stopping = std::get_if<phase::Stopping>(&m_phase);
    const auto session = stopping ? stopping->session : phase::Stopping::SessionAt::none;
    if (session == phase::Stopping::SessionAt::open) m_phase = phase::Session{};
    else m_phase = phase::Idle{};
    _watchHelper();
    // Direct unless the engine still runs (a stop that failed with the engine up).
    _followEngine(QStringLiteral("disconnected"));
    if (session == phase::Stopping::SessionAt::ended) _reportStopConnect();
    if (result.ok()) {
        _clearOverride();
        co_return;
    }
    const QString code = desktopTunFailureCodeName(*result.failureCode);
    debugLine(QStringLiteral("[VpnConnect][desktop] failed to stop runtime: ") + code + QLatin1Char(' ')
              + result.message.value_or(QString()));
    _setOverride(State::Error{result.message ? *result.message : _mapConnectFailureMessage(code)});
}

QCoro::Task<> VpnConnectionNotifier::switchConnection()
{
    if (state().isBusy() || !m_container) co_return;
    QPointer<VpnConnectionNotifier> self(this);
    if (!co_await _stopBeforeAttempt() || !self) co_return;
    co_await _connectInMode();
}

QCoro::Task<> VpnConnectionNotifier::_waitUntilDisconnected()
{
    QPointer<VpnConnectionNotifier> self(this);
    Clock* clock = m_clock;
    for (int check = 0; check < kDisconnectChecks; ++check) {
        if (!self) co_return;
        if (isDisconnected(_engineStatus())) co_return;
        co_await clock->sleep(kDisconnectCheckInterval);
    }
}

QCoro::Task<> VpnConnectionNotifier::shutdownDesktopTun()
{
    QPointer<VpnConnectionNotifier> self(this);
    const auto reports = m_reports;
    co_await _letStartReportsLand();
    const auto tun = _desktopTun();
    DesktopTunOperationResult result;
    try {
        result = co_await tun->shutdown();
    } catch (...) {
        result = DesktopTunOperationResult::failure(DesktopTunFailureCode::coreStopFailed,
                                                    errorText(std::current_exception()));
    }
    if (!result.ok())
        debugLine(QStringLiteral("[VpnConnect][desktop] shutdown failed: ")
                  + desktopTunFailureCodeName(*result.failureCode) + QLatin1Char(' ')
                  + result.message.value_or(QString()));
    // The engine runs inside this process: whatever it answered, its session ends with the
    // program, so it is reported stopped now rather than by a status that may come too late.
    if (self) self->_endSessionForQuit();
    co_await reports->settle();
}

QCoro::Task<> VpnConnectionNotifier::_letStartReportsLand()
{
    // A start report still out travels through the engine's proxy: stopping the engine would
    // cut it off, and a start the service recorded would then have no id to be stopped by.
    if (m_reports->startsOut() == 0) co_return;
    const auto reports = m_reports;
    try {
        co_await withTimeout(reports->startsSettled(), kStartReportWait, *m_clock);
    } catch (const TimeoutError&) {
        debugLine(QStringLiteral("[VpnConnect][desktop] start report still out; stopping anyway"));
    }
}

void VpnConnectionNotifier::_endSessionForQuit()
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

void VpnConnectionNotifier::_watchHelper()
{
    if (!std::holds_alternative<phase::Session>(m_phase)) {
        m_helperWatch.reset();
        return;
    }
    if (m_helperWatch || m_helperChecking) return;
    m_helperWatch = m_clock->schedule(kHelperWatchInterval, [this]() {
        m_helperWatch.reset();
        _checkHelper();
    });
}

QCoro::Task<> VpnConnectionNotifier::_checkHelper()
{
    QPointer<VpnConnectionNotifier> self(this);
    Clock* clock = m_clock;
    const auto tun = _desktopTun();
    if (!tun) co_return;
    m_helperChecking = true;
    bool listening = true;
    try {
        listening = co_await tun->helperListening();
        if (!listening && self) {
            // A single refused probe may be the helper's restart: look again before acting.
            co_await clock->sleep(kHelperRecheckDelay);
            if (self) listening = co_await tun->helperListening();
        }
    } catch (...) {
        listening = true;
    }
    if (!self) co_return;
    m_helperChecking = false;
    if (listening || !std::holds_alternative<phase::Session>(m_phase)) {
        _watchHelper();
        co_return;
    }
    co_await _helperLost();
}

QCoro::Task<> VpnConnectionNotifier::_helperLost()
{
    QPointer<VpnConnectionNotifier> self(this);
    const int port = _desktopTun()->helperPort();
    logging::Logger::app().error(QStringLiteral("[DesktopTun] helper stopped listening on port ")
                                 + QString::number(port) + QStringLiteral(" while connected; stopping the engine"));
    // The engine's tunnel went with the helper: it is stopped (without the helper, whose port
    // is closed), the session reported ended, and the user told.
    m_override.reset();
    co_await _disconnectDesktopRuntime();
    if (!self) co_return;
    // A failed stop shows its own error; otherwise this one stays until the user moves on.
    if (!state().is<State::Error>()) _setOverride(State::Error{helperLostMessage()});
}

void VpnConnectionNotifier::_reportStartConnect(const std::optional<QString>& nodeId)
{
    bool ok = false;
    const QString text = nodeId.value_or(QString());
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+$"));
    if (!decimal.match(text).hasMatch()) return;
    const qint64 id = text.toLongLong(&ok);
    if (!ok) return;
    m_reports->start(id);
}

void VpnConnectionNotifier::_reportStopConnect()
{
    m_reports->stop();
}

void VpnConnectionNotifier::_testDelay()
{
    if (!state().is<State::Connected>() || !m_container) return;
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

void VpnConnectionNotifier::_runDelayTest(std::optional<QString> tag)
{
    if (!m_delayTestPending) return;
    m_delayTestPending = false;
    // Out of the listener's and the timer's own calls, which end their subscription here.
    QMetaObject::invokeMethod(
        this,
        [this, tag]() {
            m_delayTestTimer.reset();
            m_delayTestGroups.reset();
            if (!state().is<State::Connected>() || !m_container) return;
            const auto proxy = m_container->notifier(engine::activeProxyNotifierProvider);
            auto running = proxy->urlTest(tag.value_or(QStringLiteral("select")));
        },
        Qt::QueuedConnection);
}

void VpnConnectionNotifier::_resetBusinessHttpTransport(const QString& reason, bool useLocalProxy)
{
    logging::Logger::app().info(QStringLiteral("[DesktopTun] resetting business HTTP transport after ") + reason
                                + QStringLiteral(" transport=")
                                + (useLocalProxy ? QStringLiteral("127.0.0.1:13334") : QStringLiteral("direct")));
    if (m_container) m_container->read(vpnTransportSwitchProvider)(useLocalProxy);
}

std::shared_ptr<DesktopTunService> VpnConnectionNotifier::_desktopTun()
{
    if (!m_desktopTunService && m_container) m_desktopTunService = m_container->read(vpnDesktopTunServiceProvider);
    return m_desktopTunService;
}

const di::NotifierProvider<VpnConnectionNotifier>
    vpnConnectionNotifierProvider("vpnConnectionNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<VpnConnectionNotifier>(ref.container());
    });

const di::Provider<bool> isVpnConnectedProvider(
    "isVpnConnectedProvider",
    [](di::Ref& ref) { return ref.watch(vpnConnectionNotifierProvider).is<VpnConnectionState::Connected>(); },
    di::Lifetime::AutoDispose);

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

const di::Provider<QString> vpnApiHostProvider("vpnApiHostProvider", [](di::Ref& ref) {
    const BuildSettings& settings = ref.read(buildSettingsProvider);
    QString base = settings.apiBaseUrls.isEmpty() ? QString() : settings.apiBaseUrls.first();
    if (const auto checked = ref.read(api::domainCheckNotifierProvider).valueOrNull(); checked && !checked->isEmpty())
        base = *checked;
    return QUrl(base).host();
});

} // namespace tavrel::vpn
