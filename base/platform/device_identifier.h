#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::platform {

/// The device-identifier plug-in: one identifier per machine, the same on every start.
class DeviceIdentifier {
public:
    virtual ~DeviceIdentifier() = default;
    /// The lower-case hexadecimal SHA-256 digest of the machine's unique identifier (UTF-8);
    /// raises when the machine has none.
    virtual QCoro::Task<QString> consistentUdid() = 0;
};

/// The machine identifier the system reports (machine-id on Linux, MachineGuid on Windows).
class QtDeviceIdentifier final : public DeviceIdentifier {
public:
    QCoro::Task<QString> consistentUdid() override;
};

/// Lower-case hexadecimal SHA-256 of the UTF-8 text.
QString sha256Hex(const QString& text);

extern const di::Provider<std::shared_ptr<DeviceIdentifier>> deviceIdentifierProvider;

} // namespace tavrel::platform
