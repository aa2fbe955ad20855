#include "package_info.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QVariant>

namespace tavrel::platform {

QCoro::Task<PackageInfo> QtPackageInfoSource::read()
{
    const auto* app = QCoreApplication::instance();
    co_return PackageInfo{
        QCoreApplication::applicationName(),
        QCoreApplication::organizationName(),
        QCoreApplication::applicationVersion(),
        app ? app->property("buildNumber").toString() : QString(),
    };
}

QString operatingSystemVersion()
{
    return QSysInfo::prettyProductName() + " " + QSysInfo::kernelVersion();
}

QString operatingSystemName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QSysInfo::kernelType();
#endif
}

const di::Provider<std::shared_ptr<PackageInfoSource>>
    packageInfoSourceProvider("packageInfoSourceProvider", [](di::Ref&) -> std::shared_ptr<PackageInfoSource> {
        return std::make_shared<QtPackageInfoSource>();
    });

} // namespace tavrel::platform
