#include "system_facts.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSysInfo>

#include "app/core/platform/kernel_network.h"

namespace tavrel::speed_test {

namespace {

std::optional<QString> nonEmpty(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Firmware fields some makers leave at their placeholder.
bool isPlaceholder(const QString& text)
{
    static const QStringList placeholders{QStringLiteral("To be filled by O.E.M."), QStringLiteral("Default string"),
                                          QStringLiteral("System Product Name"), QStringLiteral("Not Specified")};
    return placeholders.contains(text.trimmed(), Qt::CaseInsensitive);
}

} // namespace

RawSystemFacts LocalSystemFactsSource::read() const
{
    RawSystemFacts f;
    f.prettyProductName = QSysInfo::prettyProductName();
    f.productType = QSysInfo::productType();
    f.kernelType = QSysInfo::kernelType();
    f.hostName = QSysInfo::machineHostName();
    f.firmwareProduct =
        QString::fromUtf8(platform::readKernelFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    f.firmwareVendor =
        QString::fromUtf8(platform::readKernelFile(QStringLiteral("/sys/class/dmi/id/sys_vendor"))).trimmed();
    f.routeTable = platform::readKernelFile(QStringLiteral("/proc/net/route"));
    f.wirelessTable = platform::readKernelFile(QStringLiteral("/proc/net/wireless"));
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        InterfaceFacts out;
        out.name = i.name();
        out.up = i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning);
        out.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
        out.wireless = i.type() == QNetworkInterface::Wifi || i.type() == QNetworkInterface::Ieee80211
            || QFile::exists(QStringLiteral("/sys/class/net/%1/wireless").arg(i.name()));
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) out.ipv4 << e.ip().toString();
        out.mac = i.hardwareAddress();
        f.interfaces.push_back(out);
    }
    return f;
}

SystemInfo systemInfoFrom(const RawSystemFacts& facts)
{
    SystemInfo info;
    if (!isPlaceholder(facts.firmwareProduct)) info.deviceModel = nonEmpty(facts.firmwareProduct);
    if (!isPlaceholder(facts.firmwareVendor)) info.deviceBrand = nonEmpty(facts.firmwareVendor);
    info.osVersion = nonEmpty(facts.prettyProductName);
    info.platform = nonEmpty(facts.kernelType);
    info.hostName = nonEmpty(facts.hostName);

    const QString routed = defaultRouteInterface(facts.routeTable);
    const InterfaceFacts* active = nullptr;
    for (const InterfaceFacts& i : facts.interfaces)
        if (!routed.isEmpty() && i.name == routed) active = &i;
    if (!active)
        for (const InterfaceFacts& i : facts.interfaces)
            if (!active && i.up && !i.loopback && !i.ipv4.isEmpty()) active = &i;
    if (active) {
        info.interfaceName = active->name;
        info.networkType = active->wireless ? QStringLiteral("WiFi") : QStringLiteral("有线网络");
        if (!active->ipv4.isEmpty()) info.ipAddress = active->ipv4.first();
        const QString mac = active->mac.toUpper();
        if (!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00")) info.macAddress = mac;
        if (active->wireless) info.wifiSignalStrength = wirelessSignalDbm(facts.wirelessTable, active->name);
    }
    return info;
}

} // namespace tavrel::speed_test
