// The profile database: creation, migrations from older files, the active-profile watch, the
// date-time rule, and profiles with the active-profile notifier on top.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "engine/database/app_database.h"
#include "engine/profile/profile_repository.h"
#include "tests/support/await.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::engine;

namespace {

const char* kV1Profiles =
    R"(CREATE TABLE "profile_entries" ("id" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), )"
    R"("name" TEXT NOT NULL, "url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
    R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, )"
    R"("web_page_url" TEXT NULL, "support_url" TEXT NULL, PRIMARY KEY ("id")))";
const char* kV2Profiles =
    R"(CREATE TABLE "profile_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), )"
    R"("name" TEXT NOT NULL, "url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
    R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, )"
    R"("web_page_url" TEXT NULL, "support_url" TEXT NULL, PRIMARY KEY ("id")))";

/// Runs statements on `folder`/db.sqlite through a connection of its own, then closes it.
void runSql(const QString& folder, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
        db.setDatabaseName(QDir(folder).filePath("db.sqlite"));
        QVERIFY(db.open());
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("fixture");
}

/// Rows of a query as "a|b|c" lines, or the error.
QStringList rows(const QString& folder, const QString& sql)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
        db.setDatabaseName(QDir(folder).filePath("db.sqlite"));
        db.open();
        QSqlQuery q(db);
        if (!q.exec(sql)) out << "error: " + q.lastError().text();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? "NULL" : q.value(i).toString());
            out << cells.join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("probe");
    return out;
}

std::shared_ptr<AppDatabase> databaseIn(const QString& folder)
{
    return std::make_shared<AppDatabase>([folder]() -> QCoro::Task<QString> { co_return folder; });
}

/// Every event the watch delivers, as text.
struct Recorder {
    QStringList events;
    StreamSubscription subscription;
    void follow(const std::shared_ptr<Stream<std::optional<ProfileEntry>>>& stream)
    {
        subscription = stream->listen([this](const Stream<std::optional<ProfileEntry>>::Event& e) {
            if (!e) events << "error: " + QString::fromStdString(e.error().message);
            else if (!*e) events << "none";
            else events << (*e)->id + "/" + (*e)->name;
        });
    }
};

ProfileEntry row(QString id, bool active, ProfileType type = ProfileType::remote)
{
    ProfileEntry e;
    e.id = id;
    e.type = type;
    e.active = active;
    e.name = "profile " + id;
    e.url = "https://sub.example.test/" + id;
    e.lastUpdate = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return e;
}

} // namespace

class TestEngineDatabase : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesBothTablesEmpty()
    {
        QTemporaryDir dir;
        auto db = databaseIn(dir.path());
        Recorder r;
        r.follow(ProfileDao(db).watchActiveProfile());
        QVERIFY(QTest::qWaitFor([&] { return !r.events.isEmpty(); }, 2000));
        QCOMPARE(r.events, QStringList{"none"});
        QCOMPARE(rows(dir.path(), "PRAGMA user_version"), QStringList{"3"});
        QCOMPARE(rows(dir.path(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                 (QStringList{"geo_asset_entries", "profile_entries"}));
        QCOMPARE(rows(dir.path(), "SELECT count(*) FROM geo_asset_entries"), QStringList{"0"});
    }

    void versionOneRowsBecomeRemoteProfiles()
    {
        QTemporaryDir dir;
        runSql(
            dir.path(),
            {kV1Profiles,
             R"(INSERT INTO profile_entries VALUES ('a', 1, 'First', 'https://x.test/a', '2024-01-02T03:04:05.000Z', 3600, 1, 2, 3, '2025-01-01T00:00:00.000Z', 'https://x.test/web', NULL))",
             R"(INSERT INTO profile_entries VALUES ('b', 0, 'Second', NULL, '2024-02-03T00:00:00.000Z', NULL, NULL, NULL, NULL, NULL, NULL, 'https://x.test/help'))",
             "PRAGMA user_version = 1"});
        auto db = databaseIn(dir.path());
        Recorder r;
        r.follow(ProfileDao(db).watchActiveProfile());
        QVERIFY(QTest::qWaitFor([&] { return !r.events.isEmpty(); }, 2000));
        QCOMPARE(r.events, QStringList{"a/First"});
        QCOMPARE(
            rows(dir.path(), "SELECT * FROM profile_entries ORDER BY id"),
            (QStringList{
                "a|remote|1|First|https://x.test/a|2024-01-02T03:04:05.000Z|3600|1|2|3|2025-01-01T00:00:00.000Z|https:/"
                "/x.test/web|NULL",
                "b|remote|0|Second|NULL|2024-02-03T00:00:00.000Z|NULL|NULL|NULL|NULL|NULL|NULL|https://x.test/help"}));
        QCOMPARE(rows(dir.path(), "PRAGMA user_version"), QStringList{"3"});
        QCOMPARE(rows(dir.path(), "SELECT count(*) FROM geo_asset_entries"), QStringList{"0"});
    }

    void versionTwoGainsTheGeoAssetTable()
    {
        QTemporaryDir dir;
        runSql(
            dir.path(),
            {kV2Profiles,
             R"(INSERT INTO profile_entries VALUES ('l', 'local', 0, 'Local', NULL, '2024-01-02T03:04:05.000Z', NULL, NULL, NULL, NULL, NULL, NULL, NULL))",
             "PRAGMA user_version = 2"});
        auto db = databaseIn(dir.path());
        test::await(db->connection());
        QCOMPARE(rows(dir.path(), "SELECT id, type FROM profile_entries"), QStringList{"l|local"});
        QCOMPARE(rows(dir.path(), "SELECT count(*) FROM geo_asset_entries"), QStringList{"0"});
        QCOMPARE(rows(dir.path(), "PRAGMA user_version"), QStringList{"3"});
    }

    void versionsOutsideTheKnownOnes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("versionAfter");
        QTest::newRow("newer file: no step, marked 3") << 7 << ""
                                                       << "3";
        QTest::newRow("negative: unknown migration") << -1 << "Unknown migration from -1"
                                                     << "-1";
    }
    void versionsOutsideTheKnownOnes()
    {
        QFETCH(int, version);
        QFETCH(QString, error);
        QFETCH(QString, versionAfter);
        QTemporaryDir dir;
        runSql(
            dir.path(),
            {kV2Profiles,
             R"(INSERT INTO profile_entries VALUES ('k', 'remote', 1, 'Kept', 'u', '2024-01-02T03:04:05.000Z', NULL, NULL, NULL, NULL, NULL, NULL, NULL))",
             QString("PRAGMA user_version = %1").arg(version)});
        auto db = databaseIn(dir.path());
        Recorder r;
        r.follow(ProfileDao(db).watchActiveProfile());
        QVERIFY(QTest::qWaitFor([&] { return !r.events.isEmpty(); }, 2000));
        QCOMPARE(r.events, QStringList{error.isEmpty() ? "k/Kept" : "error: " + error});
        QCOMPARE(rows(dir.path(), "PRAGMA user_version"), QStringList{versionAfter});
        // Nothing stored is lost either way.
        QCOMPARE(rows(dir.path(), "SELECT id FROM profile_entries"), QStringList{"k"});
    }

    void watchGivesOneActiveRowAndFollowsChanges()
    {
        QTemporaryDir dir;
        auto db = databaseIn(dir.path());
        ProfileDao dao(db);
        test::await(dao.insertProfile(row("one", true)));
        test::await(dao.insertProfile(row("two", true)));
        Recorder r;
        r.follow(dao.watchActiveProfile());
        QCOMPARE(r.events.size(), 1);
        QVERIFY(r.events[0] == "one/profile one" || r.events[0] == "two/profile two");

        test::await(dao.insertProfile(row("one", false)));
        test::await(dao.insertProfile(row("two", false)));
        QCOMPARE(r.events.mid(1), (QStringList{"two/profile two", "none"}));

        ProfileEntry nameless = row("three", true);
        nameless.name.clear();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(dao.insertProfile(nameless)));
        r.subscription.cancel();
        test::await(dao.insertProfile(row("four", true)));
        QCOMPARE(r.events.size(), 3);
    }

    void dateTimesRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<bool>("local");
        QTest::newRow("offset with a blank") << "2024-01-02T03:04:05.000 +08:00"
                                             << "2024-01-01T19:04:05.000Z" << true;
        QTest::newRow("offset without colon") << "2024-01-02T03:04:05-0130"
                                              << "2024-01-02T04:34:05.000Z" << true;
        QTest::newRow("no offset is UTC") << "2024-01-02T03:04:05.000"
                                          << "2024-01-02T03:04:05.000Z" << false;
        QTest::newRow("Z") << "2024-01-02T03:04:05.123456Z"
                           << "2024-01-02T03:04:05.123Z" << false;
        QTest::newRow("blank separator") << "2024-01-02 03:04:05"
                                         << "2024-01-02T03:04:05.000Z" << false;
        QTest::newRow("not a date") << "yesterday"
                                    << "" << false;
        QTest::newRow("impossible month") << "2024-13-02T03:04:05Z"
                                          << "" << false;
    }
    void dateTimesRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, utc);
        QFETCH(bool, local);
        try {
            const QDateTime t = readDateTimeColumn(stored);
            QCOMPARE(t.toUTC().toString(Qt::ISODateWithMs), utc);
            QCOMPARE(t.timeSpec(), local ? Qt::LocalTime : Qt::UTC);
            QCOMPARE(readDateTimeColumn(writeDateTimeColumn(t)), t);
        } catch (const std::invalid_argument&) {
            QVERIFY(utc.isEmpty());
        }
    }

    void rowsMapToProfiles()
    {
        ProfileEntry local = row("l", true, ProfileType::local);
        local.upload = 1;
        local.download = 2;
        local.total = 3;
        local.expire = QDateTime::currentDateTimeUtc();
        QCOMPARE(ProfileEntryMapper::toEntity(local),
                 ProfileEntity(LocalProfile{"l", true, "profile l", local.lastUpdate}));

        ProfileEntry remote = row("r", true);
        remote.upload = 1;
        remote.download = 2;
        remote.total = 3;
        remote.updateInterval = 3600;
        const ProfileEntity entity = ProfileEntryMapper::toEntity(remote);
        const auto* mapped = std::get_if<RemoteProfile>(&entity);
        QVERIFY(mapped);
        QVERIFY(!mapped->subInfo); // no expiry: no subscription data at all
        QCOMPARE(mapped->options, std::optional(ProfileOptions{std::chrono::hours(1)}));

        remote.expire = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
        remote.webPageUrl = "https://web";
        const auto full = std::get<RemoteProfile>(ProfileEntryMapper::toEntity(remote));
        QCOMPARE(full.subInfo,
                 std::optional(SubscriptionInfo{1, 2, 3, *remote.expire, QString("https://web"), std::nullopt}));

        remote.url.reset();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ProfileEntryMapper::toEntity(remote));
    }

    void activeProfileFollowsTheDatabase()
    {
        QTemporaryDir dir;
        di::Container c(test::engineStartOverrides(dir.path(), std::make_shared<MemoryPreferenceStore>()));
        test::loadEngineStart(c);
        test::await(c.future(profileRepositoryProvider));
        QVERIFY(QDir(dir.filePath("configs")).exists());
        QCOMPARE(test::await(c.future(activeProfileProvider)), std::nullopt);

        ProfileDao dao(c.read(appDatabaseProvider));
        test::await(dao.insertProfile(row("p1", true)));
        const auto now = c.read(activeProfileProvider).valueOrNull();
        QVERIFY(now && *now);
        QCOMPARE(profileId(**now), "p1");

        test::LogCapture logs;
        ProfileEntry broken = row("p1", true);
        broken.url.reset();
        test::await(dao.insertProfile(broken));
        const auto state = c.read(activeProfileProvider);
        const auto* error = state.errorOrNull();
        QVERIFY(error);
        const auto failure = failureOf<ProfileFailure>(error->error);
        QVERIFY(failure);
        QVERIFY(
            QString::fromStdString(failure->toString()).startsWith("ProfileFailure.unexpected(error: remote profile"));
        QVERIFY(logs.messages("ProfileRepositoryImpl").contains("error watching active profile"));
    }

    void aFileThatIsNoDatabaseIsKeptAsideAndANewOneStarts()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("db.sqlite");
        const QByteArray garbage(4096, 'x');
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        test::LogCapture logs;
        auto db = databaseIn(dir.path());
        Recorder r;
        r.follow(ProfileDao(db).watchActiveProfile());
        QVERIFY(QTest::qWaitFor([&] { return !r.events.isEmpty(); }, 2000));
        QCOMPARE(r.events, QStringList{"none"});
        QVERIFY(logs.messages("AppDatabase")
                    .contains("unreadable database kept as db.sqlite.corrupt.1, starting a new one"));
        QFile aside(file + ".corrupt.1");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), garbage);
        db.reset();
        QCOMPARE(rows(dir.path(), "PRAGMA user_version"), QStringList{"3"});

        // The next start opens the new file as it is.
        Recorder again;
        auto reopened = databaseIn(dir.path());
        again.follow(ProfileDao(reopened).watchActiveProfile());
        QVERIFY(QTest::qWaitFor([&] { return !again.events.isEmpty(); }, 2000));
        QCOMPARE(again.events, QStringList{"none"});
        QVERIFY(!QFile::exists(file + ".corrupt.2"));
    }

    void aDatabaseThatCannotOpenIsAProfileFailure()
    {
        QTemporaryDir dir;
        runSql(dir.path(), {kV2Profiles, "PRAGMA user_version = -4"});
        di::Container c(test::engineStartOverrides(dir.path(), std::make_shared<MemoryPreferenceStore>()));
        test::loadEngineStart(c);
        test::await(c.future(profileRepositoryProvider));
        test::LogCapture logs;
        QVERIFY_THROWS_EXCEPTION(FailureError<ProfileFailure>, test::await(c.future(activeProfileProvider)));
        QVERIFY(logs.messages("ProfileRepositoryImpl").contains("error watching active profile"));
    }
};

QTEST_GUILESS_MAIN(TestEngineDatabase)
#include "tst_engine_database.moc"
