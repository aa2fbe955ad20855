#pragma once

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::platform {

/// The application-folder plug-in: where the application keeps its files.
class ApplicationFolders {
public:
    virtual ~ApplicationFolders() = default;
    /// The per-user application support folder (may not exist yet).
    virtual QCoro::Task<QString> applicationSupportDirectory() = 0;
    /// The system's temporary folder.
    virtual QCoro::Task<QString> temporaryDirectory() = 0;
};

/// Folders from the desktop's standard locations (XDG on Linux, %APPDATA% on Windows).
class QtApplicationFolders final : public ApplicationFolders {
public:
    QCoro::Task<QString> applicationSupportDirectory() override;
    QCoro::Task<QString> temporaryDirectory() override;
};

/// The plug-in instance; tests override it with a fake.
extern const di::Provider<std::shared_ptr<ApplicationFolders>> applicationFoldersProvider;

} // namespace tavrel::platform
