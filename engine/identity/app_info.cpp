#include "app_info.h"

#include "base/platform/device_info.h"
#include "base/platform/package_info.h"

namespace tavrel {

const di::Provider<QString> appKeyProvider("appKeyProvider", [](di::Ref&) { return QString(); });

QString AppInfoEntity::presentVersion() const
{
    return environment == Environment::prod ? version : version + " " + environmentName(environment);
}

QString AppInfoEntity::userAgent() const
{
    return "CorlixNext/" + version + " (" + operatingSystem + ") like ClashMeta v2ray sing-box";
}

QString AppInfoEntity::format() const
{
    // The log's system line names the system the program runs on: `operatingSystem` is what the
    // client tells the service it is, whatever it runs on.
    return name + " v" + version + " (" + buildNumber + ") [" + environmentName(environment) + "]\n"
        + releaseName(release) + " release\n" + platform::operatingSystemName() + " [" + operatingSystemVersion + "]";
}

QCoro::Task<AppInfoEntity> AppInfo::build()
{
    // Everything from the container is taken before the first wait.
    AppInfoEntity info;
    info.environment = m_ref.watch(environmentProvider);
    info.release = readRelease(buildReleaseSetting());
    info.appKey = m_ref.read(appKeyProvider);
    auto packages = m_ref.read(platform::packageInfoSourceProvider);
    auto device = m_ref.read(platform::deviceInfoProvider);

    const platform::PackageInfo package = co_await packages->read();
    info.name = package.appName;
    info.version = package.version;
    info.buildNumber = package.buildNumber;
    info.operatingSystemVersion = co_await device->operatingSystemVersion();
    co_return info;
}

const di::AsyncNotifierProvider<AppInfo> appInfoProvider("appInfoProvider",
                                                         [](di::Ref& ref) { return std::make_shared<AppInfo>(ref); });

} // namespace tavrel
