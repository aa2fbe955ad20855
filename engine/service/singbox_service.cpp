#include "singbox_service.h"

#include <QByteArray>
#include <cstdlib>
#include <utility>

#include "engine/bindings/receive_port.h"
#include "engine/bindings/singbox_native_library.h"
#include "engine/bindings/worker_pool.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::engine {

using logging::Logger;

namespace {

constexpr int kStatsCommand = 1;
constexpr int kActiveGroupsCommand = 13;

using Call = std::function<char*(SingboxNativeLibrary&)>;

/// Decodes a result of the library and releases the library's buffer.
QString takeResult(char* result)
{
    // The library promises a text; a missing one must not pass for success.
    if (!result) return QStringLiteral("engine returned no result");
    QString text = QString::fromUtf8(result);
    std::free(result);
    return text;
}

/// Runs one library call on the calling thread (the two quick command-client calls).
QString callNow(const std::shared_ptr<SingboxBindings>& bindings, const Call& call)
{
    return takeResult(call(*bindings->table()));
}

QCoro::Task<EngineResult> runOnWorker(std::shared_ptr<SingboxBindings> bindings, Call call)
{
    // Named, not a temporary inside the co_await: g++ 12 destroys a capturing lambda
    // temporary of a co_await expression twice (here: one release too many of `bindings`).
    std::function<QString()> job = [bindings, call]() { return callNow(bindings, call); };
    const QString text = co_await runOnWorkerPool<QString>(job);
    if (text.isEmpty()) co_return EngineResult{};
    co_return std::unexpected(text);
}

EngineTask workerTask(std::shared_ptr<SingboxBindings> bindings, Call call)
{
    return EngineTask([bindings, call]() { return runOnWorker(bindings, call); });
}

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

StreamError invalidType()
{
    return StreamError{"invalid type", std::nullopt};
}

Stream<SingboxStatus>::Event statusEvent(const PortMessage& message)
{
    if (!message.isText) return std::unexpected(invalidType());
    auto status = parseSingboxStatus(message.text);
    if (!status) return std::unexpected(StreamError{status.error(), std::nullopt});
    return *status;
}

Stream<SingboxStats>::Event statsEvent(const PortMessage& message, const Logger& log)
{
    if (!message.isText) {
        log.error("[service status client] unexpected type, msg: " + message.describe());
        return std::unexpected(invalidType());
    }
    if (auto report = commandClientError(message.text)) {
        log.error("[service stats client] error received: " + message.describe());
        return std::unexpected(StreamError{*report, std::nullopt});
    }
    auto stats = parseSingboxStats(message.text);
    if (!stats) return std::unexpected(StreamError{stats.error(), std::nullopt});
    return *stats;
}

Stream<std::vector<SingboxOutboundGroup>>::Event groupsEvent(const PortMessage& message, const Logger& log)
{
    if (!message.isText) {
        log.error("unexpected type, msg: " + message.describe());
        return std::unexpected(invalidType());
    }
    if (auto report = commandClientError(message.text)) {
        log.error(message.describe());
        return std::unexpected(StreamError{*report, std::nullopt});
    }
    auto groups = parseSingboxOutboundGroups(message.text);
    if (!groups) return std::unexpected(StreamError{groups.error(), std::nullopt});
    return *groups;
}

/// One engine command client behind one stream. It is stopped once: when the stream's last
/// listener leaves, or when the stream goes without any. A stream whose client stopped stays
/// finished, so listening to it again and leaving stops nobody else's client.
class CommandClient {
public:
    explicit CommandClient(std::function<void()> stop) : m_stop(std::move(stop)) { }
    CommandClient(const CommandClient&) = delete;
    CommandClient& operator=(const CommandClient&) = delete;
    ~CommandClient() { stop(); }

    /// Runs the stop steps the first time; later calls do nothing.
    void stop()
    {
        if (auto fn = std::exchange(m_stop, nullptr)) fn();
    }
    /// For a client that never started: nothing to stop.
    void forget() { m_stop = nullptr; }
    bool running() const { return bool(m_stop); }

private:
    std::function<void()> m_stop;
};

/// Asks the library to stop command client `command`; its answer, or the error raised on the way.
QString stopNow(const std::shared_ptr<SingboxBindings>& bindings, int command)
{
    try {
        return callNow(bindings, [command](SingboxNativeLibrary& lib) { return lib.stopCommandClient(command); });
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

/// The stream of one command client: it follows `port` from its first listener on and stops
/// `client` when its last listener leaves (or when it goes unlistened).
template <class T>
std::shared_ptr<StreamController<T>> commandStream(std::shared_ptr<ReceivePort> port,
                                                   std::shared_ptr<CommandClient> client,
                                                   std::function<typename Stream<T>::Event(const PortMessage&)> toEvent)
{
    auto stream = StreamController<T>::broadcast();
    std::weak_ptr<StreamController<T>> weak = stream;
    stream->setHooks({[port, client, weak, toEvent]() {
                          if (!client->running()) return;
                          port->listen([weak, toEvent](const PortMessage& message) {
                              if (auto s = weak.lock()) s->add(toEvent(message));
                          });
                      },
                      [client]() { client->stop(); }});
    return stream;
}

class FFISingboxService final : public SingboxService,
                                public std::enable_shared_from_this<FFISingboxService>,
                                private logging::InfraLogger {
public:
    explicit FFISingboxService(std::shared_ptr<SingboxBindings> bindings)
        : InfraLogger("FFISingboxService"), m_bindings(std::move(bindings))
    { }

    QCoro::Task<> init() override
    {
        if (m_status) throw SingboxServiceError("the engine service is already initialized");
        loggy().debug("initializing");
        m_statusReceiver = std::make_unique<ReceivePort>(QStringLiteral("service status receiver"));
        auto stream = StreamController<SingboxStatus>::latest(SingboxStatus(SingboxStopped{}));
        std::weak_ptr<StreamController<SingboxStatus>> weak = stream;
        QPointer<ReceivePort> port = m_statusReceiver.get();
        // Follows the port from its first listener on and never lets go: the status port
        // stays open for the life of the service.
        stream->setHooks({[port, weak]() {
                              if (!port) return;
                              port->listen([weak](const PortMessage& message) {
                                  if (auto s = weak.lock()) s->add(statusEvent(message));
                              });
                          },
                          nullptr});
        m_status = stream;
        co_return;
    }

    EngineTask setup(Directories dirs, bool debug) override
    {
        if (!m_statusReceiver) throw SingboxServiceError("the engine service is not initialized");
        const long long statusPort = m_statusReceiver->number();
        return workerTask(m_bindings, [dirs, debug, statusPort](SingboxNativeLibrary& lib) {
            lib.setupOnce(ReceivePort::postingApi());
            QByteArray base = dirs.baseDir.toUtf8(), working = dirs.workingDir.toUtf8(), temp = dirs.tempDir.toUtf8();
            return lib.setup(base.data(), working.data(), temp.data(), statusPort, debug ? 1 : 0);
        });
    }

    EngineTask changeOptions(SingboxConfigOption options) override
    {
        const std::string text = options.toJson().dump();
        return workerTask(m_bindings, [text](SingboxNativeLibrary& lib) {
            QByteArray buffer(text.data(), qsizetype(text.size()));
            return lib.changeConfigOptions(buffer.data());
        });
    }

    EngineTask start(QString configPath, bool disableMemoryLimit) override
    {
        loggy().debug("starting, memory limit: [" + flag(!disableMemoryLimit) + "]");
        return workerTask(m_bindings, [configPath, disableMemoryLimit](SingboxNativeLibrary& lib) {
            QByteArray path = configPath.toUtf8();
            return lib.start(path.data(), disableMemoryLimit ? 1 : 0);
        });
    }

    EngineTask restart(QString configPath, bool disableMemoryLimit) override
    {
        loggy().debug("restarting, memory limit: [" + flag(!disableMemoryLimit) + "]");
        return workerTask(m_bindings, [configPath, disableMemoryLimit](SingboxNativeLibrary& lib) {
            QByteArray path = configPath.toUtf8();
            return lib.restart(path.data(), disableMemoryLimit ? 1 : 0);
        });
    }

    EngineTask stop() override
    {
        return workerTask(m_bindings, [](SingboxNativeLibrary& lib) { return lib.stop(); });
    }

    EngineTask urlTest(QString groupTag) override
    {
        return workerTask(m_bindings, [groupTag](SingboxNativeLibrary& lib) {
            QByteArray tag = groupTag.toUtf8();
            return lib.urlTest(tag.data());
        });
    }

    std::shared_ptr<Stream<SingboxStatus>> watchStatus() override
    {
        if (!m_status) throw SingboxServiceError("the engine service is not initialized");
        return m_status;
    }

    std::shared_ptr<Stream<SingboxStats>> watchStats() override
    {
        auto cached = m_stats.lock();
        if (const auto client = m_statsClient.lock(); cached && client && client->running()) return cached;
        const Logger* log = &loggy();
        auto port = std::make_shared<ReceivePort>(QStringLiteral("stats"));
        auto client = std::make_shared<CommandClient>([port, bindings = m_bindings, log]() {
            log->debug("stopping stats command client");
            // The client stops before its port closes.
            const QString result = stopNow(bindings, kStatsCommand);
            if (!result.isEmpty()) log->error("error stopping stats client", result.toStdString());
            port->close();
        });
        auto stream =
            commandStream<SingboxStats>(port, client, [log](const PortMessage& m) { return statsEvent(m, *log); });
        const QString result = startNow(kStatsCommand, *port, *client);
        if (!result.isEmpty()) {
            loggy().error("error starting status command: " + result);
            throw SingboxServiceError(result.toStdString());
        }
        m_stats = stream;
        m_statsClient = client;
        return stream;
    }

    std::shared_ptr<Stream<std::vector<SingboxOutboundGroup>>> watchActiveGroups() override
    {
        const Logger* log = &Logger::named("FFISingboxService.[ActiveGroupsClient]");
        auto port = std::make_shared<ReceivePort>(QStringLiteral("active groups"));
        auto client = std::make_shared<CommandClient>([port, bindings = m_bindings, log]() {
            log->debug("stopping");
            // The port closes before the client stops.
            port->close();
            const QString result = stopNow(bindings, kActiveGroupsCommand);
            if (!result.isEmpty()) log->error("failed stopping: " + result);
        });
        auto stream = commandStream<std::vector<SingboxOutboundGroup>>(
            port, client, [log](const PortMessage& m) { return groupsEvent(m, *log); });
        const QString result = startNow(kActiveGroupsCommand, *port, *client);
        if (!result.isEmpty()) {
            log->error("error starting: " + result);
            throw SingboxServiceError(result.toStdString());
        }
        return stream;
    }

private:
    std::shared_ptr<SingboxBindings> m_bindings;
    std::unique_ptr<ReceivePort> m_statusReceiver;
    std::shared_ptr<StreamController<SingboxStatus>> m_status;
    /// The shared statistics stream while its client runs; nobody holding it lets it go.
    std::weak_ptr<StreamController<SingboxStats>> m_stats;
    std::weak_ptr<CommandClient> m_statsClient;

    /// Starts `command` on `port`, on this thread. A client that does not start closes its
    /// port and is not stopped; a raised error does the same and passes on.
    QString startNow(int command, ReceivePort& port, CommandClient& client)
    {
        QString result;
        try {
            result = callNow(m_bindings, [command, n = port.number()](SingboxNativeLibrary& lib) {
                return lib.startCommandClient(command, n);
            });
        } catch (...) {
            client.forget();
            port.close();
            throw;
        }
        if (!result.isEmpty()) {
            client.forget();
            port.close();
        }
        return result;
    }
};

} // namespace

std::shared_ptr<SingboxService> makeFFISingboxService(std::shared_ptr<SingboxBindings> bindings)
{
    return std::make_shared<FFISingboxService>(std::move(bindings));
}

const di::Provider<QString> singboxLibraryPathProvider("singboxLibraryPathProvider", [](di::Ref&) {
    return nativeLibraryPath(applicationDataFolder());
});

const di::Provider<std::shared_ptr<SingboxService>>
    singboxServiceProvider("singboxServiceProvider", [](di::Ref& ref) -> std::shared_ptr<SingboxService> {
        return makeFFISingboxService(std::make_shared<SingboxBindings>(ref.watch(singboxLibraryPathProvider)));
    });

} // namespace tavrel::engine
