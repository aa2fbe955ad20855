#pragma once

#include <QString>
#include <optional>
#include <string>
#include <variant>

#include "engine/status/singbox_status.h"

namespace tavrel::engine {

/// Anything else that went wrong.
struct UnexpectedConnectionFailure {
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
    bool operator==(const UnexpectedConnectionFailure&) const = default;
};
/// The system refused the VPN permission.
struct MissingVpnPermission {
    std::optional<QString> message;
    bool operator==(const MissingVpnPermission&) const = default;
};
/// The system refused the notification permission.
struct MissingNotificationPermission {
    std::optional<QString> message;
    bool operator==(const MissingNotificationPermission&) const = default;
};
/// TUN mode needs an elevated process.
struct MissingPrivilege {
    bool operator==(const MissingPrivilege&) const = default;
};
/// The engine refused the options.
struct InvalidConfigOption {
    std::optional<QString> message;
    bool operator==(const InvalidConfigOption&) const = default;
};
/// The engine could not use the configuration file.
struct InvalidConfig {
    std::optional<QString> message;
    bool operator==(const InvalidConfig&) const = default;
};

/// Why a connection failed. Its text form is part of the contract: the VPN connection
/// matches words in it.
struct ConnectionFailure {
    using Variant = std::variant<UnexpectedConnectionFailure, MissingVpnPermission, MissingNotificationPermission,
                                 MissingPrivilege, InvalidConfigOption, InvalidConfig>;
    Variant value;

    ConnectionFailure(Variant v) : value(std::move(v)) { }
    template <class V>
    requires std::is_constructible_v<Variant, V> ConnectionFailure(V v) : value(std::move(v)) { }
    bool operator==(const ConnectionFailure&) const = default;
    /// "ConnectionFailure.unexpected(error: …, stackTrace: …)", "ConnectionFailure.missingPrivilege()" and so on.
    QString toString() const;
};

/// Not connected, possibly because of a failure.
struct Disconnected {
    std::optional<ConnectionFailure> connectionFailure;
    bool operator==(const Disconnected&) const = default;
};
/// The engine is starting.
struct Connecting {
    bool operator==(const Connecting&) const = default;
};
/// The engine runs.
struct Connected {
    bool operator==(const Connected&) const = default;
};
/// The engine is stopping.
struct Disconnecting {
    bool operator==(const Disconnecting&) const = default;
};

/// The connection as the rest of the system sees the engine.
struct ConnectionStatus {
    using Variant = std::variant<Disconnected, Connecting, Connected, Disconnecting>;
    Variant value;

    ConnectionStatus(Variant v = Disconnected{}) : value(std::move(v)) { }
    template <class V>
    requires std::is_constructible_v<Variant, V> ConnectionStatus(V v) : value(std::move(v)) { }
    bool operator==(const ConnectionStatus&) const = default;
    bool isConnected() const { return std::holds_alternative<Connected>(value); }
    /// "ConnectionStatus.disconnected(connectionFailure: …)", "ConnectionStatus.connecting()" and so on.
    QString toString() const;
    /// "DISCONNECTED", "CONNECTION FAILURE: " + the failure, "CONNECTING", "CONNECTED", "DISCONNECTING".
    QString format() const;
};

/// The connection status an engine status stands for.
ConnectionStatus toConnectionStatus(const SingboxStatus& status);

} // namespace tavrel::engine
