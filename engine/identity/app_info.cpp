#include "app_info.h"

#include "app/core/platform/package_info.h"

namespace tavrel::engine {

const di::Provider<Environment> environmentProvider("environmentProvider", [](di::Ref&) -> Environment {
    throw di::ProviderError("override environmentProvider");
});

QString AppInfoEntity::userAgent() const
{
    return "CorlixNext/" + version + " (" + operatingSystem + ") like ClashMeta v2ray sing-box";
}

QString AppInfoEntity::format() const
{
    return name + " v" + version + " (" + buildNumber + ") [" + environmentName(environment) + "]\n" + release
        + " release\n" + operatingSystem + " [" + operatingSystemVersion + "]";
}

const di::FutureProvider<AppInfoEntity> appInfoProvider(
    "appInfoProvider", [](di::Ref ref) -> QCoro::Task<AppInfoEntity> {
        const Environment env = ref.watch(environmentProvider);
        const auto info = co_await ref.read(platform::packageInfoSourceProvider)->read();
        co_return AppInfoEntity{info.appName, info.packageName, info.version, info.buildNumber, "general",
                                "windows", platform::operatingSystemVersion(), env};
    });

} // namespace tavrel::engine
