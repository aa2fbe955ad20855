#include "device_info.h"

#include "base/platform/package_info.h"

namespace tavrel::platform {

QCoro::Task<QString> QtDeviceInfo::operatingSystemVersion()
{
    co_return platform::operatingSystemVersion();
}

const di::Provider<std::shared_ptr<DeviceInfo>> deviceInfoProvider("deviceInfoProvider",
                                                                   [](di::Ref&) -> std::shared_ptr<DeviceInfo> {
                                                                       return std::make_shared<QtDeviceInfo>();
                                                                   });

} // namespace tavrel::platform
