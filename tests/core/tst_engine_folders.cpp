#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engine/directories/app_directories.h"
#include "engine/logging/log_repository.h"
#include "tests/support/await.h"
#include "tests/support/fake_folders.h"

using namespace tavrel;
using namespace tavrel::engine;

class TestEngineFolders : public QObject {
    Q_OBJECT
private slots:
    void missingSupportFolderIsCreatedWithParents()
    {
        QTemporaryDir dir;
        const QString support = dir.filePath("a/b/Tavrel");
        di::Container c({test::foldersAt(support)});
        const Directories dirs = test::await(c.future(appDirectoriesProvider));
        QVERIFY(QDir(support).exists());
        QCOMPARE(dirs.baseDir, support);
        QCOMPARE(dirs.workingDir, dirs.baseDir);
        QCOMPARE(c.read(profilePathResolverProvider).file("abc"), support + "/configs/abc.json");
        QVERIFY(!QDir(support + "/configs").exists()); // paths only, nothing on disk
    }

    void folderThatCannotBeCreatedFails()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("plain-file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        di::Container c({test::foldersAt(dir.filePath("plain-file/sub"))});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(c.future(appDirectoriesProvider)));
        QVERIFY(c.read(appDirectoriesProvider).hasError());
    }

    void logFilesAreEmptiedOrCreated()
    {
        QTemporaryDir dir;
        const LogPathResolver paths(dir.filePath("work"));
        QDir().mkpath(paths.workingDir());
        QFile old(paths.appFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last run\n");
        old.close();

        const auto result = test::await(LogRepositoryImpl(paths).init());
        QVERIFY(result.has_value());
        QCOMPARE(QFileInfo(paths.appFile()).size(), 0);
        QVERIFY(QFileInfo::exists(paths.coreFile()));

        const LogPathResolver blocked(old.fileName() + "/nested");
        const auto failed = test::await(LogRepositoryImpl(blocked).init());
        QVERIFY(!failed.has_value());
        QVERIFY(
            QString::fromStdString(failed.error().toString()).startsWith("LogFailure.unexpected(error: cannot create"));
    }
};

QTEST_GUILESS_MAIN(TestEngineFolders)
#include "tst_engine_folders.moc"
