#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/di/container.h"
#include "base/json/json_reader.h"
#include "base/async/deferred_task.h"
#include "base/async/stream.h"
#include "base/logging/logger.h"
#include "engine/service/singbox_service.h"
#include "engine/status/singbox_status.h"

namespace tavrel::engine {

/// One member of an active group.
struct ProxyItemEntity {
    QString tag;
    ProxyType type = ProxyType::unknown;
    /// Milliseconds of its last URL test, as the engine reports it.
    qint64 urlTestDelay = 0;
    /// When the member is itself a group: that group's selected member.
    std::optional<QString> selectedTag;
    bool operator==(const ProxyItemEntity&) const = default;
    QString toString() const;
};

/// One active group of the running engine.
struct ProxyGroupEntity {
    QString tag;
    ProxyType type = ProxyType::unknown;
    QString selected;
    std::vector<ProxyItemEntity> items;
    bool operator==(const ProxyGroupEntity&) const = default;
    QString toString() const;
};

/// Anything that went wrong.
struct ProxyUnexpectedFailure {
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
    bool operator==(const ProxyUnexpectedFailure&) const = default;
};
/// The connection is not up, so there are no groups.
struct ServiceNotRunning {
    bool operator==(const ServiceNotRunning&) const = default;
};
/// Why the active groups or a URL test are not available.
struct ProxyFailure {
    using Variant = std::variant<ProxyUnexpectedFailure, ServiceNotRunning>;
    Variant value;
    ProxyFailure(Variant v) : value(std::move(v)) { }
    template <class V>
    requires std::is_constructible_v<Variant, V> ProxyFailure(V v) : value(std::move(v)) { }
    bool operator==(const ProxyFailure&) const = default;
    /// "ProxyFailure.unexpected(error: …, stackTrace: …)" or "ProxyFailure.serviceNotRunning()".
    QString toString() const;
};

/// What a public IP-lookup service tells about the current address. Nothing requests one.
struct IpInfo {
    QString ip;
    QString countryCode;
    std::optional<QString> region;
    std::optional<QString> city;
    std::optional<QString> timezone;
    std::optional<QString> asn;
    std::optional<QString> org;
    bool operator==(const IpInfo&) const = default;
    QString toString() const;
    json::Json toJson() const;
    static IpInfo fromJson(const json::Reader& r);

    /// Each reader throws IpInfoFormatError ("invalid json") when a key it reads is missing or of
    /// another type.
    static IpInfo fromIpInfoIoJson(const json::Json& j);
    static IpInfo fromIpApiCoJson(const json::Json& j);
    static IpInfo fromIpSbJson(const json::Json& j);
    static IpInfo fromIpwhoIsJson(const json::Json& j);
};
class IpInfoFormatError : public std::runtime_error {
public:
    IpInfoFormatError() : std::runtime_error("invalid json") { }
};

/// The active-groups stream's events: the groups, or why there are none.
using ActiveProxiesEvent = std::expected<std::vector<ProxyGroupEntity>, ProxyFailure>;

/// The engine's active groups as entities, and URL tests. Nothing raises.
class ProxyRepository {
public:
    virtual ~ProxyRepository() = default;
    /// A new stream over a new engine client; the client stops when the stream's last
    /// listener leaves. Errors arrive as `unexpected` failure events.
    virtual std::shared_ptr<Stream<ActiveProxiesEvent>> watchActiveProxies() = 0;
    /// Tests the group `groupTag` ("auto" or "select"; any other tag tests "select").
    virtual DeferredTask<void, ProxyFailure> urlTest(QString groupTag) = 0;
};

class ProxyRepositoryImpl final : public ProxyRepository, private logging::InfraLogger {
public:
    explicit ProxyRepositoryImpl(std::shared_ptr<SingboxService> service)
        : InfraLogger("ProxyRepositoryImpl"), m_service(std::move(service))
    { }
    std::shared_ptr<Stream<ActiveProxiesEvent>> watchActiveProxies() override;
    DeferredTask<void, ProxyFailure> urlTest(QString groupTag) override;

private:
    std::shared_ptr<SingboxService> m_service;
};

/// The entities of one active-groups message: each item's `selectedTag` is the `selected` of
/// the group with the item's tag (the last such group), if any.
std::vector<ProxyGroupEntity> toProxyGroups(const std::vector<SingboxOutboundGroup>& groups);
/// "auto" and "select" stay; every other tag becomes "select" (with the warning on `log`).
QString groupForUrlTest(const QString& tag, const logging::Logger& log);

extern const di::Provider<std::shared_ptr<ProxyRepository>> proxyRepositoryProvider;

} // namespace tavrel::engine
