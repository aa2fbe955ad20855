#include "connection_repository.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "base/async/latch.h"

namespace tavrel::engine {

using logging::Logger;

namespace {

using OptionsResult = std::expected<SingboxConfigOption, ConnectionFailure>;
using VoidResult = std::expected<void, ConnectionFailure>;

ConnectionFailure unexpectedFailure(const std::exception_ptr& error)
{
    return UnexpectedConnectionFailure{describeError(error), std::nullopt};
}

QCoro::Task<OptionsResult> readOptions(std::shared_ptr<ConfigOptionRepository> options)
{
    try {
        const auto result = co_await options->getFullSingboxConfigOption().run();
        if (!result) co_return std::unexpected(ConnectionFailure(InvalidConfigOption{}));
        co_return *result;
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(unexpectedFailure(std::current_exception()));
    }
}

QCoro::Task<VoidResult> applyOptions(std::shared_ptr<SingboxService> service, SingboxConfigOption options)
{
    try {
        const auto result = co_await service->changeOptions(std::move(options)).run();
        if (!result) co_return std::unexpected(ConnectionFailure(InvalidConfigOption{result.error()}));
        co_return VoidResult{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(unexpectedFailure(std::current_exception()));
    }
}

QCoro::Task<VoidResult> reconnectEngine(std::shared_ptr<SingboxService> service,
                                        std::shared_ptr<ConfigOptionRepository> options, QString configPath,
                                        bool disableMemoryLimit)
{
    try {
        const auto read = co_await readOptions(options);
        if (!read) co_return std::unexpected(read.error());
        const auto applied = co_await applyOptions(service, *read);
        if (!applied) co_return std::unexpected(applied.error());
        const auto restarted = co_await service->restart(configPath, disableMemoryLimit).run();
        if (!restarted)
            co_return std::unexpected(
                ConnectionFailure(UnexpectedConnectionFailure{restarted.error().toStdString(), std::nullopt}));
        co_return VoidResult{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(unexpectedFailure(std::current_exception()));
    }
}

QCoro::Task<VoidResult> disconnectEngine(std::shared_ptr<SingboxService> service,
                                         std::shared_ptr<ConnectionPlatformSource> platform,
                                         std::shared_ptr<ConfigOptionRepository> options, const Logger* log)
{
    try {
        const auto read = co_await readOptions(options);
        if (!read) co_return std::unexpected(read.error());
        if (read->enableTun && !co_await platform->checkPrivilege()) {
            log->warning("missing privileges for tun mode");
            co_return std::unexpected(ConnectionFailure(MissingPrivilege{}));
        }
        const auto stopped = co_await service->stop().run();
        if (!stopped)
            co_return std::unexpected(
                ConnectionFailure(UnexpectedConnectionFailure{stopped.error().toStdString(), std::nullopt}));
        co_return VoidResult{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(unexpectedFailure(std::current_exception()));
    }
}

#ifdef _WIN32
bool processIsElevated()
{
    // The token handle and the flag live in C-heap cells for the length of the query.
    return withMemory(sizeof(HANDLE), [](void* tokenCell) {
        return withMemory(sizeof(DWORD), [tokenCell](void* flagCell) {
            auto* token = static_cast<HANDLE*>(tokenCell);
            auto* flag = static_cast<DWORD*>(flagCell);
            bool elevated = false;
            if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token)) {
                DWORD size = 0;
                elevated = GetTokenInformation(*token, TokenElevation, flag, sizeof(DWORD), &size) && *flag != 0;
            }
            if (*token) CloseHandle(*token);
            return elevated;
        });
    });
}
#else
bool processIsElevated()
{
    return ::geteuid() == 0;
}
#endif

} // namespace

QCoro::Task<bool> ConnectionPlatformSourceImpl::checkPrivilege()
{
    try {
        co_return processIsElevated();
    } catch (...) {
        rethrowIfAbandoned();
        loggy().log(logging::LogLevel::Warning, "error checking privilege", describeError(std::current_exception()));
        co_return true;
    }
}

std::shared_ptr<Stream<ConnectionStatus>> ConnectionRepositoryImpl::watchConnectionStatus()
{
    return mapStream<ConnectionStatus, SingboxStatus>(
        m_service->watchStatus(), [](const Stream<SingboxStatus>::Event& e) -> Stream<ConnectionStatus>::Event {
            if (!e) return std::unexpected(e.error());
            return toConnectionStatus(*e);
        });
}

DeferredTask<SingboxConfigOption, ConnectionFailure> ConnectionRepositoryImpl::getConfigOption()
{
    return DeferredTask<SingboxConfigOption, ConnectionFailure>(
        [options = m_options]() { return readOptions(options); });
}

DeferredTask<void, ConnectionFailure> ConnectionRepositoryImpl::applyConfigOption(SingboxConfigOption options)
{
    return DeferredTask<void, ConnectionFailure>(
        [service = m_service, options = std::move(options)]() { return applyOptions(service, options); });
}

DeferredTask<void, ConnectionFailure> ConnectionRepositoryImpl::reconnect(QString profileId, bool disableMemoryLimit)
{
    return DeferredTask<void, ConnectionFailure>(
        [service = m_service, options = m_options, path = m_paths.file(profileId), disableMemoryLimit]() {
            return reconnectEngine(service, options, path, disableMemoryLimit);
        });
}

DeferredTask<void, ConnectionFailure> ConnectionRepositoryImpl::disconnect()
{
    return DeferredTask<void, ConnectionFailure>(
        [service = m_service, platform = m_platform, options = m_options, log = &loggy()]() {
            return disconnectEngine(service, platform, options, log);
        });
}

const di::Provider<std::shared_ptr<ConnectionPlatformSource>>
    connectionPlatformSourceProvider("connectionPlatformSourceProvider",
                                     [](di::Ref&) -> std::shared_ptr<ConnectionPlatformSource> {
                                         return std::make_shared<ConnectionPlatformSourceImpl>();
                                     });

const di::Provider<std::shared_ptr<ConnectionRepository>> connectionRepositoryProvider(
    "connectionRepositoryProvider", [](di::Ref& ref) -> std::shared_ptr<ConnectionRepository> {
        return std::make_shared<ConnectionRepositoryImpl>(
            ref.watch(singboxServiceProvider), ref.watch(connectionPlatformSourceProvider),
            ref.watch(configOptionRepositoryProvider), ref.watch(profilePathResolverProvider));
    });

} // namespace tavrel::engine
