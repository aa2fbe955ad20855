#include <QSignalSpy>
#include <QTest>

#include "base/di/container.h"
#include "base/di/distinct_provider.h"
#include "base/di/listen_afresh.h"
#include "app/core/identity/app_info.h"
#include "engine/identity/app_info.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::di;
using tavrel::test::await;

namespace {

std::vector<std::string> g_events;

class Counter final : public Notifier<int> {
public:
    using Notifier<int>::Notifier;
    void increment() { setState(state() + 1); }
};

const NotifierProvider<Counter> counterProvider("counterProvider", [](Ref&) { return std::make_shared<Counter>(0); });

const Provider<int> doubledProvider("doubledProvider", [](Ref& ref) {
    const int v = ref.watch(counterProvider) * 2;
    g_events.push_back("build doubled " + std::to_string(v));
    ref.onDispose([v] { g_events.push_back("dispose doubled " + std::to_string(v)); });
    return v;
});

const Provider<std::string> labelProvider("labelProvider", [](Ref& ref) {
    const auto text = "n=" + std::to_string(ref.watch(doubledProvider));
    ref.onDispose([] { g_events.push_back("dispose label"); });
    return text;
});

const Provider<int> baseProvider("baseProvider", [](Ref& ref) {
    ref.onDispose([] { g_events.push_back("dispose base"); });
    return 1;
});
const Provider<int> middleProvider("middleProvider", [](Ref& ref) {
    ref.onDispose([] { g_events.push_back("dispose middle"); });
    return ref.watch(baseProvider) + 1;
});
const Provider<int> topProvider("topProvider", [](Ref& ref) {
    ref.onDispose([] { g_events.push_back("dispose top"); });
    return ref.watch(middleProvider) + 1;
});

const Provider<int> autoProvider(
    "autoProvider",
    [](Ref& ref) {
        g_events.push_back("build auto");
        ref.onDispose([] { g_events.push_back("dispose auto"); });
        return 7;
    },
    Lifetime::AutoDispose);

extern const Provider<int> loopB;
const Provider<int> loopA("loopA", [](Ref& ref) { return ref.watch(loopB); });
const Provider<int> loopB("loopB", [](Ref& ref) { return ref.watch(loopA); });

int g_asyncRuns = 0;
const FutureProvider<QString> greetingProvider("greetingProvider", [](Ref) -> QCoro::Task<QString> {
    ++g_asyncRuns;
    co_return QStringLiteral("hello");
});
const FutureProvider<QString> brokenProvider("brokenProvider", [](Ref) -> QCoro::Task<QString> {
    throw std::runtime_error("service down");
    co_return QString();
});

// A sign-in in small: the flag pages follow, and a client made from a setting that lets only
// real changes through (the API client and its token).
const Provider<bool> signedInProvider("signedInProvider", [](Ref& ref) { return ref.watch(counterProvider) > 0; });
const DistinctProvider<int> tokenProvider("tokenProvider", [](Ref& ref) { return ref.watch(counterProvider); });
const Provider<std::string> clientProvider("clientProvider", [](Ref& ref) {
    return "client with token " + std::to_string(ref.watch(tokenProvider));
});

} // namespace

class TestContainer : public QObject {
    Q_OBJECT
private slots:
    void init() { g_events.clear(); }

    void overridesReplaceValuesAndScopesDelegate()
    {
        Container root({counterProvider.overrideWith([](Ref&) { return std::make_shared<Counter>(5); })});
        QCOMPARE(root.read(doubledProvider), 10);

        // A scope with its own override owns that value; everything else is the parent's.
        Container scope({doubledProvider.overrideWithValue(100)}, &root);
        QCOMPARE(scope.read(doubledProvider), 100);
        QCOMPARE(scope.read(counterProvider), 5);
        QCOMPARE(scope.notifier(counterProvider).get(), root.notifier(counterProvider).get());
        QCOMPARE(root.read(doubledProvider), 10);
    }

    void environmentMustBeOverridden()
    {
        Container bare;
        for (auto* read : {+[](Container& c) { c.read(tavrel::environmentProvider); },
                           +[](Container& c) { c.read(tavrel::engine::environmentProvider); }}) {
            try {
                read(bare);
                QFAIL("reading without the override must fail");
            } catch (const ProviderError& e) {
                QCOMPARE(QString(e.what()), QStringLiteral("override environmentProvider"));
            }
        }
        Container set({tavrel::environmentProvider.overrideWithValue(Environment::prod)});
        QCOMPARE(set.read(tavrel::environmentProvider), Environment::prod);
        // One override serves both packages.
        QCOMPARE(set.read(tavrel::engine::environmentProvider), Environment::prod);
    }

    void dependentsRebuildWhenWatchedStateChanges()
    {
        Container c;
        std::vector<std::string> seen;
        auto sub = c.listen(labelProvider, [&](const std::string& v) { seen.push_back(v); });
        QCOMPARE(c.read(labelProvider), std::string("n=0"));

        c.notifier(counterProvider)->increment();
        QCOMPARE(c.read(labelProvider), std::string("n=2"));
        QCOMPARE(seen, std::vector<std::string>{"n=2"});
        // Every stale value is disposed, dependents first, before anything is rebuilt.
        QCOMPARE(
            g_events,
            (std::vector<std::string>{"build doubled 0", "dispose label", "dispose doubled 0", "build doubled 2"}));
    }

    // A page that a change of the sign-in flag brings up reads the client at once: it must get
    // the client of the new token, not the one that the same change is about to replace (whose
    // requests the replacement cancels).
    void listenersReadValuesSettledByTheSameChange()
    {
        Container c;
        std::vector<std::string> seenByPage;
        auto page = c.listen(signedInProvider, [&](const bool& signedIn) {
            if (signedIn) seenByPage.push_back(c.read(clientProvider));
        });
        std::vector<std::string> clients;
        auto holder = c.listen(clientProvider, [&](const std::string& client) { clients.push_back(client); });
        QCOMPARE(c.read(clientProvider), std::string("client with token 0"));

        c.notifier(counterProvider)->increment();
        QCOMPARE(seenByPage, std::vector<std::string>{"client with token 1"});
        QCOMPARE(clients, std::vector<std::string>{"client with token 1"});
        QCOMPARE(c.read(clientProvider), std::string("client with token 1"));
    }

    void invalidateRebuildsOnlyWhenWatched()
    {
        Container c;
        c.read(doubledProvider);
        g_events.clear();
        c.invalidate(doubledProvider);
        QCOMPARE(g_events, std::vector<std::string>{"dispose doubled 0"});
        QCOMPARE(c.read(doubledProvider), 0); // rebuilt on demand
        QCOMPARE(g_events.back(), std::string("build doubled 0"));
    }

    void disposalRunsDependentsFirst()
    {
        {
            Container c;
            QCOMPARE(c.read(topProvider), 3);
        }
        QCOMPARE(g_events, (std::vector<std::string>{"dispose top", "dispose middle", "dispose base"}));
    }

    void autoDisposeFollowsTheLastReader()
    {
        Container c;
        {
            auto sub = c.listen(autoProvider, [](const int&) {});
            QCoreApplication::processEvents();
            QVERIFY(c.exists(autoProvider));
        }
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(autoProvider));
        QCOMPARE(g_events, (std::vector<std::string>{"build auto", "dispose auto"}));

        // A plain read keeps nothing alive past the current turn of the loop; a kept-alive one stays.
        c.read(autoProvider);
        c.read(counterProvider);
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(autoProvider));
        QVERIFY(c.exists(counterProvider));
    }

    // Each visit of a page loads afresh even while the last visit's page is still leaving:
    // that page follows the new value, and the old one is disposed once.
    void listenAfreshBuildsAnewWhileAnEarlierReaderHolds()
    {
        Container c;
        int leavingSaw = 0, comingSaw = 0;
        auto leaving = c.listen(autoProvider, [&](const int&) { ++leavingSaw; });
        auto coming = listenAfresh(
            c, autoProvider, [&](const int&) { ++comingSaw; }, true);
        QCOMPARE(g_events, (std::vector<std::string>{"build auto", "dispose auto", "build auto"}));
        QCOMPARE(leavingSaw, 1);
        QCOMPARE(comingSaw, 1);
        leaving = {};
        QCoreApplication::processEvents();
        QVERIFY(c.exists(autoProvider));

        // Alone, it builds once, as listen() does.
        coming = {};
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(autoProvider));
        g_events.clear();
        auto again = listenAfresh(c, autoProvider, [](const int&) {});
        QCOMPARE(g_events, (std::vector<std::string>{"build auto"}));

        // A value kept for the whole run is not built again.
        g_events.clear();
        auto kept = c.listen(baseProvider, [](const int&) {});
        auto next = listenAfresh(c, baseProvider, [](const int&) {});
        QCOMPARE(g_events, (std::vector<std::string>{}));
    }

    void circularDependencyIsAnError()
    {
        Container c;
        QVERIFY_THROWS_EXCEPTION(ProviderError, c.read(loopA));
        // The failed build leaves nothing half-made behind; a second read fails the same way.
        QVERIFY_THROWS_EXCEPTION(ProviderError, c.read(loopA));
    }

    void asyncProvidersLoadOnceAndCarryErrors()
    {
        Container c;
        g_asyncRuns = 0;
        QCOMPARE(await(c.future(greetingProvider)), QStringLiteral("hello"));
        QCOMPARE(await(c.future(greetingProvider)), QStringLiteral("hello"));
        QCOMPARE(g_asyncRuns, 1);
        QVERIFY(c.read(greetingProvider).hasValue());

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(c.future(brokenProvider)));
        QCOMPARE(QString::fromStdString(c.read(brokenProvider).errorOrNull()->message), QStringLiteral("service down"));

        Container overridden({greetingProvider.overrideWithValue(QStringLiteral("hi"))});
        QCOMPARE(await(overridden.future(greetingProvider)), QStringLiteral("hi"));
    }
};

QTEST_GUILESS_MAIN(TestContainer)
#include "tst_container.moc"
