#include "device_info.h"

#include <QFile>

#include "base/platform/package_info.h"

namespace tavrel::platform {

QCoro::Task<QString> QtDeviceInfo::operatingSystemVersion()
{
    co_return platform::operatingSystemVersion();
}

namespace {

bool placeholder(const QString& text)
{
    static const QStringList fillers{QStringLiteral("to be filled by o.e.m."),
                                     QStringLiteral("system product name"),
                                     QStringLiteral("system manufacturer"),
                                     QStringLiteral("default string"),
                                     QStringLiteral("not specified"),
                                     QStringLiteral("none"),
                                     QStringLiteral("o.e.m.")};
    return text.isEmpty() || fillers.contains(text.toLower());
}

// One short line of a firmware text file; empty when it cannot be read.
QString firmwareText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(256)).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

QString deviceModelFrom(const QString& vendor, const QString& product)
{
    const QString v = vendor.simplified();
    const QString p = product.simplified();
    if (placeholder(p)) return {};
    if (placeholder(v) || p.startsWith(v, Qt::CaseInsensitive)) return p;
    return v + QLatin1Char(' ') + p;
}

QCoro::Task<QString> QtDeviceInfo::deviceModel()
{
    co_return deviceModelFrom(firmwareText(QStringLiteral("/sys/class/dmi/id/sys_vendor")),
                              firmwareText(QStringLiteral("/sys/class/dmi/id/product_name")));
}

const di::Provider<std::shared_ptr<DeviceInfo>> deviceInfoProvider("deviceInfoProvider",
                                                                   [](di::Ref&) -> std::shared_ptr<DeviceInfo> {
                                                                       return std::make_shared<QtDeviceInfo>();
                                                                   });

} // namespace tavrel::platform
