#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"
// The application information both packages share (`AppInfoEntity`, `appInfoProvider`) and
// the build environment (`environmentProvider`).
#include "engine/identity/app_info.h"

namespace tavrel {

/// The application key of the build settings as the application information's `appKey`:
/// start-up makes its container with it, and so does every container whose requests are signed.
di::Override appKeyFromBuildSettings();

/// The device identifier: 64 lower-case hexadecimal digits; empty until start-up sets it.
class DeviceId final : public di::Notifier<QString> {
public:
    using di::Notifier<QString>::Notifier;
    /// Only start-up's "device_id" step calls this.
    void set(QString id) { setState(std::move(id)); }
};
extern const di::NotifierProvider<DeviceId> deviceIdProvider;

/// Preference key of the stored random identifier used when the plug-in fails.
inline constexpr const char* kFallbackDeviceIdKey = "desktop_fallback_device_id";
/// How long the device-identifier plug-in may take.
inline constexpr Millis kDeviceIdLimit{5000};

/// Finds the identifier: the plug-in's value within 5 s, else the stored fallback, else a new
/// random one that is stored first. Raises when the store fails or the fallback cannot be stored.
QCoro::Task<QString> resolveDeviceId(di::Container& container, Clock& clock);

} // namespace tavrel
