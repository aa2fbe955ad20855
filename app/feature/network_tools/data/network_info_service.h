#pragma once

#include <QHostAddress>
#include <QObject>
#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_http_client.h"
#include "app/feature/network_tools/model/network_info_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// How long one public-address provider may take, body included.
inline constexpr Millis kPublicIpTimeout{3000};
/// The most bytes of a provider's answer read (a page that states the address is the largest).
inline constexpr qint64 kPublicIpAnswerLimit = 64 * 1024;
/// How long a connectivity check waits for its connection.
inline constexpr Millis kConnectTimeout{5000};

/// One interface as the system reports it.
struct SystemInterface {
    QString name;
    /// The kind the system knows it to be; none when it does not say (the name decides then).
    std::optional<NetworkInterfaceType> systemType;
    bool loopback = false;
    std::vector<QHostAddress> addresses;
};

/// The machine's network interfaces: Qt's list, with the kind from /sys/class/net on Linux.
class NetworkInterfaceSource {
public:
    virtual ~NetworkInterfaceSource() = default;
    virtual std::vector<SystemInterface> interfaces() const = 0;
};

/// The system's own source.
std::shared_ptr<NetworkInterfaceSource> systemInterfaceSource();
extern const di::Provider<std::shared_ptr<NetworkInterfaceSource>> networkInterfaceSourceProvider;

/// The interfaces as the tool shows them (loopback ones left out, the kind from the system
/// first and from the name only when the system does not say) and the local address: the
/// first IPv4 address over them all that is not loopback.
std::pair<std::vector<NetworkInterface>, std::optional<QString>>
describeInterfaces(const std::vector<SystemInterface>& system);

/// One public-address provider: where it is and how it answers.
struct PublicIpProvider {
    QUrl url;
    PublicIpAnswer answer = PublicIpAnswer::text;
};

/// The five providers of the settings, in the order they are asked.
std::vector<PublicIpProvider> publicIpProvidersOf(const QUrl& ipGeolocation, const QUrl& text, const QUrl& page,
                                                  const QUrl& json, const QUrl& info);

/// Gathers what the network-information page shows. Stateless; never fails towards its caller.
class NetworkInfoService final : public QObject {
    Q_OBJECT
public:
    NetworkInfoService(ToolHttpClientFactory clients, std::vector<PublicIpProvider> providers,
                       std::shared_ptr<NetworkInterfaceSource> interfaces, Clock& clock, QObject* parent = nullptr);

    /// The interfaces, the local and the public address, at the time it ends.
    QCoro::Task<DeviceNetworkInfo> getNetworkInfo();
    /// The first usable answer of the providers, asked one after another; none when none gave one.
    QCoro::Task<std::optional<QString>> getPublicIp();
    /// The time a TCP connection to host and port takes in whole milliseconds; else why none
    /// was made: "拒绝连接" (the host said no), "超时" (nothing within `kConnectTimeout`),
    /// "无法解析" or "无法连接".
    QCoro::Task<std::expected<qint64, QString>> testConnection(QString host, int port);

private:
    ToolHttpClientFactory m_clients;
    std::vector<PublicIpProvider> m_providers;
    std::shared_ptr<NetworkInterfaceSource> m_interfaces;
    Clock* m_clock;
};

/// A service for one page, built from the container's settings, clients and interface source.
std::unique_ptr<NetworkInfoService> makeNetworkInfoService(di::Container& container, QObject* parent = nullptr);

} // namespace tavrel::tools
