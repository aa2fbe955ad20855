#include "app_info.h"

#include <QSysInfo>

#include "app/core/platform/package_info.h"

namespace tavrel {

const di::Provider<Environment> environmentProvider("environmentProvider", [](di::Ref&) -> Environment {
    throw di::ProviderError("override environmentProvider");
});

const di::FutureProvider<AppInfoEntity> appInfoProvider(
    "appInfoProvider", [](di::Ref ref) -> QCoro::Task<AppInfoEntity> {
        AppInfoEntity info;
        info.environment = ref.watch(environmentProvider);
        const auto package = co_await ref.read(platform::packageInfoSourceProvider)->read();
        info.appName = package.appName;
        info.version = package.version;
        info.buildNumber = package.buildNumber;
        info.packageName = package.packageName;
        info.operatingSystemVersion = platform::operatingSystemVersion();
        co_return info;
    });

QCoro::Task<QString> DeviceIdNotifier::resolve()
{
    const QString id = QString::fromLatin1(QSysInfo::machineUniqueId());
    setState(id);
    co_return id;
}

const di::NotifierProvider<DeviceIdNotifier> deviceIdProvider(
    "deviceIdProvider", [](di::Ref&) { return std::make_shared<DeviceIdNotifier>(); });

} // namespace tavrel
