#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/async/deferred_task.h"
#include "base/async/stream.h"
#include "engine/database/app_database.h"
#include "engine/directories/app_directories.h"
#include "base/logging/logger.h"

namespace tavrel::engine {

/// How often a remote profile updates itself.
struct ProfileOptions {
    std::chrono::seconds updateInterval{0};
    bool operator==(const ProfileOptions&) const = default;
};

/// A subscription's counters and dates, as its provider reports them.
struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    QDateTime expire;
    std::optional<QString> webPageUrl;
    std::optional<QString> supportUrl;
    bool operator==(const SubscriptionInfo&) const = default;
};

/// A profile fetched from a subscription address.
struct RemoteProfile {
    QString id;
    bool active = false;
    QString name;
    QString url;
    QDateTime lastUpdate;
    std::optional<ProfileOptions> options;
    std::optional<SubscriptionInfo> subInfo;
    bool operator==(const RemoteProfile&) const = default;
};

/// A profile kept only on this machine.
struct LocalProfile {
    QString id;
    bool active = false;
    QString name;
    QDateTime lastUpdate;
    bool operator==(const LocalProfile&) const = default;
};

/// A proxy configuration known to the engine package.
using ProfileEntity = std::variant<RemoteProfile, LocalProfile>;
/// The profile's identifier, also the name of its configuration file.
QString profileId(const ProfileEntity& profile);

/// The only way a profile operation fails.
struct ProfileFailure {
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
    bool operator==(const ProfileFailure&) const = default;
    /// "ProfileFailure.unexpected(error: …, stackTrace: …)"
    std::string toString() const;
};

/// Rows to entities.
struct ProfileEntryMapper {
    /// Throws std::invalid_argument for a remote row without an address.
    static ProfileEntity toEntity(const ProfileEntry& row);
};

/// Events of the active-profile watch: a failure, or the active profile (or none).
using ActiveProfileEvent = std::expected<std::optional<ProfileEntity>, ProfileFailure>;

class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;
    /// Creates the `configs` folder; a failure is a ProfileFailure.
    virtual DeferredTask<void, ProfileFailure> init() = 0;
    /// The active profile, again after every change; errors arrive as failure events.
    virtual std::shared_ptr<Stream<ActiveProfileEvent>> watchActiveProfile() = 0;
};

class ProfileRepositoryImpl final : public ProfileRepository, private logging::InfraLogger {
public:
    ProfileRepositoryImpl(std::shared_ptr<ProfileDataSource> dataSource, ProfilePathResolver paths)
        : InfraLogger("ProfileRepositoryImpl"), m_dataSource(std::move(dataSource)), m_paths(std::move(paths))
    { }
    DeferredTask<void, ProfileFailure> init() override;
    std::shared_ptr<Stream<ActiveProfileEvent>> watchActiveProfile() override;

private:
    std::shared_ptr<ProfileDataSource> m_dataSource;
    ProfilePathResolver m_paths;
};

/// Builds the repository and runs init(); fails with the ProfileFailure's text.
extern const di::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;

/// The active profile, or none; follows `profile_entries` for the rest of the run. A failure
/// of the watch is its error (a FailureError<ProfileFailure>).
class ActiveProfile final : public di::AsyncNotifier<std::optional<ProfileEntity>>, private logging::InfraLogger {
public:
    explicit ActiveProfile(di::Ref ref) : InfraLogger("ActiveProfile"), m_ref(ref) { }

protected:
    QCoro::Task<std::optional<ProfileEntity>> build() override;

private:
    di::Ref m_ref;
    StreamSubscription m_subscription;
};
extern const di::AsyncNotifierProvider<ActiveProfile> activeProfileProvider;

} // namespace tavrel::engine
