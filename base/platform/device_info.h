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
    /// The machine's maker and model as its firmware names them; empty when it does not say.
    virtual QCoro::Task<QString> deviceModel() { co_return QString(); }
};

/// Reads the running system's product name and kernel version, and the firmware's model.
class QtDeviceInfo final : public DeviceInfo {
public:
    QCoro::Task<QString> operatingSystemVersion() override;
    QCoro::Task<QString> deviceModel() override;
};

/// The model from the firmware's vendor and product texts: blank or placeholder texts
/// ("To Be Filled By O.E.M.", "System Product Name", ...) count as none; the vendor is left out
/// when the product already starts with it.
QString deviceModelFrom(const QString& vendor, const QString& product);

extern const di::Provider<std::shared_ptr<DeviceInfo>> deviceInfoProvider;

} // namespace tavrel::platform
