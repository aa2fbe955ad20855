#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::platform {

/// What the package-information plug-in reports about the installed program.
struct PackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
    bool operator==(const PackageInfo&) const = default;
};

class PackageInfoSource {
public:
    virtual ~PackageInfoSource() = default;
    virtual QCoro::Task<PackageInfo> read() = 0;
};

/// Reads what the host program declared about itself (name, identifier, version, build).
class QtPackageInfoSource final : public PackageInfoSource {
public:
    QCoro::Task<PackageInfo> read() override;
};

/// The operating system's version text, as the platform reports it.
QString operatingSystemVersion();
/// The short name of the operating system the program runs on: "windows", "linux", "macos",
/// else the kernel's name.
QString operatingSystemName();

extern const di::Provider<std::shared_ptr<PackageInfoSource>> packageInfoSourceProvider;

} // namespace tavrel::platform
