#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/feature/speed_test/data/proc_net_tables.h"
#include "app/feature/speed_test/model/system_info.h"

namespace tavrel::speed_test {

/// One network interface as the system lists it.
struct InterfaceFacts {
    QString name;
    bool up = false;
    bool loopback = false;
    bool wireless = false;
    QStringList ipv4;
    QString mac;
    bool operator==(const InterfaceFacts&) const = default;
};

/// What the system tells, raw, before it becomes a SystemInfo.
struct RawSystemFacts {
    QString prettyProductName; ///< "Debian GNU/Linux 12 (bookworm)"
    QString productType; ///< "debian"
    QString kernelType; ///< "linux"
    QString hostName;
    QString firmwareProduct; ///< the firmware's product name, empty when it tells none
    QString firmwareVendor;
    QByteArray routeTable; ///< /proc/net/route
    QByteArray wirelessTable; ///< /proc/net/wireless
    std::vector<InterfaceFacts> interfaces;
};

/// Where the facts come from; tests hand in a fake.
class SystemFactsSource {
public:
    virtual ~SystemFactsSource() = default;
    virtual RawSystemFacts read() const = 0;
};

/// This machine: QSysInfo, QNetworkInterface, /proc and the firmware's DMI names.
class LocalSystemFactsSource final : public SystemFactsSource {
public:
    RawSystemFacts read() const override;
};

/// The page's facts: the default route's interface (else the first one up with an IPv4 address)
/// gives the type, address and MAC; a Wi-Fi signal only where the kernel lists one. Facts a
/// desktop has no source for (carrier, cellular, SSID) stay absent.
SystemInfo systemInfoFrom(const RawSystemFacts& facts);

} // namespace tavrel::speed_test
