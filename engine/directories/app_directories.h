#pragma once

#include <QString>

#include "base/di/container.h"
#include "base/logging/logger.h"

namespace tavrel::engine {

/// The three folders the engine works in. On the desktop base and working folder are the same.
struct Directories {
    QString baseDir;
    QString tempDir;
    QString workingDir;
    bool operator==(const Directories&) const = default;
    QString toString() const;
};

/// Finds the folders through the application-folder plug-in and creates the ones the engine writes to.
class AppDirectories final : public di::AsyncNotifier<Directories>, private logging::InfraLogger {
public:
    explicit AppDirectories(di::Ref ref) : InfraLogger("AppDirectories"), m_ref(ref) { }
    /// The folder that holds the database: the application support folder.
    QCoro::Task<QString> getDatabaseDirectory();

protected:
    QCoro::Task<Directories> build() override;

private:
    di::Ref m_ref;
};

extern const di::AsyncNotifierProvider<AppDirectories> appDirectoriesProvider;

/// Where profile configuration files live: `configs/<id>.json` in the working folder.
class ProfilePathResolver {
public:
    explicit ProfilePathResolver(QString workingDir) : m_workingDir(std::move(workingDir)) { }
    QString directory() const;
    QString file(const QString& id) const;

private:
    QString m_workingDir;
};

/// Requires the loaded folders; fails when they are not loaded yet.
extern const di::Provider<ProfilePathResolver> profilePathResolverProvider;

/// The loaded folders, or ProviderError when they are still loading or failed.
Directories requireDirectories(di::Ref& ref);

} // namespace tavrel::engine
