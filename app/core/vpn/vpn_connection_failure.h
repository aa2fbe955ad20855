#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "app/core/vpn/desktop_tun_models.h"

namespace tavrel::vpn {

/// A desktop TUN failure as the user hears of it: the service's failure code as it arrived, or
/// a finding the codes do not tell.
using DesktopTunUserError = std::variant<DesktopTunFailureCode, DesktopTunFinding>;
/// Its name: the code's or the finding's.
QString desktopTunUserErrorName(const DesktopTunUserError& error);
/// The message key of a desktop TUN failure: "desktopTun." followed by its name.
QString desktopTunUserErrorKey(const DesktopTunUserError& error);

namespace failure {

/// A connect step that refused or failed before the engine was asked.
enum class Step {
    /// Manual mode without a chosen region.
    noServerChosen,
    /// Manual mode without a line id.
    invalidLine,
    /// The chosen line has no nodes.
    noNodesInRegion,
    /// The service has no automatic nodes.
    noNodes,
    /// The nodes could not be fetched.
    nodeFetchFailed,
    /// No node of the list can be used.
    noUsableNode,
};

/// A failure raised on the way, told in its own words.
struct Raised {
    enum class Stage {
        /// While the nodes were fetched.
        connecting,
        /// While the configuration was made.
        configuring,
    };
    Stage stage = Stage::connecting;
    QString detail;
    bool operator==(const Raised&) const = default;
};

/// What the engine's words (a failed set-up, options or status) say went wrong, read once where
/// they arrive.
enum class Engine {
    /// Another VPN or proxy holds the TUN routes.
    routeTaken,
    /// The engine's previous instance has not stopped yet.
    instanceNotStopped,
    /// The process lacks the privilege TUN mode needs.
    missingPrivilege,
    /// The system refused the VPN permission.
    vpnPermissionDenied,
    /// The system's network rights do not suffice.
    networkPermission,
    /// The engine's local state (its database) is damaged.
    localState,
    /// The local proxy port is taken.
    proxyPortInUse,
    /// Anything else.
    other,
};
/// The kind of an engine failure by its words (nothing counts as empty).
Engine engineFailureOf(const std::optional<QString>& text);

/// The engine did not stop when asked.
struct StopFailed {
    /// What the TUN service gave as the reason, when it gave words.
    std::optional<QString> message;
    /// Whether the code behind it is the route conflict (the only code with words of its own).
    bool routeConflict = false;
    /// Whether the engine stopped but the helper did not confirm the tunnel's stop.
    bool unconfirmed = false;
    bool operator==(const StopFailed&) const = default;
};

/// A working connection dropped without the user asking.
enum class Dropped {
    /// The helper stopped listening on its port.
    helperStopped,
    /// The helper went and another program holds its port.
    helperPortTaken,
    /// Whoever holds the helper's port could not be verified as the helper.
    helperUnverified,
    /// The helper, still there, did not answer within its limit (its process stopped or hung).
    helperNotAnswering,
    /// As helperNotAnswering, and the helper, once it answered again, confirmed that the
    /// tunnel it held is stopped.
    helperNotAnsweringTunnelStopped,
};

/// The chosen line is no longer among the service's lines.
struct LineGone {
    QString lineId;
    bool operator==(const LineGone&) const = default;
};

} // namespace failure

/// Why the connection failed, as a value made where the failure arose; its sentence is made
/// only where it is shown (`message()` for the state's text form, the connection-error
/// notice's keys for the dialog).
class VpnConnectionFailure {
public:
    using Kind = std::variant<failure::Step, failure::Raised, failure::Engine, DesktopTunFailureCode, DesktopTunFinding,
                              failure::StopFailed, failure::Dropped, failure::LineGone>;

    template <class K>
    requires std::is_constructible_v<Kind, K> VpnConnectionFailure(K kind) : m_kind(std::move(kind)) { }
    VpnConnectionFailure(const DesktopTunUserError& error);

    const Kind& kind() const { return m_kind; }
    /// The desktop TUN failure, when it is one.
    std::optional<DesktopTunUserError> desktopTun() const;
    /// The state's text form of the failure: the user's sentence, or the desktop TUN failure's
    /// key (which the notice translates).
    QString message() const;

    bool operator==(const VpnConnectionFailure&) const = default;

private:
    Kind m_kind;
};

/// The translation key of the connection-error text for a failure: the failure's own text where
/// it has one, else the general "desktopConnectionError.unknown".
QString desktopConnectionErrorTextKey(const VpnConnectionFailure& failure);
/// The translation key of the notice's title: a dropped connection says so, every other failure
/// is a failed connection.
QString desktopConnectionErrorTitleKey(const VpnConnectionFailure& failure);
/// The failure as it reads once a verified helper confirmed that the tunnel it warns may still
/// be up is stopped: the same failure where it warns of no tunnel; nothing where the warning
/// was all there was to say (a disconnect the helper had not confirmed).
std::optional<VpnConnectionFailure> failureOnceTunnelStopped(const VpnConnectionFailure& failure);
/// Whether the notice offers the region list (the chosen line is gone).
bool desktopConnectionErrorOffersRegionList(const VpnConnectionFailure& failure);

} // namespace tavrel::vpn
