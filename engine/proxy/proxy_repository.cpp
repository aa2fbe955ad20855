#include "proxy_repository.h"

#include <QStringList>
#include <map>

#include "base/async/async_value.h"
#include "engine/http/dio_http_client.h"
#include "base/async/latch.h"

namespace tavrel::engine {

using json::Json;

namespace {

QString orNull(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}
QString orNull(const std::optional<std::string>& s)
{
    return s ? QString::fromStdString(*s) : QStringLiteral("null");
}

QString text(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) throw IpInfoFormatError();
    return QString::fromStdString(it->get<std::string>());
}

const Json& object(const Json& j)
{
    if (!j.is_object()) throw IpInfoFormatError();
    return j;
}

/// The text form of a JSON value: a string as itself, anything else as JSON; none for null.
std::optional<QString> anyText(const Json& j, const char* key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

QCoro::Task<std::expected<void, ProxyFailure>> runUrlTest(std::shared_ptr<SingboxService> service, QString tag)
{
    try {
        const auto result = co_await service->urlTest(tag).run();
        if (!result)
            co_return std::unexpected(ProxyFailure(ProxyUnexpectedFailure{result.error().toStdString(), std::nullopt}));
        co_return std::expected<void, ProxyFailure>{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(
            ProxyFailure(ProxyUnexpectedFailure{describeError(std::current_exception()), std::nullopt}));
    }
}

} // namespace

QString ProxyItemEntity::toString() const
{
    return "ProxyItemEntity(tag: " + tag + ", type: " + describe(type)
        + ", urlTestDelay: " + QString::number(urlTestDelay) + ", selectedTag: " + orNull(selectedTag) + ")";
}

QString ProxyGroupEntity::toString() const
{
    QStringList parts;
    for (const auto& i : items) parts << i.toString();
    return "ProxyGroupEntity(tag: " + tag + ", type: " + describe(type) + ", selected: " + selected + ", items: ["
        + parts.join(", ") + "])";
}

QString ProxyFailure::toString() const
{
    return std::visit(overloaded{
                          [](const ProxyUnexpectedFailure& f) {
                              return "ProxyFailure.unexpected(error: " + orNull(f.error)
                                  + ", stackTrace: " + orNull(f.stackTrace) + ")";
                          },
                          [](const ServiceNotRunning&) { return QStringLiteral("ProxyFailure.serviceNotRunning()"); },
                      },
                      value);
}

QString IpInfo::toString() const
{
    return "IpInfo(ip: " + ip + ", countryCode: " + countryCode + ", region: " + orNull(region) + ", city: "
        + orNull(city) + ", timezone: " + orNull(timezone) + ", asn: " + orNull(asn) + ", org: " + orNull(org) + ")";
}

Json IpInfo::toJson() const
{
    Json j{{"ip", json::utf8(ip)}, {"countryCode", json::utf8(countryCode)}};
    const std::pair<const char*, const std::optional<QString>*> optionals[] = {
        {"region", &region}, {"city", &city}, {"timezone", &timezone}, {"asn", &asn}, {"org", &org}};
    for (const auto& [key, value] : optionals)
        if (*value) j[key] = json::utf8(**value);
    return j;
}

IpInfo IpInfo::fromJson(const json::Reader& r)
{
    return IpInfo{r.get<QString>("ip"),        r.get<QString>("countryCode"),   r.optional<QString>("region"),
                  r.optional<QString>("city"), r.optional<QString>("timezone"), r.optional<QString>("asn"),
                  r.optional<QString>("org")};
}

IpInfo IpInfo::fromIpInfoIoJson(const Json& j)
{
    object(j);
    return IpInfo{text(j, "ip"),       text(j, "country"), std::nullopt,  std::nullopt,
                  text(j, "timezone"), std::nullopt,       text(j, "org")};
}

IpInfo IpInfo::fromIpApiCoJson(const Json& j)
{
    object(j);
    return IpInfo{text(j, "ip"),       text(j, "country_code"), std::nullopt,  std::nullopt,
                  text(j, "timezone"), text(j, "asn"),          text(j, "org")};
}

IpInfo IpInfo::fromIpSbJson(const Json& j)
{
    object(j);
    const auto asn = j.find("asn");
    if (asn == j.end() || !asn->is_number_integer()) throw IpInfoFormatError();
    return IpInfo{text(j, "ip"),
                  text(j, "country_code"),
                  std::nullopt,
                  std::nullopt,
                  text(j, "timezone"),
                  QString::number(asn->get<qint64>()),
                  text(j, "asn_organization")};
}

IpInfo IpInfo::fromIpwhoIsJson(const Json& j)
{
    object(j);
    const auto connection = j.find("connection");
    if (connection == j.end()) throw IpInfoFormatError();
    object(*connection);
    return IpInfo{text(j, "ip"),
                  text(j, "country_code"),
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  anyText(*connection, "asn"),
                  anyText(*connection, "org")};
}

std::vector<ProxyGroupEntity> toProxyGroups(const std::vector<SingboxOutboundGroup>& groups)
{
    std::map<QString, QString> selectedByTag;
    for (const auto& g : groups) selectedByTag[g.tag] = g.selected;
    std::vector<ProxyGroupEntity> out;
    for (const auto& g : groups) {
        ProxyGroupEntity group{g.tag, g.type, g.selected, {}};
        for (const auto& i : g.items) {
            const auto it = selectedByTag.find(i.tag);
            group.items.push_back(ProxyItemEntity{
                i.tag, i.type, i.urlTestDelay, it == selectedByTag.end() ? std::nullopt : std::optional(it->second)});
        }
        out.push_back(std::move(group));
    }
    return out;
}

QString groupForUrlTest(const QString& tag, const logging::Logger& log)
{
    if (tag == "auto" || tag == "select") return tag;
    log.warning("only proxy group can do url test");
    return QStringLiteral("select");
}

std::shared_ptr<Stream<ActiveProxiesEvent>> ProxyRepositoryImpl::watchActiveProxies()
{
    const logging::Logger* log = &loggy();
    std::shared_ptr<Stream<std::vector<SingboxOutboundGroup>>> groups;
    try {
        groups = m_service->watchActiveGroups();
    } catch (...) {
        rethrowIfAbandoned();
        // The client did not start: every listener learns it as a failure event.
        const std::string error = describeError(std::current_exception());
        log->error("error watching active proxies", error);
        return StreamController<ActiveProxiesEvent>::latest(
            ActiveProxiesEvent(std::unexpected(ProxyFailure(ProxyUnexpectedFailure{error, std::nullopt}))));
    }
    return mapStream<ActiveProxiesEvent, std::vector<SingboxOutboundGroup>>(
        groups, [log](const Stream<std::vector<SingboxOutboundGroup>>::Event& e) -> Stream<ActiveProxiesEvent>::Event {
            if (e) return ActiveProxiesEvent(toProxyGroups(*e));
            log->error("error watching active proxies", e.error().message, e.error().stackTrace);
            return ActiveProxiesEvent(
                std::unexpected(ProxyFailure(ProxyUnexpectedFailure{e.error().message, e.error().stackTrace})));
        });
}

DeferredTask<void, ProxyFailure> ProxyRepositoryImpl::urlTest(QString groupTag)
{
    const QString tag = groupForUrlTest(groupTag, loggy());
    return DeferredTask<void, ProxyFailure>([service = m_service, tag]() { return runUrlTest(service, tag); });
}

const di::Provider<std::shared_ptr<ProxyRepository>>
    proxyRepositoryProvider("proxyRepositoryProvider", [](di::Ref& ref) -> std::shared_ptr<ProxyRepository> {
        // A new client makes a new repository. The repository sends nothing through it, so
        // a client that cannot be made yet (no application information) holds nothing up:
        // the active proxy and URL tests must keep working.
        try {
            ref.watch(httpClientProvider);
        } catch (const std::exception& e) {
            logging::Logger::named("DioHttpClient")
                .debug(QStringLiteral("no client for the proxy repository: ") + e.what());
        }
        return std::make_shared<ProxyRepositoryImpl>(ref.watch(singboxServiceProvider));
    });

} // namespace tavrel::engine
