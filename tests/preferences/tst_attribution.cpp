#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/attribution/attribution_service.h"
#include "tests/support/fake_folders.h"

using namespace tavrel;

namespace {

AttributionDebugLog::FolderSource folderAt(const QString& path)
{
    return [path]() -> QCoro::Task<QString> { co_return QString(path); };
}

QStringList logFiles(const QString& folder)
{
    return QDir(folder).entryList({"attribution-*.log"}, QDir::Files, QDir::Name);
}

} // namespace

class TestAttribution : public QObject {
    Q_OBJECT
private slots:
    void switchedOffItCreatesNothing()
    {
        QTemporaryDir dir;
        di::Container c({test::foldersAt(dir.path())});
        auto service = c.read(attributionServiceProvider);
        service->didChangeAppLifecycleState(AppLifecycleState::resumed);
        QVERIFY(!c.exists(attributionDebugLogProvider));
        QCOMPARE(service->installationId(), std::nullopt);
        QVERIFY(service->pendingLinks().empty());
        QTest::qWait(10);
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(attributionBaseUrl().isValid());
        QCOMPARE(attributionBaseUrl().scheme(), QStringLiteral("https"));
    }

    void switchedOnTheServiceLinesReachTheLogAndItsFile()
    {
        QTemporaryDir dir;
        di::Container c({test::foldersAt(dir.path()), attributionDebugEnabledProvider.overrideWithValue(true)});
        auto service = c.read(attributionServiceProvider);
        auto log = c.read(attributionDebugLogProvider);
        service->didChangeAppLifecycleState(AppLifecycleState::paused);
        service->didChangeAppLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(log->entries().size(), 1u);
        QCOMPARE(log->entries().front().level, QStringLiteral("info"));
        QCOMPARE(log->entries().front().message, QStringLiteral("app resumed; checking attribution initialization"));
        const QString folder = dir.filePath("attribution-debug");
        QTRY_VERIFY(!log->currentFile().isEmpty());
        QCOMPARE(QFileInfo(log->currentFile()).absolutePath(), folder);
        const auto content = [&] {
            QFile file(log->currentFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY2(content().contains("] [info] [service] app resumed; checking attribution initialization\n"),
                     content().constData());
    }

    void theQueueKeepsTheNewest2000()
    {
        QTemporaryDir dir;
        AttributionDebugLog log(true, folderAt(dir.path()));
        QSignalSpy changed(&log, &AttributionDebugLog::changed);
        for (int i = 1; i <= 2001; ++i) log.record("line " + QString::number(i));
        QCOMPARE(log.entries().size(), 2000u);
        QCOMPARE(log.entries().front().message, QStringLiteral("line 2"));
        QCOMPARE(log.recordedCount(), 2001);
        QTRY_COMPARE(changed.count(), 1);
        log.record("with error", std::string("boom"), "error", std::string("#0 main"));
        QCOMPARE(log.entries().back().message, QStringLiteral("with error\nboom\n#0 main"));
    }

    void startKeepsTheThreeNewestFiles()
    {
        QTemporaryDir dir;
        for (const char* name :
             {"attribution-2020-01-01T00-00-00.000Z.log", "attribution-2021-01-01T00-00-00.000Z.log",
              "attribution-2022-01-01T00-00-00.000Z.log", "attribution-2023-01-01T00-00-00.000Z.log", "other.log"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        FakeClock clock(WallTime(std::chrono::hours(24 * 365 * 56)));
        AttributionDebugLog log(true, folderAt(dir.path()), clock);
        log.start();
        QTRY_VERIFY(!log.currentFile().isEmpty());
        QCOMPARE(logFiles(dir.path()).size(), 3);
        QVERIFY(logFiles(dir.path()).contains(QFileInfo(log.currentFile()).fileName()));
        QVERIFY(!logFiles(dir.path()).contains("attribution-2021-01-01T00-00-00.000Z.log"));
        QVERIFY(QFile::exists(dir.filePath("other.log")));
        QVERIFY(!QFileInfo(log.currentFile()).fileName().contains(':'));
    }

    void aFailingFileKeepsTheLogInMemory()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        AttributionDebugLog log(true, folderAt(dir.filePath("file/logs")));
        log.record("first");
        log.record("second");
        QTRY_VERIFY(log.lastFileError().has_value());
        QVERIFY(log.lastFileError()->startsWith(QStringLiteral("日志文件写入失败，当前仅保留界面中的日志：")));
        QCOMPARE(log.entries().size(), 2u);
    }

    void nothingChangesAfterDispose()
    {
        QTemporaryDir dir;
        AttributionDebugLog log(true, folderAt(dir.path()));
        log.record("kept");
        log.dispose();
        log.record("dropped");
        QCOMPARE(log.entries().size(), 1u);
        QCOMPARE(log.recordedCount(), 1);

        AttributionDebugLog off(false, folderAt(dir.filePath("off")));
        off.record("x");
        off.start();
        QVERIFY(off.entries().empty());
        QTest::qWait(10);
        QVERIFY(!QFile::exists(dir.filePath("off")));
    }
};

QTEST_MAIN(TestAttribution)
#include "tst_attribution.moc"
