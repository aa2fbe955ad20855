#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::platform {

/// The device-information plug-in: what the platform says about the machine.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    /// The operating system's version text, as the platform reports it.
    virtual QCoro::Task<QString> operatingSystemVersion() = 0;
};

/// Reads the running system's product name and kernel version.
class QtDeviceInfo final : public DeviceInfo {
public:
    QCoro::Task<QString> operatingSystemVersion() override;
};

extern const di::Provider<std::shared_ptr<DeviceInfo>> deviceInfoProvider;

} // namespace tavrel::platform
