#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/core/identity/environment.h"
#include "base/time/clock.h"

namespace tavrel {

/// The application's build environment; start-up always overrides it.
extern const di::Provider<Environment> environmentProvider;

/// Who this client is, as every API request tells the service. All fields take part in equality.
struct AppInfoEntity {
    QString name;
    QString version;
    QString buildNumber;
    QString packageName = QStringLiteral("com.kestro.dovrem");
    Release release = Release::general;
    QString operatingSystem = QStringLiteral("windows");
    QString operatingSystemVersion;
    Environment environment = Environment::prod;
    QString channel = QStringLiteral("main");
    QString adChannel = QStringLiteral("official");
    /// The application key shared with the service (a build setting).
    QString appKey;
    bool operator==(const AppInfoEntity&) const = default;

    /// The version for people: `version`, followed by " dev" outside production.
    QString presentVersion() const;
};

/// Builds the record once per process from the package-information and device-information plug-ins.
class AppInfo final : public di::AsyncNotifier<AppInfoEntity> {
public:
    explicit AppInfo(di::Ref ref) : m_ref(ref) {}

protected:
    QCoro::Task<AppInfoEntity> build() override;

private:
    di::Ref m_ref;
};
/// Kept alive; start-up's "app info" step awaits it.
extern const di::AsyncNotifierProvider<AppInfo> appInfoProvider;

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
