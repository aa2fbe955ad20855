#pragma once

#include <QString>

#include "app/core/di/container.h"
#include "app/core/identity/environment.h"

namespace tavrel::engine {

/// The build environment of the engine package; start-up always overrides it.
extern const di::Provider<Environment> environmentProvider;

/// The engine package's own view of the application.
struct AppInfoEntity {
    QString name;
    QString packageName;
    QString version;
    QString buildNumber;
    QString release = "general";
    QString operatingSystem = "windows";
    QString operatingSystemVersion;
    Environment environment = Environment::prod;
    bool operator==(const AppInfoEntity&) const = default;

    QString userAgent() const;
    /// Three lines: name and version, release, operating system.
    QString format() const;
};

extern const di::FutureProvider<AppInfoEntity> appInfoProvider;

} // namespace tavrel::engine
