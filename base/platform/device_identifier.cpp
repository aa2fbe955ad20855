#include "device_identifier.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <stdexcept>

namespace tavrel::platform {

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QString> QtDeviceIdentifier::consistentUdid()
{
    const QString udid = QString::fromUtf8(QSysInfo::machineUniqueId()).trimmed();
    if (udid.isEmpty()) throw std::runtime_error("getUDID: the machine reports no unique identifier");
    co_return sha256Hex(udid);
}

const di::Provider<std::shared_ptr<DeviceIdentifier>>
    deviceIdentifierProvider("deviceIdentifierProvider", [](di::Ref&) -> std::shared_ptr<DeviceIdentifier> {
        return std::make_shared<QtDeviceIdentifier>();
    });

} // namespace tavrel::platform
