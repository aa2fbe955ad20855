#include "network_info_service.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrlQuery>

#include "base/async/signal_wait.h"

#include "app/core/api/http_transport.h"
#include "app/core/platform/kernel_network.h"
#include "app/core/settings/build_settings.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/data/tool_text.h"

namespace tavrel::tools {

namespace {

/// The kind Linux gives an interface in /sys/class/net/<name>.
std::optional<NetworkInterfaceType> sysfsType(const QString& name)
{
    const auto kind = platform::sysfsLinkKind(name);
    if (!kind) return std::nullopt;
    switch (*kind) {
    case platform::LinkKind::wifi: return NetworkInterfaceType::wifi;
    case platform::LinkKind::ethernet: return NetworkInterfaceType::ethernet;
    case platform::LinkKind::vpn: return NetworkInterfaceType::vpn;
    case platform::LinkKind::mobile: return NetworkInterfaceType::mobile;
    case platform::LinkKind::bluetooth: return NetworkInterfaceType::other;
    }
    return std::nullopt;
}

/// The kind Qt knows (the only source on Windows and macOS).
std::optional<NetworkInterfaceType> qtType(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Wifi: return NetworkInterfaceType::wifi;
    case QNetworkInterface::Ethernet: return NetworkInterfaceType::ethernet;
    case QNetworkInterface::Ieee80216:
    case QNetworkInterface::Phonet: return NetworkInterfaceType::mobile;
    default: return std::nullopt;
    }
}

class QtInterfaceSource final : public NetworkInterfaceSource {
public:
    std::vector<SystemInterface> interfaces() const override
    {
        std::vector<SystemInterface> out;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            SystemInterface s;
            s.name = i.humanReadableName().isEmpty() ? i.name() : i.humanReadableName();
            s.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack) || i.type() == QNetworkInterface::Loopback;
            s.systemType = sysfsType(i.name());
            if (!s.systemType) s.systemType = qtType(i.type());
            for (const QNetworkAddressEntry& e : i.addressEntries()) s.addresses.push_back(e.ip());
            out.push_back(std::move(s));
        }
        return out;
    }
};

} // namespace

std::shared_ptr<NetworkInterfaceSource> systemInterfaceSource()
{
    return std::make_shared<QtInterfaceSource>();
}

const di::Provider<std::shared_ptr<NetworkInterfaceSource>>
    networkInterfaceSourceProvider("networkInterfaceSourceProvider", [](di::Ref&) { return systemInterfaceSource(); });

std::pair<std::vector<NetworkInterface>, std::optional<QString>>
describeInterfaces(const std::vector<SystemInterface>& system)
{
    std::vector<NetworkInterface> out;
    std::optional<QString> local;
    for (const SystemInterface& s : system) {
        if (s.loopback) continue;
        NetworkInterface i;
        i.name = s.name;
        i.type = s.systemType.value_or(interfaceTypeFromName(s.name));
        for (const QHostAddress& a : s.addresses) {
            QHostAddress plain = a;
            plain.setScopeId(QString());
            i.addresses.push_back(plain.toString());
            if (!local && a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) local = a.toString();
        }
        out.push_back(std::move(i));
    }
    return {std::move(out), std::move(local)};
}

std::vector<PublicIpProvider> publicIpProvidersOf(const QUrl& ipGeolocation, const QUrl& text, const QUrl& page,
                                                  const QUrl& json, const QUrl& info)
{
    QUrl jsonOnRequest = json;
    QUrlQuery query(jsonOnRequest);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    jsonOnRequest.setQuery(query);
    return {{ipGeolocation, PublicIpAnswer::jsonQuery},
            {text, PublicIpAnswer::text},
            {page, PublicIpAnswer::text},
            {jsonOnRequest, PublicIpAnswer::jsonIp},
            {info, PublicIpAnswer::jsonIp}};
}

NetworkInfoService::NetworkInfoService(ToolHttpClientFactory clients, std::vector<PublicIpProvider> providers,
                                       std::shared_ptr<NetworkInterfaceSource> interfaces, Clock& clock,
                                       QObject* parent)
    : QObject(parent), m_clients(std::move(clients)), m_providers(std::move(providers)),
      m_interfaces(std::move(interfaces)), m_clock(&clock)
{ }

QCoro::Task<DeviceNetworkInfo> NetworkInfoService::getNetworkInfo()
{
    // What the page's coroutine needs lives on in this frame even when the service goes.
    const std::shared_ptr<NetworkInterfaceSource> source = m_interfaces;
    Clock* clock = m_clock;
    DeviceNetworkInfo info;
    auto [interfaces, local] = describeInterfaces(source ? source->interfaces() : std::vector<SystemInterface>{});
    info.interfaces = std::move(interfaces);
    info.localIp = std::move(local);
    info.publicIp = co_await getPublicIp();
    info.timestamp = clock->now();
    co_return info;
}

QCoro::Task<std::optional<QString>> NetworkInfoService::getPublicIp()
{
    const std::vector<PublicIpProvider> providers = m_providers;
    const ToolHttpClientFactory clients = m_clients;
    Clock* clock = m_clock;
    for (const PublicIpProvider& provider : providers) {
        if (!provider.url.isValid() || provider.url.isEmpty()) continue;
        ToolHttpRequest request;
        request.url = provider.url;
        request.limits.total = kPublicIpTimeout;
        request.limits.maxBodyBytes = kPublicIpAnswerLimit;
        const auto outcome = co_await sendFollowingRedirects(clients, request, *clock);
        if (!outcome || outcome->status != 200) continue;
        const auto text = decodeByContentType(outcome->body, outcome->header("content-type"));
        if (!text) continue;
        if (auto address = extractPublicIp(provider.answer, *text)) co_return address;
    }
    co_return std::nullopt;
}

QCoro::Task<std::expected<qint64, QString>> NetworkInfoService::testConnection(QString host, int port)
{
    Clock* clock = m_clock;
    if (port < 1 || port > 65535 || host.isEmpty()) co_return std::unexpected(QStringLiteral("无法连接"));
    auto socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QPointer<QTcpSocket> guard(socket.get());
    const qint64 startMs = clock->monotonicMs();
    auto timedOut = std::make_shared<bool>(false);
    std::unique_ptr<TimerHandle> limit = clock->schedule(kConnectTimeout, [guard, timedOut] {
        *timedOut = true;
        if (guard) guard->abort();
    });
    socket->connectToHost(host, quint16(port));
    while (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState)
        co_await awaitSignal(socket.get(), &QAbstractSocket::stateChanged);
    limit.reset();
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // A refusal comes at once from the host: it is no time-out.
        if (*timedOut) co_return std::unexpected(QStringLiteral("超时"));
        if (socket->error() == QAbstractSocket::ConnectionRefusedError)
            co_return std::unexpected(QStringLiteral("拒绝连接"));
        if (socket->error() == QAbstractSocket::HostNotFoundError)
            co_return std::unexpected(QStringLiteral("无法解析"));
        co_return std::unexpected(QStringLiteral("无法连接"));
    }
    const qint64 elapsed = clock->monotonicMs() - startMs;
    // Nothing is sent: the connection is the measure.
    socket->abort();
    co_return elapsed;
}

std::unique_ptr<NetworkInfoService> makeNetworkInfoService(di::Container& container, QObject* parent)
{
    const BuildSettings settings = container.read(buildSettingsProvider);
    const auto url = [&](const char* name) { return toolEndpointUrl(settings, name); };
    return std::make_unique<NetworkInfoService>(
        container.read(toolHttpClientFactoryProvider),
        publicIpProvidersOf(url(kIpGeolocationEndpoint), url(kPublicIpTextEndpoint), url(kPublicIpPageEndpoint),
                            url(kPublicIpJsonEndpoint), url(kPublicIpInfoEndpoint)),
        container.read(networkInterfaceSourceProvider), container.read(api::desktopTransportFactoryProvider)->clock(),
        parent);
}

} // namespace tavrel::tools
