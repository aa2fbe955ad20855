#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/async/deferred_task.h"
#include "base/async/stream.h"
#include "engine/directories/app_directories.h"
#include "engine/options/singbox_config_option.h"
#include "engine/status/singbox_status.h"

namespace tavrel::engine {

class SingboxBindings;

/// What an engine operation yields: success, or the library's failure text unchanged.
using EngineResult = std::expected<void, QString>;
/// A deferred engine operation; each run() calls the library once more, on the worker pool.
using EngineTask = DeferredTask<void, QString>;

/// Raised by the service itself: a call out of order, or a command client that would not start.
class SingboxServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The one object that drives the proxy engine: operations as deferred tasks on the worker
/// pool, and the engine's status, statistics and active groups as streams on the UI loop.
/// It checks no order of calls beyond needing init() first.
class SingboxService {
public:
    virtual ~SingboxService() = default;

    /// Creates the status port and the status stream; completes at once. A second call raises.
    virtual QCoro::Task<> init() = 0;
    /// setupOnce with the posting interface, then setup with the three folders, the status
    /// port's number (read now) and `debug`. Raises at once when init() has not run.
    virtual EngineTask setup(Directories directories, bool debug) = 0;
    /// Hands the options to the engine as compact JSON.
    virtual EngineTask changeOptions(SingboxConfigOption options) = 0;
    /// Starts the engine with the configuration file at `configPath`.
    virtual EngineTask start(QString configPath, bool disableMemoryLimit) = 0;
    /// Stops and starts the engine with the configuration file at `configPath`.
    virtual EngineTask restart(QString configPath, bool disableMemoryLimit) = 0;
    /// Stops the engine.
    virtual EngineTask stop() = 0;
    /// Measures the members of the outbound group `groupTag`; new delays arrive with the groups.
    virtual EngineTask urlTest(QString groupTag) = 0;

    /// The status stream made by init(): it hands every new listener the latest status or
    /// error first (the stopped status before the engine reports anything).
    virtual std::shared_ptr<Stream<SingboxStatus>> watchStatus() = 0;
    /// The shared statistics stream; the first call starts the engine's statistics client and
    /// the last listener leaving (or the stream going without one) stops it. A stream whose
    /// client stopped stays finished: listening to it again delivers nothing and stops nothing;
    /// the next call makes a new one. Raises SingboxServiceError when the client does not start.
    virtual std::shared_ptr<Stream<SingboxStats>> watchStats() = 0;
    /// A new active-groups stream with its own engine client, stopped when its last listener
    /// leaves or the stream goes without one; finished from then on, as for statistics.
    /// Raises SingboxServiceError when the client does not start.
    virtual std::shared_ptr<Stream<std::vector<SingboxOutboundGroup>>> watchActiveGroups() = 0;
};

/// The service over the engine library at `bindings`.
std::shared_ptr<SingboxService> makeFFISingboxService(std::shared_ptr<SingboxBindings> bindings);

/// Where the engine library is opened from: `libcore.so` beside the application library, or in
/// its `libcore/` folder when VESPRAL_TEST is set. Tests point it elsewhere.
extern const di::Provider<QString> singboxLibraryPathProvider;
/// The engine service, one per container, kept for the container's life.
extern const di::Provider<std::shared_ptr<SingboxService>> singboxServiceProvider;

} // namespace tavrel::engine
