// The connection repository and notifier, the service-running flag, the proxy repository and
// the active-proxy notifier with its keep-alive and URL-test throttle, over a fake engine
// service and a fake clock.
#include <QTemporaryDir>
#include <QTest>

#include "base/preferences/preference_store.h"
#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "engine/connection/connection_notifier.h"
#include "engine/options/config_options.h"
#include "engine/preferences/engine_preferences.h"
#include "engine/proxy/active_proxy_notifier.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::engine;

namespace {

using Groups = std::vector<SingboxOutboundGroup>;

/// An engine service that records its calls and answers from a table.
class FakeService final : public SingboxService {
public:
    std::shared_ptr<StreamController<SingboxStatus>> status =
        StreamController<SingboxStatus>::latest(SingboxStatus(SingboxStopped{}));
    QStringList calls;
    std::map<QString, QString> failures; // call name -> failure text
    int groupClients = 0;
    int groupClientsStarted = 0;
    std::vector<std::weak_ptr<StreamController<Groups>>> groupStreams;

    QCoro::Task<> init() override { co_return; }
    EngineTask setup(Directories, bool) override { return op("setup"); }
    EngineTask changeOptions(SingboxConfigOption o) override { return op("changeOptions:" + o.region); }
    EngineTask start(QString path, bool flag) override { return op("start:" + path + ":" + QString::number(flag)); }
    EngineTask restart(QString path, bool flag) override { return op("restart:" + path + ":" + QString::number(flag)); }
    EngineTask stop() override { return op("stop"); }
    EngineTask urlTest(QString tag) override { return op("urlTest:" + tag); }
    std::shared_ptr<Stream<SingboxStatus>> watchStatus() override { return status; }
    std::shared_ptr<Stream<SingboxStats>> watchStats() override { return StreamController<SingboxStats>::broadcast(); }
    std::shared_ptr<Stream<Groups>> watchActiveGroups() override
    {
        ++groupClients;
        ++groupClientsStarted;
        auto stream = StreamController<Groups>::broadcast();
        stream->setHooks({nullptr, [this]() { --groupClients; }});
        groupStreams.push_back(stream);
        return stream;
    }

    void pushGroups(const Groups& groups)
    {
        for (const auto& weak : groupStreams)
            if (auto s = weak.lock()) s->addValue(groups);
    }
    void pushStatus(SingboxStatus s) { status->addValue(std::move(s)); }

private:
    static QCoro::Task<EngineResult> record(FakeService* self, QString name)
    {
        self->calls << name;
        const QString op = name.section(':', 0, 0);
        if (auto it = self->failures.find(op); it != self->failures.end()) {
            if (it->second == "throw") throw std::runtime_error("library cannot be opened");
            co_return std::unexpected(it->second);
        }
        co_return EngineResult{};
    }
    EngineTask op(QString name)
    {
        return EngineTask([this, name]() { return record(this, name); });
    }
};

/// The active profile under the test's control.
class FakeProfiles final : public ProfileRepository {
public:
    std::shared_ptr<StreamController<ActiveProfileEvent>> stream =
        StreamController<ActiveProfileEvent>::latest(ActiveProfileEvent(std::nullopt));
    DeferredTask<void, ProfileFailure> init() override
    {
        return DeferredTask<void, ProfileFailure>([]() -> QCoro::Task<std::expected<void, ProfileFailure>> {
            co_return std::expected<void, ProfileFailure>{};
        });
    }
    std::shared_ptr<Stream<ActiveProfileEvent>> watchActiveProfile() override { return stream; }
    void activate(std::optional<QString> id)
    {
        if (!id) return stream->addValue(ActiveProfileEvent(std::nullopt));
        stream->addValue(
            ActiveProfileEvent(ProfileEntity(LocalProfile{*id, true, "p", QDateTime::currentDateTimeUtc()})));
    }
};

class FakePlatform final : public ConnectionPlatformSource {
public:
    bool elevated = false;
    int asked = 0;
    QCoro::Task<bool> checkPrivilege() override
    {
        ++asked;
        co_return elevated;
    }
};

class FailingOptions final : public ConfigOptionRepository {
public:
    DeferredTask<SingboxConfigOption, ConfigOptionFailure> getFullSingboxConfigOption() override
    {
        return DeferredTask<SingboxConfigOption, ConfigOptionFailure>(
            []() -> QCoro::Task<std::expected<SingboxConfigOption, ConfigOptionFailure>> {
                co_return std::unexpected(ConfigOptionFailure{"store gone", std::nullopt});
            });
    }
};

struct Harness {
    QTemporaryDir dir;
    FakeClock clock;
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<FakeProfiles> profiles = std::make_shared<FakeProfiles>();
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::vector<HapticImpact> impacts;
    std::unique_ptr<di::Container> c;

    explicit Harness(std::vector<di::Override> extra = {})
    {
        std::vector<di::Override> overrides{
            test::engineFoldersAt(dir.path()),
            preferenceStorageProvider.overrideWithValue(store),
            singboxServiceProvider.overrideWithValue(service),
            profileRepositoryProvider.overrideWithValue(profiles),
            connectionPlatformSourceProvider.overrideWithValue(platform),
            clockProvider.overrideWithValue(&clock),
            hapticPerformerProvider.overrideWithValue([this](HapticImpact i) { impacts.push_back(i); }),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        c = std::make_unique<di::Container>(std::move(overrides));
        test::await(c->future(appDirectoriesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
    }

    AsyncValue<ConnectionStatus> connection() { return c->read(connectionNotifierProvider); }
    QString connectionText()
    {
        const auto v = connection();
        if (auto s = v.valueOrNull()) return s->toString();
        if (auto e = v.errorOrNull()) return "error: " + QString::fromStdString(e->message);
        return "loading";
    }
    QString activeProxyText()
    {
        const auto v = c->read(activeProxyNotifierProvider);
        if (auto s = v.valueOrNull()) return s->toString();
        if (auto e = v.errorOrNull()) return "error: " + QString::fromStdString(e->message);
        return "loading";
    }
    /// Lets the container dispose what nobody listens to any more.
    void settle()
    {
        QCoreApplication::processEvents();
        c->collectUnused();
    }
};

SingboxOutboundGroup group(QString tag, ProxyType type, QString selected, std::vector<SingboxOutboundGroupItem> items)
{
    return SingboxOutboundGroup{std::move(tag), type, std::move(selected), std::move(items)};
}

const Groups kGroups{
    group("select", ProxyType::selector, "auto", {{"auto", ProxyType::urltest, 0}, {"node-1", ProxyType::vless, 80}}),
    group("auto", ProxyType::urltest, "node-1", {{"node-1", ProxyType::vless, 80}})};

} // namespace

class TestEngineConnection : public QObject {
    Q_OBJECT
private slots:
    void statusesBecomeTheNotifiersState()
    {
        Harness h;
        test::LogCapture logs;
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        QCOMPARE(h.connectionText(), "ConnectionStatus.disconnected(connectionFailure: null)");
        h.service->pushStatus(SingboxStarting{});
        QCOMPARE(h.connectionText(), "ConnectionStatus.connecting()");
        h.service->pushStatus(SingboxStarted{});
        QCOMPARE(h.connectionText(), "ConnectionStatus.connected()");
        QCOMPARE(logs.messages("ConnectionNotifier"),
                 (QStringList{"connection status: DISCONNECTED", "connection status: CONNECTING",
                              "connection status: CONNECTED"}));
        // Stopped without alert: no failure, and started_by_user stays unwritten.
        h.service->pushStatus(SingboxStopped{});
        QVERIFY(!h.store->get("started_by_user"));
    }

    void aFailedStopMarksTheConnectionAsNotStartedByTheUser()
    {
        Harness h;
        h.store->set("started_by_user", true);
        test::LogCapture logs;
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        h.service->pushStatus(SingboxStopped{SingboxAlert::requestVPNPermission, std::nullopt});
        QCOMPARE(
            h.connectionText(),
            "ConnectionStatus.disconnected(connectionFailure: ConnectionFailure.missingVpnPermission(message: null))");
        QVERIFY(logs.messages("ConnectionNotifier")
                    .last()
                    .endsWith("ConnectionFailure.missingVpnPermission(message: null)"));
        QCOMPARE(h.store->get("started_by_user"), std::optional<QVariant>(false));
    }

    void errorsOnTheStreamAreErrorStatesUntilTheNextStatus()
    {
        Harness h;
        QList<AsyncValue<bool>> running;
        auto keep = h.c->listen(
            serviceRunningProvider, [&](const AsyncValue<bool>& v) { running << v; }, true);
        QCOMPARE(running, (QList<AsyncValue<bool>>{AsyncValue<bool>::data(false)}));
        h.service->pushStatus(SingboxStarted{});
        h.service->status->addError(StreamError{"unexpected status [{}]", std::nullopt});
        QCOMPARE(h.connectionText(), "error: unexpected status [{}]");
        h.service->pushStatus(SingboxStarted{});
        h.service->pushStatus(SingboxStarted{});
        QCOMPARE(h.connectionText(), "ConnectionStatus.connected()");
        // false, true, false (the error), true: each change once.
        QCOMPARE(running,
                 (QList<AsyncValue<bool>>{AsyncValue<bool>::data(false), AsyncValue<bool>::data(true),
                                          AsyncValue<bool>::data(false), AsyncValue<bool>::data(true)}));
    }

    void anewConnectionGetsOneHeavyImpact()
    {
        Harness h;
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        h.service->pushStatus(SingboxStarting{});
        h.service->pushStatus(SingboxStarted{});
        h.service->pushStatus(SingboxStarted{});
        QCOMPARE(h.impacts, std::vector<HapticImpact>{HapticImpact::heavy});
        Harness quiet;
        quiet.store->set("haptic_feedback", false);
        auto keepQuiet = quiet.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        quiet.service->pushStatus(SingboxStarted{});
        QVERIFY(quiet.impacts.empty());
    }

    void aChangedActiveProfileReconnectsOrDisconnects()
    {
        Harness h;
        test::LogCapture logs;
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        h.profiles->activate(QString("p1"));
        h.service->pushStatus(SingboxStarted{});
        h.profiles->activate(QString("p2"));
        QCOMPARE(h.service->calls,
                 (QStringList{"changeOptions:other", "restart:" + h.dir.filePath("configs/p2.json") + ":1"}));
        QCOMPARE(h.store->get("started_by_user"), std::optional<QVariant>(true));
        h.profiles->activate(std::nullopt);
        QCOMPARE(h.service->calls.last(), "stop");
        QCOMPARE(h.platform->asked, 0); // TUN mode is off: the privilege is not asked for
        const QStringList lines = logs.messages("ConnectionNotifier");
        QVERIFY(lines.contains("active profile changed, reconnecting"));
        QVERIFY(lines.contains("no active profile, disconnecting"));
    }

    void nothingHappensUnlessConnected()
    {
        Harness h;
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        h.profiles->activate(QString("p1"));
        h.service->pushStatus(SingboxStarting{});
        h.profiles->activate(QString("p2"));
        test::await(h.c->notifier(connectionNotifierProvider)->reconnect(std::nullopt));
        QVERIFY(h.service->calls.isEmpty());
    }

    void aFailingOptionsReadStopsTheReconnect()
    {
        Harness h({configOptionRepositoryProvider.overrideWithValue(std::make_shared<FailingOptions>())});
        auto keep = h.c->listen(connectionNotifierProvider, [](const AsyncValue<ConnectionStatus>&) {});
        h.service->pushStatus(SingboxStarted{});
        test::await(
            h.c->notifier(connectionNotifierProvider)->reconnect(ProfileEntity(LocalProfile{"p", true, "p", {}})));
        QVERIFY(h.service->calls.isEmpty());
        const auto state = h.connection();
        const auto* error = state.errorOrNull();
        QVERIFY(error);
        QCOMPARE(failureOf<ConnectionFailure>(error->error), std::optional(ConnectionFailure(InvalidConfigOption{})));
        QCOMPARE(h.c->read(serviceRunningProvider), AsyncValue<bool>::data(false));
    }

    void disconnectInTunModeNeedsThePrivilege_data()
    {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("not elevated") << false << "ConnectionFailure.missingPrivilege()";
        QTest::newRow("elevated") << true << "";
    }
    void disconnectInTunModeNeedsThePrivilege()
    {
        QFETCH(bool, elevated);
        QFETCH(QString, outcome);
        Harness h;
        h.store->set("service-mode", "vpn");
        h.platform->elevated = elevated;
        test::LogCapture logs;
        const auto result = test::await(h.c->read(connectionRepositoryProvider)->disconnect().run());
        QCOMPARE(result ? QString() : result.error().toString(), outcome);
        QCOMPARE(h.platform->asked, 1);
        QCOMPARE(h.service->calls.contains("stop"), elevated);
        QCOMPARE(logs.messages("ConnectionRepositoryImpl").contains("missing privileges for tun mode"), !elevated);
    }

    void repositoryFailuresAreValues_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("apply");
        QTest::addColumn<QString>("reconnect");
        QTest::newRow("options refused") << "changeOptions"
                                         << "invalid options: x"
                                         << "ConnectionFailure.invalidConfigOption(message: invalid options: x)"
                                         << "ConnectionFailure.invalidConfigOption(message: invalid options: x)";
        QTest::newRow("restart refused") << "restart"
                                         << "read config: open"
                                         << ""
                                         << "ConnectionFailure.unexpected(error: read config: open, stackTrace: null)";
        QTest::newRow("library missing")
            << "changeOptions"
            << "throw"
            << "ConnectionFailure.unexpected(error: library cannot be opened, stackTrace: null)"
            << "ConnectionFailure.unexpected(error: library cannot be opened, stackTrace: null)";
    }
    void repositoryFailuresAreValues()
    {
        QFETCH(QString, failing);
        QFETCH(QString, text);
        QFETCH(QString, apply);
        QFETCH(QString, reconnect);
        Harness h;
        h.service->failures[failing] = text;
        auto repository = h.c->read(connectionRepositoryProvider);
        const auto applied = test::await(repository->applyConfigOption(SingboxConfigOption{}).run());
        QCOMPARE(applied ? QString() : applied.error().toString(), apply);
        const auto reconnected = test::await(repository->reconnect("p", false).run());
        QCOMPARE(reconnected ? QString() : reconnected.error().toString(), reconnect);
    }

    void proxyRepositoryTestsOnlyGroups()
    {
        Harness h;
        test::LogCapture logs;
        auto repository = h.c->read(proxyRepositoryProvider);
        QVERIFY(test::await(repository->urlTest("node-1").run()).has_value());
        QVERIFY(test::await(repository->urlTest("auto").run()).has_value());
        QCOMPARE(h.service->calls, (QStringList{"urlTest:select", "urlTest:auto"}));
        QCOMPARE(logs.messages("ProxyRepositoryImpl"), QStringList{"only proxy group can do url test"});
        h.service->failures["urlTest"] = "outbound group not found: select";
        const auto failed = test::await(repository->urlTest("select").run());
        QCOMPARE(failed.error().toString(),
                 "ProxyFailure.unexpected(error: outbound group not found: select, stackTrace: null)");
    }

    void proxyStreamErrorsAreFailureEventsAndTheStreamGoesOn()
    {
        Harness h;
        test::LogCapture logs;
        QStringList events;
        auto sub = h.c->read(proxyRepositoryProvider)
                       ->watchActiveProxies()
                       ->listen([&](const Stream<ActiveProxiesEvent>::Event& e) {
                           QVERIFY(e.has_value());
                           events << (*e ? QString::number((*e)->size()) + " groups" : (*e).error().toString());
                       });
        h.service->groupStreams.back().lock()->addError(StreamError{"invalid type", std::nullopt});
        h.service->pushGroups(kGroups);
        QCOMPARE(events, (QStringList{"ProxyFailure.unexpected(error: invalid type, stackTrace: null)", "2 groups"}));
        QVERIFY(logs.messages("ProxyRepositoryImpl").contains("error watching active proxies"));
        QCOMPARE(h.service->groupClients, 1);
        sub.cancel();
        QCOMPARE(h.service->groupClients, 0);
    }

    void activeProxyFollowsTheConnection()
    {
        Harness h;
        auto keep = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        QCOMPARE(h.activeProxyText(), "error: ProxyFailure.serviceNotRunning()");
        QCOMPARE(h.service->groupClientsStarted, 0);
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("select"));
        QVERIFY(h.service->calls.isEmpty()); // not connected: no engine call

        h.service->pushStatus(SingboxStarted{});
        QCOMPARE(h.activeProxyText(), "loading");
        QCOMPARE(h.service->groupClients, 1);
        h.service->pushGroups(kGroups);
        QCOMPARE(h.activeProxyText(),
                 "ProxyItemEntity(tag: auto, type: ProxyType.urltest, urlTestDelay: 0, selectedTag: node-1)");
        h.service->pushGroups({group("select", ProxyType::selector, "", {})});
        QCOMPARE(h.activeProxyText(), "error: no active proxy group with members");
        h.service->pushGroups({});
        QCOMPARE(h.activeProxyText(), "error: no active proxy group with members");

        // The connection goes down: rebuilt, and its engine client stopped.
        h.service->pushStatus(SingboxStopped{});
        QCOMPARE(h.activeProxyText(), "error: ProxyFailure.serviceNotRunning()");
        QCOMPARE(h.service->groupClients, 0);
    }

    void urlTestsAreThrottledToOneInTwoSeconds()
    {
        Harness h;
        auto keep = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        h.service->pushStatus(SingboxStarted{});
        h.service->pushGroups(kGroups);
        auto notifier = h.c->notifier(activeProxyNotifierProvider);
        test::LogCapture logs;

        test::await(notifier->urlTest("auto"));
        h.clock.advance(Millis(1500));
        test::await(notifier->urlTest("auto"));
        h.clock.advance(Millis(500)); // exactly 2 s after the run: still dropped
        test::await(notifier->urlTest("auto"));
        QCOMPARE(h.service->calls, QStringList{"urlTest:auto"});
        h.clock.advance(Millis(500)); // 2.5 s after the first
        test::await(notifier->urlTest("node-1"));
        QCOMPARE(h.service->calls, (QStringList{"urlTest:auto", "urlTest:select"}));
        QCOMPARE(logs.messages("ActiveProxyNotifier"),
                 (QStringList{"testing group: [auto]", "testing group: [node-1]", "only proxy group can do url test"}));
        // The heavy one came with the connection.
        QCOMPARE(h.impacts, (std::vector<HapticImpact>{HapticImpact::heavy, HapticImpact::light, HapticImpact::light}));
    }

    void aFailedThrottledTestReachesOnlyTheUncaughtErrorHandler()
    {
        Harness h;
        auto keep = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        h.service->pushStatus(SingboxStarted{});
        h.service->pushGroups(kGroups);
        h.service->failures["urlTest"] = "outbound group not found: auto";
        test::LogCapture logs;
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("auto"));
        QVERIFY(logs.messages("ActiveProxyNotifier").contains("error testing group"));
        QCOMPARE(logs.messages("app"),
                 QStringList{"PlatformDispatcherError: ProxyFailure.unexpected(error: outbound group not found: auto, "
                             "stackTrace: null)"});
    }

    void theNotifierOutlivesItsLastListenerByTwentySeconds()
    {
        Harness h;
        h.service->pushStatus(SingboxStarted{});
        auto first = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        h.service->pushGroups(kGroups);
        const auto* original = h.c->notifier(activeProxyNotifierProvider).get();
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("auto"));

        first.reset();
        h.settle();
        QVERIFY(!h.c->exists(activeProxyNotifierProvider));
        QCOMPARE(h.service->groupClients, 1); // kept with its engine client
        h.clock.advance(Millis(1'000));
        auto second = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        QCOMPARE(h.c->notifier(activeProxyNotifierProvider).get(), original);
        QCOMPARE(h.service->groupClientsStarted, 1);
        QCOMPARE(h.activeProxyText(),
                 "ProxyItemEntity(tag: auto, type: ProxyType.urltest, urlTestDelay: 0, selectedTag: node-1)");
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("auto")); // the same throttle: dropped
        QCOMPARE(h.service->calls.count("urlTest:auto"), 1);

        second.reset();
        h.settle();
        h.clock.advance(Millis(19'999));
        QCOMPARE(h.service->groupClients, 1);
        h.clock.advance(Millis(1));
        QCOMPARE(h.service->groupClients, 0);

        // A fresh notifier: a new engine client and a fresh throttle.
        auto third = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        QCOMPARE(h.service->groupClientsStarted, 2);
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("auto"));
        QCOMPARE(h.service->calls.count("urlTest:auto"), 1); // no groups yet: the state holds no data
        h.service->pushGroups(kGroups);
        h.clock.advance(Millis(2001));
        test::await(h.c->notifier(activeProxyNotifierProvider)->urlTest("auto"));
        QCOMPARE(h.service->calls.count("urlTest:auto"), 2);
    }

    void aKeptNotifierIsDroppedWhenTheConnectionChanges()
    {
        Harness h;
        h.service->pushStatus(SingboxStarted{});
        auto first = h.c->listen(activeProxyNotifierProvider, [](const AsyncValue<ProxyItemEntity>&) {});
        first.reset();
        h.settle();
        QCOMPARE(h.service->groupClients, 1);
        h.service->pushStatus(SingboxStopped{});
        QCOMPARE(h.service->groupClients, 0);
        QCOMPARE(h.clock.pending(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEngineConnection)
#include "tst_engine_connection.moc"
