#pragma once

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/json/json_reader.h"
#include "base/async/stream.h"
#include "base/logging/logger.h"

namespace tavrel::engine {

/// How a profile was made.
enum class ProfileType { remote, local };
/// The kind of a geo asset.
enum class GeoAssetType { geoip, geosite };

/// One row of `profile_entries`.
struct ProfileEntry {
    QString id;
    ProfileType type = ProfileType::remote;
    bool active = false;
    QString name;
    std::optional<QString> url;
    QDateTime lastUpdate;
    /// Whole seconds.
    std::optional<qint64> updateInterval;
    std::optional<qint64> upload;
    std::optional<qint64> download;
    std::optional<qint64> total;
    std::optional<QDateTime> expire;
    std::optional<QString> webPageUrl;
    std::optional<QString> supportUrl;
    bool operator==(const ProfileEntry&) const = default;
    /// Field names as keys, date-times as milliseconds since the Unix epoch.
    json::Json toJson() const;
};

/// Reads a date-time column: with a zone offset at the end it is that instant in local time,
/// otherwise the text is read as UTC and stays UTC. Throws std::invalid_argument for a text
/// that is no ISO-8601 date-time.
QDateTime readDateTimeColumn(const QString& text);
/// The stored form of a date-time (ISO-8601 in UTC with "Z"), which reads back unchanged.
QString writeDateTimeColumn(const QDateTime& value);

/// The engine package's SQLite database `db.sqlite`: proxy profiles and geo assets, schema
/// version 3. The file is opened, created or upgraded at the first query; queries run on the
/// event-loop thread.
class AppDatabase final : public QObject, private logging::InfraLogger {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 3;
    using DirectoryFn = std::function<QCoro::Task<QString>()>;

    /// `databaseDirectory` names the folder of `db.sqlite`; it is asked at the first query.
    explicit AppDatabase(DirectoryFn databaseDirectory);
    ~AppDatabase() override;

    /// The open connection; the first call opens the file and brings its schema to version 3.
    /// Raises the error of a failed open; the next call tries again.
    QCoro::Task<QSqlDatabase> connection();
    /// Tells the watchers of `table` that it changed.
    void notifyUpdated(const QString& table);

signals:
    /// A write changed `table`.
    void tableUpdated(const QString& table);

private:
    void open(const QString& folder);
    void openAndMigrate(QSqlDatabase& db);
    void migrate();
    void createAll();
    void upgradeStep(int from);
    void populateDefaultGeoAssets();

    DirectoryFn m_directory;
    QString m_connectionName;
    bool m_ready = false;
};

/// The data source of profiles (the profile repository's view of the database).
class ProfileDataSource {
public:
    virtual ~ProfileDataSource() = default;
    /// The first row whose `active` is true (limit 1, in no particular order), or none. Each
    /// listener gets the current answer at once and again after every change of the table;
    /// a failed query (or a failed open of the database) is an error event.
    virtual std::shared_ptr<Stream<std::optional<ProfileEntry>>> watchActiveProfile() = 0;
};

/// Reads `profile_entries`.
class ProfileDao final : public ProfileDataSource {
public:
    explicit ProfileDao(std::shared_ptr<AppDatabase> db) : m_db(std::move(db)) { }

    std::shared_ptr<Stream<std::optional<ProfileEntry>>> watchActiveProfile() override;
    /// Inserts or replaces a row; `name` must hold at least one character.
    QCoro::Task<> insertProfile(ProfileEntry entry);
    const std::shared_ptr<AppDatabase>& database() const { return m_db; }

private:
    std::shared_ptr<AppDatabase> m_db;
};

/// One connection per container, opened by its first query.
extern const di::Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider;
/// The profile data access object over the container's database.
extern const di::Provider<std::shared_ptr<ProfileDataSource>> profileDataSourceProvider;

} // namespace tavrel::engine
