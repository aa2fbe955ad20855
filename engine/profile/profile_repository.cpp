#include "profile_repository.h"

#include <QDir>
#include <stdexcept>

#include "base/async/latch.h"
#include "engine/http/dio_http_client.h"
#include "engine/service/singbox_service.h"

namespace tavrel::engine {

namespace {

QCoro::Task<std::expected<void, ProfileFailure>> createConfigsFolder(QString folder)
{
    try {
        if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create folder \"" + folder.toStdString() + "\"");
        co_return std::expected<void, ProfileFailure>{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(ProfileFailure{describeError(std::current_exception()), std::nullopt});
    }
}

} // namespace

QString profileId(const ProfileEntity& profile)
{
    return std::visit([](const auto& p) { return p.id; }, profile);
}

std::string ProfileFailure::toString() const
{
    return "ProfileFailure.unexpected(error: " + error.value_or("null") + ", stackTrace: " + stackTrace.value_or("null")
        + ")";
}

ProfileEntity ProfileEntryMapper::toEntity(const ProfileEntry& row)
{
    std::optional<ProfileOptions> options;
    if (row.updateInterval) options = ProfileOptions{std::chrono::seconds(*row.updateInterval)};
    std::optional<SubscriptionInfo> subInfo;
    if (row.upload && row.download && row.total && row.expire)
        subInfo = SubscriptionInfo{*row.upload, *row.download, *row.total, *row.expire, row.webPageUrl, row.supportUrl};
    switch (row.type) {
    case ProfileType::local: return LocalProfile{row.id, row.active, row.name, row.lastUpdate};
    case ProfileType::remote:
        if (!row.url) throw std::invalid_argument("remote profile \"" + row.id.toStdString() + "\" has no url");
        return RemoteProfile{row.id, row.active, row.name, *row.url, row.lastUpdate, options, subInfo};
    }
    throw std::invalid_argument("unknown profile type");
}

DeferredTask<void, ProfileFailure> ProfileRepositoryImpl::init()
{
    return DeferredTask<void, ProfileFailure>([folder = m_paths.directory()]() { return createConfigsFolder(folder); });
}

std::shared_ptr<Stream<ActiveProfileEvent>> ProfileRepositoryImpl::watchActiveProfile()
{
    const logging::Logger* log = &loggy();
    return mapStream<ActiveProfileEvent, std::optional<ProfileEntry>>(
        m_dataSource->watchActiveProfile(),
        [log](const Stream<std::optional<ProfileEntry>>::Event& e) -> Stream<ActiveProfileEvent>::Event {
            std::string error;
            if (e) {
                try {
                    if (!*e) return ActiveProfileEvent(std::nullopt);
                    return ActiveProfileEvent(ProfileEntryMapper::toEntity(**e));
                } catch (const std::exception& ex) {
                    error = ex.what();
                }
            } else {
                error = e.error().message;
            }
            log->error("error watching active profile", error);
            return ActiveProfileEvent(std::unexpected(ProfileFailure{error, std::nullopt}));
        });
}

const di::FutureProvider<std::shared_ptr<ProfileRepository>>
    profileRepositoryProvider("profileRepositoryProvider",
                              [](di::Ref ref) -> QCoro::Task<std::shared_ptr<ProfileRepository>> {
                                  auto dataSource = ref.watch(profileDataSourceProvider);
                                  auto paths = ref.watch(profilePathResolverProvider);
                                  // Made here so they exist from now on; the repository uses neither.
                                  ref.watch(singboxServiceProvider);
                                  ref.watch(httpClientProvider);
                                  auto repository = std::make_shared<ProfileRepositoryImpl>(dataSource, paths);
                                  const auto result = co_await repository->init().run();
                                  if (!result) throw FailureError<ProfileFailure>(result.error());
                                  co_return repository;
                              });

QCoro::Task<std::optional<ProfileEntity>> ActiveProfile::build()
{
    loggy().debug("watching active profile");
    const auto repository = m_ref.watch(profileRepositoryProvider).valueOrNull();
    if (!repository) throw di::ProviderError("profileRepositoryProvider is not loaded");

    struct First {
        std::optional<ActiveProfileEvent> event;
        Latch arrived;
    };
    auto first = std::make_shared<First>();
    m_subscription =
        (*repository)->watchActiveProfile()->listen([this, first](const Stream<ActiveProfileEvent>::Event& e) {
            const ActiveProfileEvent event =
                e ? *e : ActiveProfileEvent(std::unexpected(ProfileFailure{e.error().message, std::nullopt}));
            if (!first->arrived.isDone()) {
                first->event = event;
                first->arrived.fire();
                return;
            }
            if (event) setState(AsyncValue<std::optional<ProfileEntity>>::data(*event));
            else
                setState(AsyncValue<std::optional<ProfileEntity>>::error(
                    std::make_exception_ptr(FailureError<ProfileFailure>(event.error()))));
        });
    co_await first->arrived.wait();
    if (!*first->event) throw FailureError<ProfileFailure>(first->event->error());
    co_return **first->event;
}

const di::AsyncNotifierProvider<ActiveProfile> activeProfileProvider("activeProfileProvider", [](di::Ref& ref) {
    return std::make_shared<ActiveProfile>(ref);
});

} // namespace tavrel::engine
