#pragma once

#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/device/model/device_models.h"

namespace tavrel::device {

/// What the platform tells about the machine and the window for the report.
struct DeviceFacts {
    /// The system's product name; none when the read failed.
    std::optional<QString> productName;
    QString osVersion;
    /// The main view's size in physical pixels.
    QSize viewSize;
    QString language;
    QString timezone;
};

/// Reads the facts; the default asks the running system and the application's first window.
extern const di::Provider<std::function<DeviceFacts()>> deviceFactsProvider;

/// Sends the device report at most once a day per application version.
class DeviceReportNotifier : public di::Notifier<DeviceReportState> {
public:
    explicit DeviceReportNotifier(di::Container& container) : m_container(&container) { }

    /// Sends the report when the throttle allows it or `force` is set; the outcome is the state.
    QCoro::Task<> reportIfNeeded(bool force = false);

private:
    QPointer<di::Container> m_container;
};

extern const di::NotifierProvider<DeviceReportNotifier> deviceReportNotifierProvider;

/// The account's devices, in the service's order.
class DeviceListNotifier : public di::AsyncNotifier<std::vector<DeviceInfo>> {
public:
    explicit DeviceListNotifier(di::Container& container) : m_container(&container) { }

    /// Signs the device out; on success the list loads again. True on success.
    QCoro::Task<bool> revokeDevice(qint64 id);

protected:
    QCoro::Task<std::vector<DeviceInfo>> build() override;

private:
    QPointer<di::Container> m_container;
};

extern const di::AsyncNotifierProvider<DeviceListNotifier> deviceListNotifierProvider;

} // namespace tavrel::device
