#pragma once

// Fakes for the VPN connection's tests: an engine service whose status the test pushes, the
// engine package's other dependencies, a TUN service over scripted operations, and node data
// answered from the test.

#include <QTemporaryDir>

#include "base/async/latch.h"
#include "base/preferences/preference_store.h"
#include "app/core/settings/build_settings.h"
#include "app/core/vpn/desktop_tun_service.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/node/data/node_datasource.h"
#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "engine/connection/connection_notifier.h"
#include "engine/connection/connection_repository.h"
#include "engine/directories/app_directories.h"
#include "engine/preferences/engine_preferences.h"
#include "engine/profile/profile_repository.h"
#include "engine/service/singbox_service.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/await.h"

namespace tavrel::test {

using Groups = std::vector<engine::SingboxOutboundGroup>;

/// An engine service that records its calls; the test pushes its statuses.
class FakeEngine final : public engine::SingboxService {
public:
    std::shared_ptr<engine::StreamController<engine::SingboxStatus>> status =
        engine::StreamController<engine::SingboxStatus>::latest(engine::SingboxStatus(engine::SingboxStopped{}));
    QStringList calls;
    std::map<QString, QString> failures;
    std::vector<std::weak_ptr<engine::StreamController<Groups>>> groupStreams;

    QCoro::Task<> init() override { co_return; }
    engine::EngineTask setup(engine::Directories, bool) override { return op("setup"); }
    engine::EngineTask changeOptions(engine::SingboxConfigOption o) override { return op("changeOptions:" + o.region); }
    engine::EngineTask start(QString path, bool) override { return op("start:" + path); }
    engine::EngineTask restart(QString path, bool) override { return op("restart:" + path); }
    engine::EngineTask stop() override { return op("stop"); }
    engine::EngineTask urlTest(QString tag) override { return op("urlTest:" + tag); }
    std::shared_ptr<engine::Stream<engine::SingboxStatus>> watchStatus() override { return status; }
    std::shared_ptr<engine::Stream<engine::SingboxStats>> watchStats() override
    {
        return engine::StreamController<engine::SingboxStats>::broadcast();
    }
    std::shared_ptr<engine::Stream<Groups>> watchActiveGroups() override
    {
        auto stream = engine::StreamController<Groups>::broadcast();
        groupStreams.push_back(stream);
        return stream;
    }
    void push(engine::SingboxStatus s) { status->addValue(std::move(s)); }
    /// The engine's active groups, to every client that watches them.
    void pushGroups(const Groups& groups)
    {
        for (const auto& weak : groupStreams)
            if (auto s = weak.lock()) s->addValue(groups);
    }

private:
    static QCoro::Task<engine::EngineResult> record(FakeEngine* self, QString name)
    {
        self->calls << name;
        if (auto it = self->failures.find(name.section(':', 0, 0)); it != self->failures.end())
            co_return std::unexpected(it->second);
        co_return engine::EngineResult{};
    }
    engine::EngineTask op(QString name)
    {
        return engine::EngineTask([this, name]() { return record(this, name); });
    }
};

class NoProfiles final : public engine::ProfileRepository {
public:
    std::shared_ptr<engine::StreamController<engine::ActiveProfileEvent>> stream =
        engine::StreamController<engine::ActiveProfileEvent>::latest(engine::ActiveProfileEvent(std::nullopt));
    engine::DeferredTask<void, engine::ProfileFailure> init() override
    {
        return engine::DeferredTask<void, engine::ProfileFailure>(
            []() -> QCoro::Task<std::expected<void, engine::ProfileFailure>> {
                co_return std::expected<void, engine::ProfileFailure>{};
            });
    }
    std::shared_ptr<engine::Stream<engine::ActiveProfileEvent>> watchActiveProfile() override { return stream; }
};

class ElevatedPlatform final : public engine::ConnectionPlatformSource {
public:
    QCoro::Task<bool> checkPrivilege() override { co_return true; }
};

/// Node data answered by the test; records the reports.
class FakeNodeSource final : public node::NodeDetailDatasource {
public:
    FakeNodeSource() : node::NodeDetailDatasource(nullptr) { }
    api::Result<std::vector<node::NodeDetail>> nodes;
    api::Result<node::ConnectionConfig> started = node::ConnectionConfig{{}, {}, {}, 0, 4242};
    QStringList reports;
    /// When set, node lists wait for it.
    std::shared_ptr<Latch> gate;
    /// When set, stop reports wait for it.
    std::shared_ptr<Latch> stopGate;
    /// What stop reports are answered with.
    api::Result<api::Done> stopped = api::Done{};

    QCoro::Task<api::Result<std::vector<node::NodeDetail>>> getNodeList(QString lineId) override
    {
        reports << "nodes:" + lineId;
        if (const auto g = gate) co_await g->wait();
        co_return api::Result<std::vector<node::NodeDetail>>(nodes);
    }
    QCoro::Task<api::Result<std::vector<node::NodeDetail>>> getAutoNodeList() override
    {
        reports << "auto";
        co_return api::Result<std::vector<node::NodeDetail>>(nodes);
    }
    /// When set, each start report waits for its own latch (in `heldStarts`, in order) and is
    /// answered with the connection id 5000 + its number.
    bool holdStarts = false;
    std::vector<std::shared_ptr<Latch>> heldStarts;
    QCoro::Task<api::Result<node::ConnectionConfig>> startConnect(qint64 id) override
    {
        reports << "start:" + QString::number(id);
        if (!holdStarts) co_return api::Result<node::ConnectionConfig>(started);
        const auto held = heldStarts.emplace_back(std::make_shared<Latch>());
        const qint64 connectId = 5000 + qint64(heldStarts.size());
        co_await held->wait();
        co_return api::Result<node::ConnectionConfig>(node::ConnectionConfig{{}, {}, {}, 0, connectId});
    }
    QCoro::Task<api::Result<api::Done>> stopConnect(QString id) override
    {
        reports << "stop:" + id;
        if (const auto g = stopGate) co_await g->wait();
        co_return api::Result<api::Done>(stopped);
    }
};

/// The service's region list, answered by the test: one region with the line "hk-100".
class FakeRegionSource final : public node::NodeDatasource {
public:
    FakeRegionSource() : node::NodeDatasource(nullptr)
    {
        node::Region region;
        region.countryName = QStringLiteral("香港");
        node::Line line;
        line.lineId = QStringLiteral("hk-100");
        region.lines.push_back(line);
        regions = std::vector<node::Region>{region};
    }
    api::Result<std::vector<node::Region>> regions;
    int asked = 0;
    QCoro::Task<api::Result<std::vector<node::Region>>> getRegionList() override
    {
        ++asked;
        co_return api::Result<std::vector<node::Region>>(regions);
    }
};

/// The TUN service's engine: each call answers from the test's script.
class ScriptedRuntime final : public vpn::DesktopTunRuntime {
public:
    std::optional<QString> startFailure;
    std::optional<QString> stopFailure;
    std::function<void()> onStart;
    std::function<void()> onStop;
    /// When set, a start goes on only once it fires (an engine slow to come up).
    Latch* holdStart = nullptr;
    /// When set, a stop goes on only once it fires (an engine stop that does not return).
    Latch* holdStop = nullptr;
    QStringList calls;
    QCoro::Task<std::optional<QString>> start(QString path) override
    {
        calls << "start:" + path;
        if (holdStart) co_await holdStart->wait();
        if (onStart) onStart();
        co_return std::optional<QString>(startFailure);
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        calls << "stop";
        if (holdStop) co_await holdStop->wait();
        if (onStop) onStop();
        co_return std::optional<QString>(stopFailure);
    }
    QCoro::Task<std::optional<QString>> stopWithoutHelper() override
    {
        calls << "stopWithoutHelper";
        if (onStop) onStop();
        co_return std::optional<QString>(stopFailure);
    }

    /// The engine's status follows each start and stop, as the library's does.
    void drive(const std::shared_ptr<FakeEngine>& engine)
    {
        onStart = [engine] {
            engine->push(engine::SingboxStarting{});
            engine->push(engine::SingboxStarted{});
        };
        onStop = [engine] {
            engine->push(engine::SingboxStopping{});
            engine->push(engine::SingboxStopped{});
        };
    }
};

/// The helper's end as the test drives it: the watch the session asked for (when the test
/// offers one), and how many looks at the port were made.
struct HelperWatchFake {
    /// Whether the helper's end can be watched; otherwise the session looks from time to time.
    bool offered = false;
    /// Whether the helper answers when asked (a stopped process keeps its port but is silent).
    bool answering = true;
    std::function<void()> ended;
    int watches = 0;
    int probes = 0;
    /// Requests to stop a tunnel of ours at the helper.
    int stopsAsked = 0;
    /// Fires the watch as the helper's end would.
    void end()
    {
        if (const auto fn = std::exchange(ended, nullptr)) fn();
    }
};

/// Helper operations of a helper that is ready, or missing; `owner` is who holds its port.
inline vpn::DesktopTunOperations
helperOperations(bool present, std::shared_ptr<bool> listening = std::make_shared<bool>(true),
                 std::shared_ptr<vpn::DesktopTunPortOwner> owner =
                     std::make_shared<vpn::DesktopTunPortOwner>(vpn::DesktopTunPortOwner::helper),
                 std::shared_ptr<HelperWatchFake> watch = std::make_shared<HelperWatchFake>())
{
    vpn::DesktopTunOperations ops;
    ops.inspectHelper = [present]() -> QCoro::Task<vpn::DesktopTunHelperInspection> {
        co_return vpn::DesktopTunHelperInspection{present ? vpn::DesktopTunHelperInspectionStatus::ready
                                                          : vpn::DesktopTunHelperInspectionStatus::missing,
                                                  std::nullopt};
    };
    ops.readRouteTable = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    ops.isPortOpen = [listening, watch](int) -> QCoro::Task<bool> {
        ++watch->probes;
        co_return *listening;
    };
    ops.inspectPortOwner = [owner](int) -> QCoro::Task<vpn::DesktopTunPortOwner> { co_return *owner; };
    ops.watchHelperEnd = [watch](std::function<void()> ended) -> std::unique_ptr<QObject> {
        if (!watch->offered) return nullptr;
        ++watch->watches;
        watch->ended = std::move(ended);
        // Ending the watch drops the callback, as the real watch does.
        auto handle = std::make_unique<QObject>();
        QObject::connect(handle.get(), &QObject::destroyed, [watch]() { watch->ended = nullptr; });
        return handle;
    };
    ops.launchHelper = []() -> QCoro::Task<vpn::DesktopTunHelperLaunchResult> {
        co_return vpn::DesktopTunHelperLaunchResult{vpn::DesktopTunHelperLaunchStatus::alreadyRunning, std::nullopt,
                                                    std::nullopt};
    };
    ops.readHelperLogTail = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    ops.askHelperTunnel = [watch](int) -> QCoro::Task<std::optional<vpn::HelperTunnelState>> {
        if (!watch->answering) co_return std::nullopt;
        co_return vpn::HelperTunnelState::down;
    };
    // The engine's own stop took the tunnel down: a helper that answers holds none.
    ops.stopHelperTunnel = [watch](int) -> QCoro::Task<vpn::HelperTunnelStop> {
        ++watch->stopsAsked;
        co_return watch->answering ? vpn::HelperTunnelStop::none : vpn::HelperTunnelStop::failed;
    };
    return ops;
}

inline node::NodeDetail sampleNode(qint64 id, QString kind = QStringLiteral("vless"),
                                   QString host = QStringLiteral("127.0.0.1"))
{
    node::NodeDetail n;
    n.id = id;
    n.host = host;
    n.connPort = 20800 + int(id % 100);
    n.wgKey = QStringLiteral("key-%1").arg(id);
    n.nodeTypeClient = kind;
    return n;
}

/// The VPN notifier's surroundings as the tests fake them: a folder, a fake clock, an engine
/// whose status follows the scripted TUN runtime, a memory store and node data from the test.
struct FakeVpn {
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<FakeNodeSource> nodes = std::make_shared<FakeNodeSource>();
    std::shared_ptr<FakeRegionSource> regions = std::make_shared<FakeRegionSource>();
    std::shared_ptr<ScriptedRuntime> runtime = std::make_shared<ScriptedRuntime>();
    /// Read when the TUN service is made.
    bool helperPresent = true;
    /// Whether the helper's port answers a probe.
    std::shared_ptr<bool> helperListening = std::make_shared<bool>(true);
    /// Who holds the helper's port.
    std::shared_ptr<vpn::DesktopTunPortOwner> helperOwner =
        std::make_shared<vpn::DesktopTunPortOwner>(vpn::DesktopTunPortOwner::helper);
    /// The watch on the helper's end.
    std::shared_ptr<HelperWatchFake> helperWatch = std::make_shared<HelperWatchFake>();
    /// The TUN service's clock (its waits and its looks at a tunnel left at the helper).
    Clock* tunClock = &Clock::system();

    FakeVpn() { runtime->drive(engine); }

    /// The container's overrides; `transport` sees each switch of the API client's transport.
    std::vector<di::Override> overrides(std::function<void(bool)> transport = [](bool) {})
    {
        return {
            engineFoldersAt(dir.path()),
            preferenceStorageProvider.overrideWithValue(store),
            engine::singboxServiceProvider.overrideWithValue(engine),
            engine::profileRepositoryProvider.overrideWithValue(std::make_shared<NoProfiles>()),
            engine::connectionPlatformSourceProvider.overrideWithValue(std::make_shared<ElevatedPlatform>()),
            clockProvider.overrideWithValue(&clock),
            node::nodeDetailDatasourceProvider.overrideWithValue(nodes),
            node::nodeDatasourceProvider.overrideWithValue(regions),
            vpn::vpnDesktopTunServiceProvider.overrideWith([this](di::Ref&) {
                return std::make_shared<vpn::DesktopTunService>(
                    vpn::DesktopTunPlatform::linuxDesktop, runtime,
                    helperOperations(helperPresent, helperListening, helperOwner, helperWatch), *tunClock, 18020, 2,
                    Millis(1));
            }),
            vpn::vpnTransportSwitchProvider.overrideWithValue(std::move(transport)),
            vpn::vpnApiHostProvider.overrideWithValue(QStringLiteral("api.test")),
        };
    }
};

} // namespace tavrel::test
