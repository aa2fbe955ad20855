#include "connection_status.h"

#include "base/async/async_value.h"

namespace tavrel::engine {

namespace {
QString orNull(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}
QString orNull(const std::optional<std::string>& s)
{
    return s ? QString::fromStdString(*s) : QStringLiteral("null");
}
} // namespace

QString ConnectionFailure::toString() const
{
    return std::visit(
        overloaded{
            [](const UnexpectedConnectionFailure& f) {
                return "ConnectionFailure.unexpected(error: " + orNull(f.error)
                    + ", stackTrace: " + orNull(f.stackTrace) + ")";
            },
            [](const MissingVpnPermission& f) {
                return "ConnectionFailure.missingVpnPermission(message: " + orNull(f.message) + ")";
            },
            [](const MissingNotificationPermission& f) {
                return "ConnectionFailure.missingNotificationPermission(message: " + orNull(f.message) + ")";
            },
            [](const MissingPrivilege&) { return QStringLiteral("ConnectionFailure.missingPrivilege()"); },
            [](const InvalidConfigOption& f) {
                return "ConnectionFailure.invalidConfigOption(message: " + orNull(f.message) + ")";
            },
            [](const InvalidConfig& f) {
                return "ConnectionFailure.invalidConfig(message: " + orNull(f.message) + ")";
            },
        },
        value);
}

QString ConnectionStatus::toString() const
{
    return std::visit(overloaded{
                          [](const Disconnected& d) {
                              return "ConnectionStatus.disconnected(connectionFailure: "
                                  + (d.connectionFailure ? d.connectionFailure->toString() : "null") + ")";
                          },
                          [](const Connecting&) { return QStringLiteral("ConnectionStatus.connecting()"); },
                          [](const Connected&) { return QStringLiteral("ConnectionStatus.connected()"); },
                          [](const Disconnecting&) { return QStringLiteral("ConnectionStatus.disconnecting()"); },
                      },
                      value);
}

QString ConnectionStatus::format() const
{
    return std::visit(overloaded{
                          [](const Disconnected& d) {
                              return d.connectionFailure ? "CONNECTION FAILURE: " + d.connectionFailure->toString()
                                                         : QStringLiteral("DISCONNECTED");
                          },
                          [](const Connecting&) { return QStringLiteral("CONNECTING"); },
                          [](const Connected&) { return QStringLiteral("CONNECTED"); },
                          [](const Disconnecting&) { return QStringLiteral("DISCONNECTING"); },
                      },
                      value);
}

ConnectionStatus toConnectionStatus(const SingboxStatus& status)
{
    return std::visit(
        overloaded{
            [](const SingboxStopped& s) -> ConnectionStatus {
                if (!s.alert) return Disconnected{};
                switch (*s.alert) {
                case SingboxAlert::emptyConfiguration: return Disconnected{InvalidConfig{s.message}};
                case SingboxAlert::requestNotificationPermission:
                    return Disconnected{MissingNotificationPermission{s.message}};
                case SingboxAlert::requestVPNPermission: return Disconnected{MissingVpnPermission{s.message}};
                case SingboxAlert::startCommandServer:
                case SingboxAlert::createService:
                case SingboxAlert::startService:
                    return Disconnected{UnexpectedConnectionFailure{
                        s.message ? std::optional(s.message->toStdString()) : std::nullopt, std::nullopt}};
                }
                return Disconnected{};
            },
            [](const SingboxStarting&) -> ConnectionStatus { return Connecting{}; },
            [](const SingboxStarted&) -> ConnectionStatus { return Connected{}; },
            [](const SingboxStopping&) -> ConnectionStatus { return Disconnecting{}; },
        },
        status);
}

} // namespace tavrel::engine
