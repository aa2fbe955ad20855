#include "vpn_connection_failure.h"

#include "base/async/async_value.h"

namespace tavrel::vpn {

QString desktopTunUserErrorName(DesktopTunUserError error)
{
    using E = DesktopTunUserError;
    switch (error) {
    case E::helperMissing: return QStringLiteral("helperMissing");
    case E::helperUnreadable: return QStringLiteral("helperUnreadable");
    case E::helperInvalidFormat: return QStringLiteral("helperInvalidFormat");
    case E::helperIncompatible: return QStringLiteral("helperIncompatible");
    case E::helperArchitectureMismatch: return QStringLiteral("helperArchitectureMismatch");
    case E::installRequired: return QStringLiteral("installRequired");
    case E::routeConflict: return QStringLiteral("routeConflict");
    case E::authorizationCancelled: return QStringLiteral("authorizationCancelled");
    case E::helperLaunchFailed: return QStringLiteral("helperLaunchFailed");
    case E::helperTimeout: return QStringLiteral("helperTimeout");
    case E::portOccupied: return QStringLiteral("portOccupied");
    case E::helperVerificationFailed: return QStringLiteral("helperVerificationFailed");
    case E::coreStartFailed: return QStringLiteral("coreStartFailed");
    case E::coreStopFailed: return QStringLiteral("coreStopFailed");
    case E::dataFolderUnwritable: return QStringLiteral("dataFolderUnwritable");
    case E::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString desktopTunUserErrorKey(DesktopTunUserError error)
{
    return QStringLiteral("desktopTun.") + desktopTunUserErrorName(error);
}

std::optional<DesktopTunUserError> VpnConnectionFailure::desktopTun() const
{
    if (const auto* error = std::get_if<DesktopTunUserError>(&m_kind)) return *error;
    return std::nullopt;
}

QString VpnConnectionFailure::message() const
{
    return std::visit(overloaded{
                          [](const QString& text) { return text; },
                          [](DesktopTunUserError error) { return desktopTunUserErrorKey(error); },
                      },
                      m_kind);
}

QString desktopConnectionErrorTextKey(const VpnConnectionFailure& failure)
{
    static const QString general = QStringLiteral("desktopConnectionError.unknown");
    const auto error = failure.desktopTun();
    if (!error) return general;
    using E = DesktopTunUserError;
    switch (*error) {
    case E::helperMissing:
    case E::helperUnreadable:
    case E::helperInvalidFormat:
    case E::helperIncompatible:
    case E::helperArchitectureMismatch:
    case E::installRequired:
    case E::routeConflict:
    case E::authorizationCancelled:
    case E::helperLaunchFailed:
    case E::helperTimeout:
    case E::portOccupied:
    case E::helperVerificationFailed:
    case E::coreStartFailed:
    case E::dataFolderUnwritable: return QStringLiteral("desktopConnectionError.") + desktopTunUserErrorName(*error);
    // No text of their own.
    case E::coreStopFailed:
    case E::unknown: return general;
    }
    return general;
}

} // namespace tavrel::vpn
