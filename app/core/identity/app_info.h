#pragma once

#include <QString>

#include "app/core/di/container.h"
#include "app/core/identity/environment.h"

namespace tavrel {

/// The application's build environment; start-up always overrides it.
extern const di::Provider<Environment> environmentProvider;

/// Who this client is, as the service sees it.
struct AppInfoEntity {
    QString appName;
    QString version;
    QString buildNumber;
    QString packageName;
    QString platform = "windows";
    QString operatingSystemVersion;
    Environment environment = Environment::prod;
    QString channel = "general";
    QString adChannel = "official";
    QString appKey;
    bool operator==(const AppInfoEntity&) const = default;
};

extern const di::FutureProvider<AppInfoEntity> appInfoProvider;

/// The device identifier; empty until the "device_id" step stores it.
class DeviceIdNotifier final : public di::Notifier<QString> {
public:
    using di::Notifier<QString>::Notifier;
    /// Finds the identifier and makes it the state.
    QCoro::Task<QString> resolve();
};
extern const di::NotifierProvider<DeviceIdNotifier> deviceIdProvider;

} // namespace tavrel
