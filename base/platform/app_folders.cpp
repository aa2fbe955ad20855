#include "app_folders.h"

#include <QStandardPaths>

namespace tavrel::platform {

QCoro::Task<QString> QtApplicationFolders::applicationSupportDirectory()
{
    co_return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<QString> QtApplicationFolders::temporaryDirectory()
{
    co_return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

const di::Provider<std::shared_ptr<ApplicationFolders>>
    applicationFoldersProvider("applicationFoldersProvider", [](di::Ref&) -> std::shared_ptr<ApplicationFolders> {
        return std::make_shared<QtApplicationFolders>();
    });

} // namespace tavrel::platform
