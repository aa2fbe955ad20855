#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace tavrel::vpn {

/// The desktop TUN failures as the user hears of them: the service's failure codes, the macOS
/// helper inspection's own findings, `dataFolderUnwritable` (a connect refused before anything
/// ran, as the data folder cannot be written), and `unknown` for a result without a code.
enum class DesktopTunUserError {
    helperMissing,
    helperUnreadable,
    helperInvalidFormat,
    helperIncompatible,
    helperArchitectureMismatch,
    installRequired,
    routeConflict,
    authorizationCancelled,
    helperLaunchFailed,
    helperTimeout,
    portOccupied,
    helperVerificationFailed,
    coreStartFailed,
    coreStopFailed,
    dataFolderUnwritable,
    unknown,
};
QString desktopTunUserErrorName(DesktopTunUserError error);
/// The message key of a desktop TUN failure: "desktopTun." followed by its name.
QString desktopTunUserErrorKey(DesktopTunUserError error);

/// Why the connection failed, as a value: a desktop TUN failure, whose text the screen that shows
/// it chooses, or the user's text of a connect step, of the engine or of a stop.
class VpnConnectionFailure {
public:
    using Kind = std::variant<QString, DesktopTunUserError>;

    VpnConnectionFailure(QString text) : m_kind(std::move(text)) { }
    VpnConnectionFailure(const char* text) : m_kind(QString::fromUtf8(text)) { }
    VpnConnectionFailure(DesktopTunUserError error) : m_kind(error) { }

    const Kind& kind() const { return m_kind; }
    /// The desktop TUN failure, when it is one.
    std::optional<DesktopTunUserError> desktopTun() const;
    /// The state's text form of the failure: the text, or the desktop TUN failure's key.
    QString message() const;

    bool operator==(const VpnConnectionFailure&) const = default;

private:
    Kind m_kind;
};

/// The translation key of the connection-error text for a failure: the desktop TUN failure's
/// own text where it has one, else the general "desktopConnectionError.unknown".
QString desktopConnectionErrorTextKey(const VpnConnectionFailure& failure);

} // namespace tavrel::vpn
