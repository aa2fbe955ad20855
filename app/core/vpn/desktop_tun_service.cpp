#include "desktop_tun_service.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include <QScopeGuard>

#include "app/core/vpn/desktop_tun_route_guard.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::vpn {

namespace {

const logging::Logger& log()
{
    return logging::Logger::app();
}

QString defaultMessage(DesktopTunFailureCode code)
{
    switch (code) {
    case DesktopTunFailureCode::helperMissing: return QStringLiteral("TUN 提权组件缺失，请重新安装应用后重试");
    case DesktopTunFailureCode::helperIncompatible: return QStringLiteral("TUN 提权组件与当前系统架构不兼容");
    case DesktopTunFailureCode::routeConflict:
        return QStringLiteral("检测到其他 VPN/代理正在占用 TUN 路由，请先关闭后重试");
    case DesktopTunFailureCode::authorizationCancelled: return QStringLiteral("未完成管理员授权，无法开启 TUN 模式");
    case DesktopTunFailureCode::helperLaunchFailed: return QStringLiteral("TUN 提权服务启动失败");
    case DesktopTunFailureCode::helperTimeout: return QStringLiteral("TUN 提权服务未能启动，请重试");
    case DesktopTunFailureCode::portOccupied:
        return QStringLiteral("端口 18020 已被其他程序占用，请关闭占用程序后重试");
    case DesktopTunFailureCode::helperVerificationFailed:
        return QStringLiteral("无法验证本地连接服务，请重试或提供日志");
    case DesktopTunFailureCode::helperUnresponsive:
        return QStringLiteral("连接服务没有确认隧道已关闭，隧道可能仍在运行");
    case DesktopTunFailureCode::coreStartFailed:
    case DesktopTunFailureCode::coreStopFailed: return {};
    }
    return {};
}

DesktopTunOperationResult fail(DesktopTunFailureCode code, const std::optional<QString>& message = std::nullopt,
                               std::optional<DesktopTunFinding> finding = std::nullopt)
{
    DesktopTunOperationResult result =
        DesktopTunOperationResult::failure(code, message && !message->isEmpty() ? *message : defaultMessage(code));
    result.finding = finding;
    return result;
}

QString typeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

} // namespace

std::optional<Millis> leftTunnelLookDelay(int looksMade)
{
    if (looksMade >= kLeftTunnelLookLimit) return std::nullopt;
    Millis delay = kLeftTunnelFirstLook;
    for (int look = 0; look < looksMade && delay < kLeftTunnelLookCeiling; ++look) delay *= 2;
    return std::min(delay, kLeftTunnelLookCeiling);
}

LeftTunnelDecision decideLeftTunnel(LeftTunnelLook look, int looksMade)
{
    switch (look) {
    case LeftTunnelLook::stopped: return {false, std::nullopt};
    case LeftTunnelLook::unconfirmed:
    case LeftTunnelLook::noVerifiedHelper: break;
    }
    return {true, leftTunnelLookDelay(looksMade)};
}

DesktopTunService::DesktopTunService(DesktopTunPlatform platform, std::shared_ptr<DesktopTunRuntime> runtime,
                                     DesktopTunOperations operations, Clock& clock, int helperPort,
                                     int maxProbeAttempts, Millis probeInterval)
    : m_platform(platform), m_runtime(std::move(runtime)), m_operations(std::move(operations)), m_clock(&clock),
      m_helperPort(helperPort), m_maxProbeAttempts(maxProbeAttempts), m_probeInterval(probeInterval)
{ }

QCoro::Task<DesktopTunOperationResult> DesktopTunService::ensureReady()
{
    const auto keepAlive = weak_from_this().lock();
    const DesktopTunHelperInspection inspection = co_await m_operations.inspectHelper();
    log().info("[DesktopTun] helper inspection: " + desktopTunHelperInspectionStatusName(inspection.status));
    switch (inspection.status) {
    case DesktopTunHelperInspectionStatus::incompatible:
        co_return fail(DesktopTunFailureCode::helperIncompatible, inspection.message, inspection.finding);
    case DesktopTunHelperInspectionStatus::missing:
        co_return fail(DesktopTunFailureCode::helperMissing, inspection.message, inspection.finding);
    case DesktopTunHelperInspectionStatus::ready: break;
    }

    // A helper that already listens needs neither the route check nor the host.
    if (co_await m_operations.isPortOpen(m_helperPort)) co_return co_await _verifyPortOwner();

    if (const std::optional<QString> table = co_await m_operations.readRouteTable()) {
        const auto conflicts = findDesktopTunRouteConflicts(*table, m_platform);
        if (!conflicts.isEmpty()) {
            log().info(QStringLiteral("[DesktopTun] route conflict detected: %1").arg(conflicts.size()));
            co_return fail(DesktopTunFailureCode::routeConflict);
        }
    }

    const DesktopTunHelperLaunchResult launch = co_await m_operations.launchHelper();
    log().info("[DesktopTun] helper launch result: " + desktopTunHelperLaunchStatusName(launch.status));
    switch (launch.status) {
    case DesktopTunHelperLaunchStatus::failed:
        co_return fail(DesktopTunFailureCode::helperLaunchFailed, launch.message);
    case DesktopTunHelperLaunchStatus::cancelled:
        co_return fail(DesktopTunFailureCode::authorizationCancelled, launch.message);
    case DesktopTunHelperLaunchStatus::missing: co_return fail(DesktopTunFailureCode::helperMissing, launch.message);
    case DesktopTunHelperLaunchStatus::started:
    case DesktopTunHelperLaunchStatus::alreadyRunning: break;
    }

    for (int probe = 1; probe <= m_maxProbeAttempts; ++probe) {
        if (co_await m_operations.isPortOpen(m_helperPort)) {
            log().info(QStringLiteral("[DesktopTun] helper port ready after %1 probe(s)").arg(probe));
            co_return co_await _verifyPortOwner();
        }
        if (probe < m_maxProbeAttempts) co_await m_clock->sleep(m_probeInterval);
    }

    const std::optional<QString> tail = co_await _readHelperLogTailSafely();
    QString line = QStringLiteral("[DesktopTun] helper port readiness timed out");
    if (tail) line += "\nhelper log tail:\n" + *tail;
    log().error(line);
    co_return fail(DesktopTunFailureCode::helperTimeout);
}

QCoro::Task<DesktopTunOperationResult> DesktopTunService::_verifyPortOwner()
{
    const auto keepAlive = weak_from_this().lock();
    DesktopTunPortOwner owner = DesktopTunPortOwner::unknown;
    try {
        owner = co_await m_operations.inspectPortOwner(m_helperPort);
    } catch (const std::exception& e) {
        log().error("[DesktopTun] owner probe threw: " + typeName(typeid(e)));
    } catch (...) {
        rethrowIfAbandoned();
        log().error(QStringLiteral("[DesktopTun] owner probe threw: unknown"));
    }
    switch (owner) {
    case DesktopTunPortOwner::unknown:
        log().error(QStringLiteral("[DesktopTun] helper port owner could not be verified"));
        co_return fail(DesktopTunFailureCode::helperVerificationFailed);
    case DesktopTunPortOwner::other:
        log().error(QStringLiteral("[DesktopTun] helper port is owned by another process"));
        co_return fail(DesktopTunFailureCode::portOccupied);
    case DesktopTunPortOwner::helper: break;
    }
    log().info(QStringLiteral("[DesktopTun] helper port owner verified"));
    co_return DesktopTunOperationResult::success();
}

QCoro::Task<std::optional<QString>> DesktopTunService::_readHelperLogTailSafely()
{
    const auto keepAlive = weak_from_this().lock();
    try {
        co_return co_await m_operations.readHelperLogTail();
    } catch (const std::exception& e) {
        log().error("[DesktopTun] helper log reader failed: " + QString::fromUtf8(e.what()));
    } catch (...) {
        rethrowIfAbandoned();
        log().error(QStringLiteral("[DesktopTun] helper log reader failed: unknown error"));
    }
    co_return std::nullopt;
}

QCoro::Task<DesktopTunOperationResult> DesktopTunService::connect(QString configPath)
{
    const auto keepAlive = weak_from_this().lock();
    const auto held = _holdLooks();
    const quint64 call = ++m_calls;
    log().info(QStringLiteral("[DesktopTun] runtime connect requested"));
    co_await _letLookEnd();
    const DesktopTunOperationResult ready = co_await ensureReady();
    if (!ready.ok()) {
        log().error("[DesktopTun] runtime readiness failed: " + desktopTunFailureCodeName(*ready.failureCode) + " "
                    + ready.message.value_or(QString()));
        co_return ready;
    }
    // A tunnel left by an earlier stop goes before the new one starts. One the helper does not
    // confirm gone stays left while the engine starts: only a start the helper carries out
    // replaces it (the helper holds one tunnel per client).
    if (m_tunnel == TunnelAtHelper::mayBeLeft && call == m_calls
        && co_await _stopLeftTunnel(true) == LeftTunnelLook::stopped)
        _setTunnel(TunnelAtHelper::none);
    if (call == m_calls && m_tunnel != TunnelAtHelper::mayBeLeft) _setTunnel(TunnelAtHelper::engine);
    std::optional<QString> error;
    std::exception_ptr raised;
    try {
        error = co_await m_runtime->start(configPath);
    } catch (...) {
        rethrowIfAbandoned();
        raised = std::current_exception();
    }
    if (raised || (error && !error->isEmpty())) {
        log().error(QStringLiteral("[DesktopTun] runtime start failed"));
        const HelperTunnelStop released = co_await _releaseAfterFailedStart();
        // A disconnect that overtook the start decides where its tunnel stands, unless this
        // release leaves one that may be up. A tunnel left before the start is settled only by
        // the helper's confirmation: nobody on the port now says nothing of a helper that was
        // silent before it.
        if (released == HelperTunnelStop::failed) _markLeft();
        else if (call == m_calls && (released == HelperTunnelStop::stopped || m_tunnel != TunnelAtHelper::mayBeLeft))
            _setTunnel(TunnelAtHelper::none);
        if (raised) std::rethrow_exception(raised);
        DesktopTunOperationResult failed =
            DesktopTunOperationResult::failure(DesktopTunFailureCode::coreStartFailed, *error);
        if (tunnelMayBeLeft()) failed.finding = DesktopTunFinding::startStopUnconfirmed;
        co_return failed;
    }
    if (call == m_calls) _setTunnel(TunnelAtHelper::engine);
    log().info(QStringLiteral("[DesktopTun] runtime started"));
    co_return DesktopTunOperationResult::success();
}

QCoro::Task<HelperTunnelStop> DesktopTunService::_releaseAfterFailedStart()
{
    const auto keepAlive = weak_from_this().lock();
    // The engine gave up on its start, not the helper: the start's request may still wait in a
    // helper that does not answer now, or have been carried out under an answer the engine did
    // not understand. A stop sent now is carried out after it. Nobody listening holds no tunnel
    // this start made: a request waiting in a listener's queue goes with its socket.
    if (!m_operations.releaseHelperTunnel || !co_await m_operations.isPortOpen(m_helperPort))
        co_return HelperTunnelStop::none;
    if (!(co_await _verifyPortOwner()).ok()) {
        log().error(QStringLiteral("[DesktopTun] after the failed start the helper port's owner is not verified: "
                                   "its tunnel is not stopped"));
        co_return HelperTunnelStop::failed;
    }
    const HelperTunnelStop stop = co_await m_operations.releaseHelperTunnel(m_helperPort);
    if (stop == HelperTunnelStop::failed)
        log().error(QStringLiteral("[DesktopTun] the helper did not confirm the tunnel's stop after the failed start; "
                                   "it may still be up"));
    else log().info(QStringLiteral("[DesktopTun] the helper confirmed the tunnel's stop after the failed start"));
    co_return stop;
}

QCoro::Task<DesktopTunOperationResult> DesktopTunService::disconnect(bool contactHelper)
{
    const auto keepAlive = weak_from_this().lock();
    const auto held = _holdLooks();
    ++m_calls;
    log().info(QStringLiteral("[DesktopTun] runtime disconnect requested"));
    co_await _letLookEnd();
    const TunnelAtHelper before = m_tunnel;
    // The engine's own stop hands the helper's token to whoever listens on the helper's port:
    // it may do so only for a listener verified as the helper. In every other case (a stranger,
    // an owner that cannot be established, nobody listening) the engine stops locally, so a
    // disconnect never leaves the tunnel up and never leaks the token.
    std::optional<DesktopTunOperationResult> ownerFailure;
    bool helperVerified = false;
    if (contactHelper && co_await m_operations.isPortOpen(m_helperPort)) {
        const DesktopTunOperationResult owner = co_await _verifyPortOwner();
        if (owner.ok()) helperVerified = true;
        else ownerFailure = owner;
    }
    if (!helperVerified)
        log().info(QStringLiteral("[DesktopTun] stopping the engine without contacting the helper port"));
    std::optional<QString> error;
    if (helperVerified) error = co_await m_runtime->stop();
    else error = co_await m_runtime->stopWithoutHelper();
    const bool stopFailed = error && !error->isEmpty() && !_isAlreadyStopped(*error);
    if (stopFailed) log().error(QStringLiteral("[DesktopTun] runtime stop failed"));
    else log().info(QStringLiteral("[DesktopTun] runtime stopped"));
    // An engine that still runs is what matters most; once it stopped, the stranger on the port
    // is named, so that the caller knows the helper was left out.
    if (stopFailed) co_return DesktopTunOperationResult::failure(DesktopTunFailureCode::coreStopFailed, *error);
    if (!helperVerified) {
        // The engine stopped without the helper: a tunnel of ours that the helper held, it may
        // hold still, until the helper, verified, says it is gone. A port that reads closed is
        // not its word (a frozen helper whose queue is full takes no connection), nor is a
        // stranger on the port, nor a helper left out.
        if (before != TunnelAtHelper::none) _markLeft();
        else _setTunnel(TunnelAtHelper::none);
        if (ownerFailure) co_return *ownerFailure;
        co_return DesktopTunOperationResult::success();
    }
    // The engine's stop succeeds whatever the helper answered it, and an engine stopped before
    // sent nothing: the helper itself says whether the tunnel went, and stops one still up.
    const bool engineStopped = !error || error->isEmpty();
    if (engineStopped || before != TunnelAtHelper::none) {
        if (co_await _stopLeftTunnel(true) != LeftTunnelLook::stopped) {
            log().error(QStringLiteral("[DesktopTun] the helper did not confirm the tunnel's stop"));
            _markLeft();
            co_return fail(DesktopTunFailureCode::helperUnresponsive);
        }
    }
    _setTunnel(TunnelAtHelper::none);
    co_return DesktopTunOperationResult::success();
}

QCoro::Task<DesktopTunOperationResult> DesktopTunService::shutdown()
{
    const auto keepAlive = weak_from_this().lock();
    log().info(QStringLiteral("[DesktopTun] shutdown requested"));
    // The program ends: what this stop leaves is for the next start.
    m_shutDown = true;
    m_nextLook.reset();
    const DesktopTunOperationResult result = co_await disconnect();
    if (result.ok()) log().info(QStringLiteral("[DesktopTun] persistent helper retained after shutdown"));
    co_return result;
}

QCoro::Task<DesktopTunHelperCheck> DesktopTunService::checkHelper()
{
    const auto keepAlive = weak_from_this().lock();
    DesktopTunHelperCheck check;
    check.listening = co_await m_operations.isPortOpen(m_helperPort);
    if (check.listening) check.owner = co_await _verifyPortOwner();
    if (check.listening && check.owner.ok() && m_operations.askHelperTunnel)
        check.answering = (co_await m_operations.askHelperTunnel(m_helperPort)).has_value();
    co_return check;
}

std::unique_ptr<QObject> DesktopTunService::watchHelperEnd(std::function<void()> ended)
{
    if (!m_operations.watchHelperEnd) return nullptr;
    return m_operations.watchHelperEnd(std::move(ended));
}

QCoro::Task<HelperTunnelStop> DesktopTunService::stopLeftoverTunnel()
{
    const auto keepAlive = weak_from_this().lock();
    if (!m_operations.stopHelperTunnel || !co_await m_operations.isPortOpen(m_helperPort))
        co_return HelperTunnelStop::none;
    const DesktopTunOperationResult owner = co_await _verifyPortOwner();
    if (!owner.ok()) {
        log().info(QStringLiteral("[DesktopTun] leftover tunnel not checked: the helper port's owner is not verified"));
        co_return HelperTunnelStop::none;
    }
    const HelperTunnelStop stop = co_await m_operations.stopHelperTunnel(m_helperPort);
    switch (stop) {
    case HelperTunnelStop::none: break;
    case HelperTunnelStop::stopped:
        log().info(QStringLiteral("[DesktopTun] a tunnel left up by an earlier run was stopped"));
        break;
    case HelperTunnelStop::failed:
        log().error(QStringLiteral("[DesktopTun] a tunnel left up by an earlier run could not be stopped"));
        // Asked again until the helper answers, as for a stop of this run's.
        _markLeft();
        break;
    }
    co_return stop;
}

void DesktopTunService::_setTunnel(TunnelAtHelper tunnel)
{
    const bool wasLeft = m_tunnel == TunnelAtHelper::mayBeLeft;
    m_tunnel = tunnel;
    const bool left = tunnel == TunnelAtHelper::mayBeLeft;
    if (!left) {
        m_nextLook.reset();
        m_looksMade = 0;
    }
    if (wasLeft == left) return;
    if (left) log().error(QStringLiteral("[DesktopTun] the tunnel may be left up at the helper: asking it again"));
    else if (tunnel == TunnelAtHelper::none)
        log().info(QStringLiteral("[DesktopTun] the helper confirmed that no tunnel is left"));
    if (const auto listener = m_leftListener) listener(left);
}

void DesktopTunService::_markLeft()
{
    if (m_tunnel == TunnelAtHelper::mayBeLeft) return;
    _setTunnel(TunnelAtHelper::mayBeLeft);
    _scheduleLook(leftTunnelLookDelay(0));
}

void DesktopTunService::_scheduleLook(std::optional<Millis> delay)
{
    m_nextLook.reset();
    // A connect or disconnect in flight settles the tunnel itself, and looks on at its end.
    if (!delay || m_shutDown || m_holds > 0 || m_tunnel != TunnelAtHelper::mayBeLeft) return;
    const std::weak_ptr<DesktopTunService> weak = weak_from_this();
    m_nextLook = m_clock->schedule(*delay, [weak]() {
        if (const auto self = weak.lock()) self->_lookForLeftTunnel();
    });
}

std::shared_ptr<void> DesktopTunService::_holdLooks()
{
    ++m_holds;
    m_nextLook.reset();
    const std::weak_ptr<DesktopTunService> weak = weak_from_this();
    return std::shared_ptr<void>(nullptr, [weak](void*) {
        const auto self = weak.lock();
        if (!self || --self->m_holds > 0) return;
        self->_scheduleLook(leftTunnelLookDelay(self->m_looksMade));
    });
}

QCoro::Task<> DesktopTunService::_letLookEnd()
{
    const auto keepAlive = weak_from_this().lock();
    if (const auto running = m_lookRunning) co_await running->wait();
}

QCoro::Task<> DesktopTunService::_lookForLeftTunnel()
{
    const auto keepAlive = weak_from_this().lock();
    m_nextLook.reset();
    if (m_tunnel != TunnelAtHelper::mayBeLeft || m_holds > 0 || m_shutDown || m_lookRunning) co_return;
    const auto running = std::make_shared<Latch>();
    m_lookRunning = running;
    // Whoever waits for the look goes on only once its outcome is recorded.
    const auto ended = qScopeGuard([this, running] {
        if (m_lookRunning == running) m_lookRunning.reset();
        running->fire();
    });
    const LeftTunnelLook look = co_await _stopLeftTunnel(false);
    if (m_tunnel != TunnelAtHelper::mayBeLeft) co_return;
    const LeftTunnelDecision decision = decideLeftTunnel(look, ++m_looksMade);
    if (!decision.mayBeLeft) {
        _setTunnel(TunnelAtHelper::none);
        co_return;
    }
    if (!decision.nextLook)
        log().error(QStringLiteral("[DesktopTun] the helper has not confirmed the left tunnel's stop after %1 looks; "
                                   "the next connect, disconnect, quit or start stops it")
                        .arg(m_looksMade));
    if (m_holds == 0) _scheduleLook(decision.nextLook);
}

QCoro::Task<LeftTunnelLook> DesktopTunService::_stopLeftTunnel(bool ownerVerified)
{
    const auto keepAlive = weak_from_this().lock();
    // Only a listener verified as the helper hears the token. The owner is read from the
    // system's tables, not by a connection: a frozen helper's queue is not filled by looks.
    if (!ownerVerified && !(co_await _verifyPortOwner()).ok()) co_return LeftTunnelLook::noVerifiedHelper;
    if (!m_operations.stopHelperTunnel) co_return LeftTunnelLook::stopped;
    HelperTunnelStop stop = HelperTunnelStop::failed;
    try {
        stop = co_await m_operations.stopHelperTunnel(m_helperPort);
    } catch (...) {
        rethrowIfAbandoned();
        log().caught(QStringLiteral("[DesktopTun] the helper could not be asked to stop the tunnel"));
    }
    switch (stop) {
    case HelperTunnelStop::none: co_return LeftTunnelLook::stopped;
    case HelperTunnelStop::stopped:
        log().info(QStringLiteral("[DesktopTun] the helper stopped a tunnel that no engine ran"));
        co_return LeftTunnelLook::stopped;
    case HelperTunnelStop::failed: break;
    }
    co_return LeftTunnelLook::unconfirmed;
}

bool DesktopTunService::_isAlreadyStopped(const QString& text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("not started")) || lower.contains(QLatin1String("not found"));
}

DesktopTunUserError desktopTunUserError(const DesktopTunOperationResult& result)
{
    if (result.finding) return *result.finding;
    if (result.failureCode) return *result.failureCode;
    return DesktopTunFinding::unknown;
}

} // namespace tavrel::vpn
