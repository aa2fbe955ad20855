#pragma once

#include <QString>
#include <cstdlib>
#include <memory>
#include <new>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/async/deferred_task.h"
#include "base/async/stream.h"
#include "engine/connection/connection_status.h"
#include "engine/directories/app_directories.h"
#include "base/logging/logger.h"
#include "engine/options/config_option_repository.h"
#include "engine/service/singbox_service.h"

namespace tavrel::engine {

/// Runs `action` with a zero-filled block of `size` bytes from the C heap and releases the
/// block when the action returns or raises.
template <class F>
decltype(auto) withMemory(std::size_t size, F&& action)
{
    void* block = std::calloc(1, size ? size : 1);
    if (!block) throw std::bad_alloc();
    struct Release {
        void* p;
        ~Release() { std::free(p); }
    } release{block};
    return std::forward<F>(action)(block);
}

/// What the platform tells about the process.
class ConnectionPlatformSource {
public:
    virtual ~ConnectionPlatformSource() = default;
    /// True when the process runs elevated. Never raises: an error answers true and leaves
    /// the decision to the engine.
    virtual QCoro::Task<bool> checkPrivilege() = 0;
};

class ConnectionPlatformSourceImpl final : public ConnectionPlatformSource, private logging::InfraLogger {
public:
    ConnectionPlatformSourceImpl() : InfraLogger("ConnectionPlatformSourceImpl") { }
    QCoro::Task<bool> checkPrivilege() override;
};

/// The connection as a repository: the mapped status stream, and applying options,
/// reconnecting and disconnecting the engine. Nothing raises: every error is a ConnectionFailure.
class ConnectionRepository {
public:
    virtual ~ConnectionRepository() = default;
    /// The engine's status stream mapped to connection statuses; errors pass unchanged. A new
    /// listener first gets the latest status.
    virtual std::shared_ptr<Stream<ConnectionStatus>> watchConnectionStatus() = 0;
    /// The full engine options; a failed read is `invalidConfigOption` without message.
    virtual DeferredTask<SingboxConfigOption, ConnectionFailure> getConfigOption() = 0;
    /// Hands `options` to the engine; a refusal is `invalidConfigOption` with the engine's text.
    virtual DeferredTask<void, ConnectionFailure> applyConfigOption(SingboxConfigOption options) = 0;
    /// Reads and applies the options, then restarts the engine with the profile's file.
    virtual DeferredTask<void, ConnectionFailure> reconnect(QString profileId, bool disableMemoryLimit) = 0;
    /// Stops the engine, unless TUN mode is on in a process that is not elevated (`missingPrivilege`).
    virtual DeferredTask<void, ConnectionFailure> disconnect() = 0;
};

class ConnectionRepositoryImpl final : public ConnectionRepository, private logging::InfraLogger {
public:
    ConnectionRepositoryImpl(std::shared_ptr<SingboxService> service,
                             std::shared_ptr<ConnectionPlatformSource> platform,
                             std::shared_ptr<ConfigOptionRepository> options, ProfilePathResolver paths)
        : InfraLogger("ConnectionRepositoryImpl"), m_service(std::move(service)), m_platform(std::move(platform)),
          m_options(std::move(options)), m_paths(std::move(paths))
    { }

    std::shared_ptr<Stream<ConnectionStatus>> watchConnectionStatus() override;
    DeferredTask<SingboxConfigOption, ConnectionFailure> getConfigOption() override;
    DeferredTask<void, ConnectionFailure> applyConfigOption(SingboxConfigOption options) override;
    DeferredTask<void, ConnectionFailure> reconnect(QString profileId, bool disableMemoryLimit) override;
    DeferredTask<void, ConnectionFailure> disconnect() override;

private:
    std::shared_ptr<SingboxService> m_service;
    std::shared_ptr<ConnectionPlatformSource> m_platform;
    std::shared_ptr<ConfigOptionRepository> m_options;
    ProfilePathResolver m_paths;
};

extern const di::Provider<std::shared_ptr<ConnectionPlatformSource>> connectionPlatformSourceProvider;
/// Needs the engine's folders loaded; rebuilt when any of its parts changes.
extern const di::Provider<std::shared_ptr<ConnectionRepository>> connectionRepositoryProvider;

} // namespace tavrel::engine
