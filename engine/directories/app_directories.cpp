#include "app_directories.h"

#include <QDir>
#include <stdexcept>

#include "base/platform/app_folders.h"
#include "base/files/stored_files.h"

namespace tavrel::engine {

QString Directories::toString() const
{
    return "(baseDir: " + baseDir + ", tempDir: " + tempDir + ", workingDir: " + workingDir + ")";
}

QCoro::Task<Directories> AppDirectories::build()
{
    auto folders = m_ref.read(platform::applicationFoldersProvider);
    const QString support = co_await folders->applicationSupportDirectory();
    const QString temp = co_await folders->temporaryDirectory();
    Directories dirs{support, temp, support};
    loggy().debug("dirs: " + dirs.toString());
    for (const QString& dir : {dirs.baseDir, dirs.workingDir}) {
        // The account, the token's key and the logs live here: nobody but the user may look in.
        if (dir.isEmpty() || !engine::makeOwnerOnlyFolder(dir))
            throw std::runtime_error("cannot create folder \"" + dir.toStdString() + "\"");
    }
    co_return dirs;
}

QCoro::Task<QString> AppDirectories::getDatabaseDirectory()
{
    co_return co_await m_ref.read(platform::applicationFoldersProvider)->applicationSupportDirectory();
}

const di::AsyncNotifierProvider<AppDirectories> appDirectoriesProvider("appDirectoriesProvider", [](di::Ref& ref) {
    return std::make_shared<AppDirectories>(ref);
});

QString ProfilePathResolver::directory() const
{
    return QDir(m_workingDir).filePath("configs");
}

QString ProfilePathResolver::file(const QString& id) const
{
    return QDir(directory()).filePath(id + ".json");
}

Directories requireDirectories(di::Ref& ref)
{
    const auto value = ref.watch(appDirectoriesProvider).valueOrNull();
    if (!value) throw di::ProviderError("appDirectoriesProvider is not loaded");
    return *value;
}

const di::Provider<ProfilePathResolver> profilePathResolverProvider("profilePathResolverProvider", [](di::Ref& ref) {
    return ProfilePathResolver(requireDirectories(ref).workingDir);
});

} // namespace tavrel::engine
