#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/core/identity/environment.h"

namespace tavrel::engine {

/// The build environment of the engine package; start-up always overrides it.
extern const di::Provider<Environment> environmentProvider;

/// The engine package's own view of the application; compared over all fields.
struct AppInfoEntity {
    QString name;
    QString packageName;
    QString version;
    QString buildNumber;
    Release release = Release::general;
    QString operatingSystem = QStringLiteral("windows");
    QString operatingSystemVersion;
    Environment environment = Environment::prod;
    bool operator==(const AppInfoEntity&) const = default;

    /// "CorlixNext/<version> (<operatingSystem>) like ClashMeta v2ray sing-box".
    QString userAgent() const;
    /// Three lines: name and version, release, operating system.
    QString format() const;
};

/// Reads the package-information and device-information plug-ins once.
class AppInfo final : public di::AsyncNotifier<AppInfoEntity> {
public:
    explicit AppInfo(di::Ref ref) : m_ref(ref) {}

protected:
    QCoro::Task<AppInfoEntity> build() override;

private:
    di::Ref m_ref;
};
extern const di::AsyncNotifierProvider<AppInfo> appInfoProvider;

} // namespace tavrel::engine
