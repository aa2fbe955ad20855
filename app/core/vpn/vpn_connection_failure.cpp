#include "vpn_connection_failure.h"

#include "base/async/async_value.h"

namespace tavrel::vpn {

namespace {

QString stepText(failure::Step step)
{
    using S = failure::Step;
    switch (step) {
    case S::noServerChosen: return QStringLiteral("请先选择服务器");
    case S::invalidLine: return QStringLiteral("无效的线路");
    case S::noNodesInRegion: return QStringLiteral("该地区暂无可用节点");
    case S::noNodes: return QStringLiteral("暂无可用节点");
    case S::nodeFetchFailed: return QStringLiteral("获取节点失败");
    case S::noUsableNode: return QStringLiteral("无法获取节点配置");
    }
    return {};
}

QString engineText(failure::Engine kind)
{
    using E = failure::Engine;
    switch (kind) {
    case E::routeTaken: return QStringLiteral("检测到其他 VPN/代理正在占用 TUN 路由，请先关闭后重试");
    case E::instanceNotStopped: return QStringLiteral("连接服务正在启动或未完全停止，请稍后重试");
    case E::missingPrivilege: return QStringLiteral("macOS TUN 模式需要管理员权限，请完成授权后重试");
    case E::vpnPermissionDenied: return QStringLiteral("VPN 授权被拒绝，请在系统设置中允许后重试");
    case E::networkPermission: return QStringLiteral("系统网络权限不足，请按提示授权后重试");
    case E::localState: return QStringLiteral("本地连接状态异常，请重新连接；如仍失败，请重启应用");
    case E::proxyPortInUse: return QStringLiteral("本地代理端口被占用，请稍后重试或重启应用");
    case E::other: return QStringLiteral("连接失败，请重试");
    }
    return {};
}

QString droppedText(failure::Dropped reason)
{
    using D = failure::Dropped;
    switch (reason) {
    case D::helperStopped: return QStringLiteral("连接服务已停止运行，连接已断开，请重新连接");
    case D::helperPortTaken: return QStringLiteral("连接服务已停止运行，端口 18020 已被其他程序占用，连接已断开");
    case D::helperUnverified: return QStringLiteral("无法验证本地连接服务，连接已断开，请重新连接");
    case D::helperNotAnswering:
    case D::helperNotAnsweringTunnelStopped: return QStringLiteral("连接服务没有响应，连接已断开，请重新连接");
    }
    return {};
}

QString droppedName(failure::Dropped reason)
{
    using D = failure::Dropped;
    switch (reason) {
    case D::helperStopped: return QStringLiteral("helperStopped");
    case D::helperPortTaken: return QStringLiteral("helperPortTaken");
    case D::helperUnverified: return QStringLiteral("helperUnverified");
    case D::helperNotAnswering: return QStringLiteral("helperNotAnswering");
    case D::helperNotAnsweringTunnelStopped: return QStringLiteral("helperNotAnsweringTunnelStopped");
    }
    return {};
}

} // namespace

QString desktopTunUserErrorName(const DesktopTunUserError& error)
{
    return std::visit(overloaded{
                          [](DesktopTunFailureCode code) { return desktopTunFailureCodeName(code); },
                          [](DesktopTunFinding finding) { return desktopTunFindingName(finding); },
                      },
                      error);
}

QString desktopTunUserErrorKey(const DesktopTunUserError& error)
{
    return QStringLiteral("desktopTun.") + desktopTunUserErrorName(error);
}

failure::Engine failure::engineFailureOf(const std::optional<QString>& input)
{
    const QString t = input.value_or(QString()).toLower();
    const auto has = [&t](const char* word) { return t.contains(QLatin1String(word)); };
    using E = failure::Engine;
    if ((has("add route") || has("route add")) && has("file exists")) return E::routeTaken;
    if (has("instance not stopped")) return E::instanceNotStopped;
    if (has("missingprivilege") || has("missing privilege")) return E::missingPrivilege;
    if (has("permission") || has("denied") || has("nevpn") || has("not authorized") || has("unauthorized"))
        return E::vpnPermissionDenied;
    if (has("operation not permitted") || has("tun") || has("route")) return E::networkPermission;
    if (has("active_profile") || has("sqflite") || has("sqlite") || has("schema")) return E::localState;
    if (has("address already in use") || (has("port") && has("in use"))) return E::proxyPortInUse;
    return E::other;
}

VpnConnectionFailure::VpnConnectionFailure(const DesktopTunUserError& error)
    : m_kind(std::visit([](auto e) { return Kind(e); }, error))
{ }

std::optional<DesktopTunUserError> VpnConnectionFailure::desktopTun() const
{
    if (const auto* code = std::get_if<DesktopTunFailureCode>(&m_kind)) return *code;
    if (const auto* finding = std::get_if<DesktopTunFinding>(&m_kind)) return *finding;
    return std::nullopt;
}

QString VpnConnectionFailure::message() const
{
    return std::visit(
        overloaded{
            [](failure::Step step) { return stepText(step); },
            [](const failure::Raised& raised) {
                return (raised.stage == failure::Raised::Stage::connecting ? QStringLiteral("连接异常: ")
                                                                           : QStringLiteral("获取配置失败: "))
                    + raised.detail;
            },
            [](failure::Engine kind) { return engineText(kind); },
            [](DesktopTunFailureCode code) { return desktopTunUserErrorKey(code); },
            [](DesktopTunFinding finding) { return desktopTunUserErrorKey(finding); },
            // The service's words; without them, the words of its code (only the route conflict
            // has words of its own).
            [](const failure::StopFailed& stop) {
                if (stop.message) return *stop.message;
                return engineText(stop.routeConflict ? failure::Engine::networkPermission : failure::Engine::other);
            },
            [](failure::Dropped reason) { return droppedText(reason); },
            [](const failure::LineGone&) { return QStringLiteral("所选线路已下线，请重新选择地区"); },
        },
        m_kind);
}

QString desktopConnectionErrorTextKey(const VpnConnectionFailure& failure)
{
    static const QString general = QStringLiteral("desktopConnectionError.unknown");
    // Every code and finding has a text of its own but a failed stop and a result without a code.
    const auto own = [](const DesktopTunUserError& error) {
        return QStringLiteral("desktopConnectionError.") + desktopTunUserErrorName(error);
    };
    return std::visit(
        overloaded{
            [&](DesktopTunFailureCode code) {
                return code == DesktopTunFailureCode::coreStopFailed ? general : own(code);
            },
            [&](DesktopTunFinding finding) { return finding == DesktopTunFinding::unknown ? general : own(finding); },
            [&](failure::Step) { return general; },
            [&](const failure::Raised&) { return general; },
            [&](failure::Engine) { return general; },
            [&](const failure::StopFailed& stop) {
                return stop.unconfirmed ? QStringLiteral("desktopConnectionError.stopUnconfirmed") : general;
            },
            [&](failure::Dropped reason) { return QStringLiteral("desktopConnectionError.") + droppedName(reason); },
            [&](const failure::LineGone&) { return QStringLiteral("desktopConnectionError.lineGone"); },
        },
        failure.kind());
}

QString desktopConnectionErrorTitleKey(const VpnConnectionFailure& failure)
{
    if (std::holds_alternative<failure::Dropped>(failure.kind()))
        return QStringLiteral("desktopConnectionError.droppedTitle");
    if (std::holds_alternative<failure::LineGone>(failure.kind()))
        return QStringLiteral("desktopConnectionError.lineGoneTitle");
    if (const auto* stop = std::get_if<failure::StopFailed>(&failure.kind()); stop && stop->unconfirmed)
        return QStringLiteral("desktopConnectionError.stopUnconfirmedTitle");
    return QStringLiteral("desktopConnectionError.title");
}

std::optional<VpnConnectionFailure> failureOnceTunnelStopped(const VpnConnectionFailure& failure)
{
    if (failure.kind() == VpnConnectionFailure::Kind(failure::Dropped::helperNotAnswering))
        return VpnConnectionFailure(failure::Dropped::helperNotAnsweringTunnelStopped);
    if (failure.kind() == VpnConnectionFailure::Kind(DesktopTunFinding::startStopUnconfirmed))
        return VpnConnectionFailure(DesktopTunFailureCode::coreStartFailed);
    if (const auto* stop = std::get_if<failure::StopFailed>(&failure.kind()); stop && stop->unconfirmed)
        return std::nullopt;
    return failure;
}

bool desktopConnectionErrorOffersRegionList(const VpnConnectionFailure& failure)
{
    return std::holds_alternative<failure::LineGone>(failure.kind());
}

} // namespace tavrel::vpn
