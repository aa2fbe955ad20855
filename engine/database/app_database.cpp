#include "app_database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <atomic>
#include <stdexcept>

#include "base/files/stored_files.h"
#include "engine/directories/app_directories.h"
#include "base/async/latch.h"

namespace tavrel::engine {

using json::Json;

namespace {

constexpr const char* kProfileColumnsV2 =
    R"("id" TEXT NOT NULL, "type" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), )"
    R"("name" TEXT NOT NULL, "url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
    R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, )"
    R"("web_page_url" TEXT NULL, "support_url" TEXT NULL, PRIMARY KEY ("id"))";
constexpr const char* kGeoAssetTable =
    R"(CREATE TABLE IF NOT EXISTS "geo_asset_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, )"
    R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, "provider_name" TEXT NOT NULL, )"
    R"("version" TEXT NULL, "last_check" TEXT NULL, PRIMARY KEY ("id"), UNIQUE ("name", "provider_name")))";
constexpr const char* kProfileTable = "profile_entries";

/// The geo assets a new database starts with: none in this build.
const std::vector<std::pair<QString, GeoAssetType>> kDefaultGeoAssets{};

class SqlError : public std::runtime_error {
public:
    explicit SqlError(const std::string& what, QString nativeCode = {})
        : std::runtime_error(what), nativeCode(std::move(nativeCode))
    { }
    /// SQLite's result code, when the error came from SQLite.
    QString nativeCode;
};

/// A file SQLite does not take for a database, or one whose pages are damaged: no later start
/// could read it either. (Busy, locked, full or unwritable files are not the file's fault.)
class UnreadableFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isDamagedFile(const QString& nativeCode)
{
    return nativeCode == QLatin1String("26") /* SQLITE_NOTADB */
        || nativeCode == QLatin1String("11") /* SQLITE_CORRUPT */;
}

void exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw SqlError(q.lastError().text().toStdString() + " (" + sql.toStdString() + ")",
                       q.lastError().nativeErrorCode());
}

/// Runs `body` in one transaction: all of it lands, or none of it.
template <class F>
void inTransaction(QSqlDatabase& db, F&& body)
{
    if (!db.transaction()) throw SqlError("cannot begin a transaction: " + db.lastError().text().toStdString());
    try {
        body();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const std::string why = db.lastError().text().toStdString();
        db.rollback();
        throw SqlError("cannot commit: " + why);
    }
}

int userVersion(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec("PRAGMA user_version") || !q.next())
        throw SqlError("cannot read the schema version: " + q.lastError().text().toStdString(),
                       q.lastError().nativeErrorCode());
    return q.value(0).toInt();
}

void setUserVersion(QSqlDatabase& db, int version)
{
    // A failure here is not fatal: the steps are written so that running one again is harmless.
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

std::optional<qint64> intColumn(const QSqlQuery& q, const char* column)
{
    const QVariant v = q.value(column);
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    const int id = v.typeId();
    if (!ok || (id != QMetaType::LongLong && id != QMetaType::Int && id != QMetaType::ULongLong))
        throw std::invalid_argument(std::string(column) + ": expected an integer, got \"" + v.toString().toStdString()
                                    + "\"");
    return n;
}

std::optional<QString> textColumn(const QSqlQuery& q, const char* column)
{
    const QVariant v = q.value(column);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

template <class T>
T required(std::optional<T> v, const char* column)
{
    if (!v) throw std::invalid_argument(std::string(column) + ": null in a column that holds none");
    return std::move(*v);
}

ProfileEntry readProfileRow(const QSqlQuery& q)
{
    ProfileEntry e;
    e.id = required(textColumn(q, "id"), "id");
    const QString type = required(textColumn(q, "type"), "type");
    if (type == "remote") e.type = ProfileType::remote;
    else if (type == "local") e.type = ProfileType::local;
    else throw std::invalid_argument("type: \"" + type.toStdString() + "\" is no profile type");
    e.active = required(intColumn(q, "active"), "active") != 0;
    e.name = required(textColumn(q, "name"), "name");
    e.url = textColumn(q, "url");
    e.lastUpdate = readDateTimeColumn(required(textColumn(q, "last_update"), "last_update"));
    e.updateInterval = intColumn(q, "update_interval");
    e.upload = intColumn(q, "upload");
    e.download = intColumn(q, "download");
    e.total = intColumn(q, "total");
    if (auto expire = textColumn(q, "expire")) e.expire = readDateTimeColumn(*expire);
    e.webPageUrl = textColumn(q, "web_page_url");
    e.supportUrl = textColumn(q, "support_url");
    return e;
}

QVariant orNull(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString));
}
QVariant orNull(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
}

/// A stream over one query: each listener runs it at once and again whenever the table changes.
class QueryStream final : public Stream<std::optional<ProfileEntry>> {
public:
    using Query = std::function<QCoro::Task<std::optional<ProfileEntry>>()>;
    QueryStream(std::shared_ptr<AppDatabase> db, QString table, Query query)
        : m_db(std::move(db)), m_table(std::move(table)), m_query(std::move(query))
    { }

    StreamSubscription listen(Listener listener) override
    {
        auto state = std::make_shared<ListenerState>();
        state->listener = std::move(listener);
        auto query = m_query;
        state->connection = QObject::connect(m_db.get(), &AppDatabase::tableUpdated, m_db.get(),
                                             [state, query, table = m_table](const QString& changed) {
                                                 if (changed == table) run(state, query);
                                             });
        run(state, query);
        return StreamSubscription([state]() {
            state->alive = false;
            QObject::disconnect(state->connection);
        });
    }

private:
    struct ListenerState {
        Listener listener;
        QMetaObject::Connection connection;
        bool alive = true;
    };

    static QCoro::Task<> run(std::shared_ptr<ListenerState> state, Query query)
    {
        Event event;
        try {
            event = co_await query();
        } catch (...) {
            rethrowIfAbandoned();
            event = std::unexpected(StreamError{describeError(std::current_exception()), std::nullopt});
        }
        if (state->alive) state->listener(event);
    }

    std::shared_ptr<AppDatabase> m_db;
    QString m_table;
    Query m_query;
};

QCoro::Task<std::optional<ProfileEntry>> queryActiveProfile(std::shared_ptr<AppDatabase> database)
{
    QSqlDatabase db = co_await database->connection();
    QSqlQuery q(db);
    if (!q.exec(R"(SELECT * FROM "profile_entries" WHERE "active" = 1 LIMIT 1)"))
        throw SqlError(q.lastError().text().toStdString());
    if (!q.next()) co_return std::nullopt;
    co_return readProfileRow(q);
}

} // namespace

Json ProfileEntry::toJson() const
{
    const auto text = [](const std::optional<QString>& s) { return s ? Json(json::utf8(*s)) : Json(nullptr); };
    const auto number = [](const std::optional<qint64>& n) { return n ? Json(*n) : Json(nullptr); };
    return Json{{"id", json::utf8(id)},
                {"type", type == ProfileType::remote ? "remote" : "local"},
                {"active", active},
                {"name", json::utf8(name)},
                {"url", text(url)},
                {"lastUpdate", lastUpdate.toMSecsSinceEpoch()},
                {"updateInterval", number(updateInterval)},
                {"upload", number(upload)},
                {"download", number(download)},
                {"total", number(total)},
                {"expire", expire ? Json(expire->toMSecsSinceEpoch()) : Json(nullptr)},
                {"webPageUrl", text(webPageUrl)},
                {"supportUrl", text(supportUrl)}};
}

QDateTime readDateTimeColumn(const QString& stored)
{
    static const QRegularExpression zoneAtEnd(QStringLiteral(R"( ?([-+])(\d\d)(?::?(\d\d))?$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const bool hasOffset = zoneAtEnd.match(stored).hasMatch();
    QString text = stored;
    if (!hasOffset && !text.endsWith('Z')) text += 'Z';

    const auto m = iso.match(text);
    if (!m.hasMatch()) throw std::invalid_argument("Invalid date format " + stored.toStdString());
    const auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    const QString fraction = (m.captured(7) + "000").left(3);
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    if (!date.isValid() || !time.isValid()) throw std::invalid_argument("Invalid date format " + stored.toStdString());

    QDateTime value;
    if (!m.captured(9).isEmpty()) {
        const int offset = (m.captured(9) == "-" ? -1 : 1) * (number(10) * 3600 + number(11) * 60);
        value = QDateTime(date, time, QTimeZone(offset));
    } else if (!m.captured(8).isEmpty()) {
        value = QDateTime(date, time, Qt::UTC);
    } else {
        value = QDateTime(date, time); // no zone at all: the local time it names
    }
    // A text with an offset becomes local time; one read as UTC stays UTC.
    return hasOffset ? value.toLocalTime() : value.toUTC();
}

QString writeDateTimeColumn(const QDateTime& value)
{
    return value.toUTC().toString(Qt::ISODateWithMs);
}

AppDatabase::AppDatabase(DirectoryFn databaseDirectory)
    : InfraLogger("AppDatabase"), m_directory(std::move(databaseDirectory))
{
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("tavrel-app-database-%1").arg(++counter);
}

AppDatabase::~AppDatabase()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QCoro::Task<QSqlDatabase> AppDatabase::connection()
{
    if (!m_ready) {
        QPointer<AppDatabase> self(this);
        const QString folder = co_await m_directory();
        if (!self) throw std::runtime_error("the database was closed while opening");
        if (!m_ready) open(folder);
    }
    co_return QSqlDatabase::database(m_connectionName, false);
}

void AppDatabase::notifyUpdated(const QString& table)
{
    emit tableUpdated(table);
}

void AppDatabase::open(const QString& folder)
{
    // An empty folder would put the file wherever the process happens to run.
    if (folder.isEmpty()) throw std::runtime_error("no folder for the database");
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName) ? QSqlDatabase::database(m_connectionName, false)
                                                               : QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
    const QString file = QDir(folder).filePath("db.sqlite");
    db.setDatabaseName(file);
    try {
        openAndMigrate(db);
    } catch (const UnreadableFile& e) {
        // Failing at every start helps nobody: keep the file aside and start a fresh database.
        const auto aside =
            engine::keepUnreadableAside(file, engine::kKeptAsideCopies,
                                        {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")});
        if (!aside) throw std::runtime_error(std::string(e.what()) + "; it cannot be moved aside");
        loggy().log(logging::LogLevel::Warning,
                    "unreadable database kept as " + QFileInfo(*aside).fileName() + ", starting a new one",
                    std::string(e.what()));
        openAndMigrate(db);
    }
    m_ready = true;
}

void AppDatabase::openAndMigrate(QSqlDatabase& db)
{
    if (!db.open())
        throw SqlError("cannot open " + db.databaseName().toStdString() + ": " + db.lastError().text().toStdString());
    try {
        migrate();
    } catch (const SqlError& e) {
        db.close();
        if (isDamagedFile(e.nativeCode)) throw UnreadableFile(e.what());
        throw;
    } catch (...) {
        db.close();
        throw;
    }
}

void AppDatabase::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const int version = userVersion(db);
    if (version == 0) {
        createAll();
        populateDefaultGeoAssets();
    } else if (version != kSchemaVersion) {
        for (int from = version; from < kSchemaVersion; ++from) {
            inTransaction(db, [&] {
                upgradeStep(from);
                setUserVersion(db, from + 1);
            });
            if (from + 1 == 3) populateDefaultGeoAssets();
        }
    }
    // Nothing to do before the database is used.
    if (version != kSchemaVersion) setUserVersion(db, kSchemaVersion);
}

void AppDatabase::createAll()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    inTransaction(db, [&] {
        exec(db, QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "profile_entries" ()") + kProfileColumnsV2 + ")");
        exec(db, kGeoAssetTable);
    });
}

void AppDatabase::upgradeStep(int from)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    switch (from) {
    case 1:
        // The new column makes a new table: copy every row by name, mark them all remote.
        exec(db, QStringLiteral(R"(CREATE TABLE "tmp_profile_entries" ()") + kProfileColumnsV2 + ")");
        exec(db,
             R"(INSERT INTO "tmp_profile_entries" ("id", "type", "active", "name", "url", "last_update", )"
             R"("update_interval", "upload", "download", "total", "expire", "web_page_url", "support_url") )"
             R"(SELECT "id", 'remote', "active", "name", "url", "last_update", "update_interval", "upload", )"
             R"("download", "total", "expire", "web_page_url", "support_url" FROM "profile_entries")");
        exec(db, R"(DROP TABLE "profile_entries")");
        exec(db, R"(ALTER TABLE "tmp_profile_entries" RENAME TO "profile_entries")");
        return;
    case 2: exec(db, kGeoAssetTable); return;
    default: throw std::invalid_argument("Unknown migration from " + std::to_string(from));
    }
}

void AppDatabase::populateDefaultGeoAssets()
{
    loggy().debug("populating default geo assets");
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    inTransaction(db, [&] {
        for (const auto& [name, type] : kDefaultGeoAssets) {
            QSqlQuery q(db);
            q.prepare(R"(INSERT OR IGNORE INTO "geo_asset_entries" ("id", "type", "active", "name", "provider_name") )"
                      R"(VALUES (?, ?, 1, ?, ?))");
            q.addBindValue(name);
            q.addBindValue(type == GeoAssetType::geoip ? "geoip" : "geosite");
            q.addBindValue(name);
            q.addBindValue(name);
            if (!q.exec()) throw SqlError(q.lastError().text().toStdString());
        }
    });
}

std::shared_ptr<Stream<std::optional<ProfileEntry>>> ProfileDao::watchActiveProfile()
{
    return std::make_shared<QueryStream>(m_db, kProfileTable, [db = m_db]() { return queryActiveProfile(db); });
}

QCoro::Task<> ProfileDao::insertProfile(ProfileEntry e)
{
    if (e.name.isEmpty()) throw std::invalid_argument("Must at least be 1 characters long.");
    std::shared_ptr<AppDatabase> database = m_db;
    QSqlDatabase db = co_await database->connection();
    QSqlQuery q(db);
    q.prepare(R"(INSERT OR REPLACE INTO "profile_entries" ("id", "type", "active", "name", "url", "last_update", )"
              R"("update_interval", "upload", "download", "total", "expire", "web_page_url", "support_url") )"
              R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
    q.addBindValue(e.id);
    q.addBindValue(e.type == ProfileType::remote ? "remote" : "local");
    q.addBindValue(e.active ? 1 : 0);
    q.addBindValue(e.name);
    q.addBindValue(orNull(e.url));
    q.addBindValue(writeDateTimeColumn(e.lastUpdate));
    q.addBindValue(orNull(e.updateInterval));
    q.addBindValue(orNull(e.upload));
    q.addBindValue(orNull(e.download));
    q.addBindValue(orNull(e.total));
    q.addBindValue(e.expire ? QVariant(writeDateTimeColumn(*e.expire)) : QVariant(QMetaType(QMetaType::QString)));
    q.addBindValue(orNull(e.webPageUrl));
    q.addBindValue(orNull(e.supportUrl));
    if (!q.exec()) throw SqlError(q.lastError().text().toStdString());
    database->notifyUpdated(kProfileTable);
}

const di::Provider<std::shared_ptr<AppDatabase>>
    appDatabaseProvider("appDatabaseProvider", [](di::Ref& ref) -> std::shared_ptr<AppDatabase> {
        auto directories = ref.notifier(appDirectoriesProvider);
        return std::make_shared<AppDatabase>([directories]() { return directories->getDatabaseDirectory(); });
    });

const di::Provider<std::shared_ptr<ProfileDataSource>>
    profileDataSourceProvider("profileDataSourceProvider", [](di::Ref& ref) -> std::shared_ptr<ProfileDataSource> {
        return std::make_shared<ProfileDao>(ref.watch(appDatabaseProvider));
    });

} // namespace tavrel::engine
