#include "desktop_tun_models.h"

namespace tavrel::vpn {

QString desktopTunFailureCodeName(DesktopTunFailureCode code)
{
    switch (code) {
    case DesktopTunFailureCode::helperMissing: return QStringLiteral("helperMissing");
    case DesktopTunFailureCode::helperIncompatible: return QStringLiteral("helperIncompatible");
    case DesktopTunFailureCode::routeConflict: return QStringLiteral("routeConflict");
    case DesktopTunFailureCode::authorizationCancelled: return QStringLiteral("authorizationCancelled");
    case DesktopTunFailureCode::helperLaunchFailed: return QStringLiteral("helperLaunchFailed");
    case DesktopTunFailureCode::helperTimeout: return QStringLiteral("helperTimeout");
    case DesktopTunFailureCode::portOccupied: return QStringLiteral("portOccupied");
    case DesktopTunFailureCode::helperVerificationFailed: return QStringLiteral("helperVerificationFailed");
    case DesktopTunFailureCode::coreStartFailed: return QStringLiteral("coreStartFailed");
    case DesktopTunFailureCode::coreStopFailed: return QStringLiteral("coreStopFailed");
    case DesktopTunFailureCode::helperUnresponsive: return QStringLiteral("helperUnresponsive");
    }
    return {};
}

QString desktopTunFindingName(DesktopTunFinding finding)
{
    switch (finding) {
    case DesktopTunFinding::helperUnreadable: return QStringLiteral("helperUnreadable");
    case DesktopTunFinding::helperInvalidFormat: return QStringLiteral("helperInvalidFormat");
    case DesktopTunFinding::helperArchitectureMismatch: return QStringLiteral("helperArchitectureMismatch");
    case DesktopTunFinding::installRequired: return QStringLiteral("installRequired");
    case DesktopTunFinding::dataFolderUnwritable: return QStringLiteral("dataFolderUnwritable");
    case DesktopTunFinding::startStopUnconfirmed: return QStringLiteral("startStopUnconfirmed");
    case DesktopTunFinding::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString desktopTunHelperInspectionStatusName(DesktopTunHelperInspectionStatus status)
{
    switch (status) {
    case DesktopTunHelperInspectionStatus::ready: return QStringLiteral("ready");
    case DesktopTunHelperInspectionStatus::missing: return QStringLiteral("missing");
    case DesktopTunHelperInspectionStatus::incompatible: return QStringLiteral("incompatible");
    }
    return {};
}

QString desktopTunHelperLaunchStatusName(DesktopTunHelperLaunchStatus status)
{
    switch (status) {
    case DesktopTunHelperLaunchStatus::started: return QStringLiteral("started");
    case DesktopTunHelperLaunchStatus::alreadyRunning: return QStringLiteral("alreadyRunning");
    case DesktopTunHelperLaunchStatus::missing: return QStringLiteral("missing");
    case DesktopTunHelperLaunchStatus::cancelled: return QStringLiteral("cancelled");
    case DesktopTunHelperLaunchStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

QString desktopTunProcessCompletionName(DesktopTunProcessCompletion completion)
{
    switch (completion) {
    case DesktopTunProcessCompletion::exited: return QStringLiteral("exited");
    case DesktopTunProcessCompletion::timedOut: return QStringLiteral("timedOut");
    }
    return {};
}

} // namespace tavrel::vpn
