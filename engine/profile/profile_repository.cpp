#include "profile_repository.h"

#include <QDir>
#include <stdexcept>

#include "engine/directories/app_directories.h"

namespace tavrel::engine {

namespace {
class ProfileRepositoryImpl final : public ProfileRepository {
public:
    explicit ProfileRepositoryImpl(ProfilePathResolver paths) : m_paths(std::move(paths)) {}
    QCoro::Task<> init() override
    {
        if (!QDir().mkpath(m_paths.directory()))
            throw std::runtime_error("cannot create " + m_paths.directory().toStdString());
        co_return;
    }

private:
    ProfilePathResolver m_paths;
};
} // namespace

const di::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider(
    "profileRepositoryProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<ProfileRepository>> {
        auto repository = std::make_shared<ProfileRepositoryImpl>(ref.watch(profilePathResolverProvider));
        co_await repository->init();
        co_return repository;
    });

const di::FutureProvider<ActiveProfileId> activeProfileProvider(
    "activeProfileProvider", [](di::Ref) -> QCoro::Task<ActiveProfileId> { co_return std::nullopt; });

} // namespace tavrel::engine
