#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/identity/app_info.h"
#include "base/platform/device_identifier.h"
#include "base/platform/package_info.h"
#include "app/core/settings/build_settings.h"
#include "engine/identity/app_info.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

Q_DECLARE_METATYPE(tavrel::Environment)

namespace {

const platform::PackageInfo kPackage{"Tavrel", "com.kestro.dovrem", "1.0.2", "102"};

std::vector<di::Override> identityOverrides(Environment env, bool packageFails = false)
{
    BuildSettings settings = BuildSettings::defaults();
    settings.appKey = "AbCd1234EfGh5678";
    return {environmentProvider.overrideWithValue(env), appKeyFromBuildSettings(),
            platform::packageInfoSourceProvider.overrideWithValue(
                std::make_shared<test::FakePackageInfo>(kPackage, packageFails)),
            platform::deviceInfoProvider.overrideWithValue(std::make_shared<test::FakeDeviceInfo>()),
            buildSettingsProvider.overrideWithValue(settings)};
}

/// A container with a memory store and the given device-identifier plug-in.
struct DeviceIdRig {
    FakeClock clock;
    std::shared_ptr<test::RecordingStore> store = std::make_shared<test::RecordingStore>();
    std::shared_ptr<test::FakeDeviceIdentifier> plugin;
    std::unique_ptr<di::Container> c;

    DeviceIdRig(Millis delay, std::optional<QString> answer)
        : plugin(std::make_shared<test::FakeDeviceIdentifier>(clock, delay, std::move(answer)))
    {
        c = std::make_unique<di::Container>(
            std::vector<di::Override>{preferenceStorageProvider.overrideWithValue(store),
                                      platform::deviceIdentifierProvider.overrideWithValue(plugin)});
    }
    /// Resolves, moving the fake clock on by `advance` meanwhile.
    QString resolve(Millis advance = Millis(0))
    {
        std::optional<QString> id;
        std::exception_ptr error;
        auto run = [](DeviceIdRig* rig, std::optional<QString>* out, std::exception_ptr* err) -> QCoro::Task<> {
            try {
                *out = co_await resolveDeviceId(*rig->c, rig->clock);
            } catch (...) {
                *err = std::current_exception();
            }
        };
        auto task = run(this, &id, &error);
        clock.advance(advance);
        QTest::qWaitFor([&] { return id || error; }, 2000);
        if (error) std::rethrow_exception(error);
        return id.value_or("<unfinished>");
    }
};

const QRegularExpression kHex64("^[0-9a-f]{64}$");

} // namespace

class TestAppIdentity : public QObject {
    Q_OBJECT
private slots:
    void appInfoRecord()
    {
        di::Container c(identityOverrides(Environment::prod));
        const AppInfoEntity info = test::await(c.future(appInfoProvider));
        QCOMPARE(info.name, QStringLiteral("Tavrel"));
        QCOMPARE(info.version, QStringLiteral("1.0.2"));
        QCOMPARE(info.buildNumber, QStringLiteral("102"));
        QCOMPARE(info.packageName, QStringLiteral("com.kestro.dovrem"));
        QCOMPARE(info.release, Release::general);
        QCOMPARE(info.operatingSystem, QStringLiteral("windows"));
        QCOMPARE(info.operatingSystemVersion, QStringLiteral("Windows 10 Pro 10.0 (Build 19045)"));
        QCOMPARE(info.environment, Environment::prod);
        QCOMPARE(info.channel, QStringLiteral("main"));
        QCOMPARE(info.adChannel, QStringLiteral("official"));
        QCOMPARE(info.appKey, QStringLiteral("AbCd1234EfGh5678"));
        AppInfoEntity other = info;
        other.adChannel = "x";
        QVERIFY(!(other == info));
    }

    void aPackageInformationFailureFailsAppInfo()
    {
        di::Container c(identityOverrides(Environment::prod, true));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(c.future(appInfoProvider)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(c.future(engine::appInfoProvider)));
    }

    void presentVersion_data()
    {
        QTest::addColumn<Environment>("env");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prod") << Environment::prod << "1.0.2";
        QTest::newRow("dev") << Environment::dev << "1.0.2 dev";
    }
    void presentVersion()
    {
        QFETCH(Environment, env);
        QFETCH(QString, expected);
        AppInfoEntity info;
        info.version = "1.0.2";
        info.environment = env;
        QCOMPARE(info.presentVersion(), expected);
    }

    void releaseReading()
    {
        QCOMPARE(readRelease(""), Release::general);
        QCOMPARE(readRelease("google-play"), Release::googlePlay);
        QCOMPARE(readRelease("googlePlay"), Release::general);
        QCOMPARE(readRelease(buildReleaseSetting()), Release::general);
    }

    void engineIdentity()
    {
        di::Container c(identityOverrides(Environment::dev));
        const engine::AppInfoEntity info = test::await(c.future(engine::appInfoProvider));
        QCOMPARE(info.packageName, QStringLiteral("com.kestro.dovrem"));
        QCOMPARE(info.userAgent(), QStringLiteral("CorlixNext/1.0.2 (windows) like ClashMeta v2ray sing-box"));
        // The log's system line names the system the program runs on; the user agent keeps
        // what the client tells the service.
        QCOMPARE(info.format(),
                 QStringLiteral("Tavrel v1.0.2 (102) [dev]\ngeneral release\n") + platform::operatingSystemName()
                     + QStringLiteral(" [Windows 10 Pro 10.0 (Build 19045)]"));
#ifdef Q_OS_LINUX
        QCOMPARE(platform::operatingSystemName(), QStringLiteral("linux"));
#endif
    }

    // One environment, one record and one preference store serve both packages: the engine
    // package's start-up and the application's see the same values, the key included.
    void bothPackagesShareOneIdentityAndOneStore()
    {
        test::LogCapture logs;
        auto store = std::make_shared<test::RecordingStore>();
        auto overrides = identityOverrides(Environment::dev);
        overrides.push_back(preferenceStorageProvider.overrideWithValue(store));
        di::Container c(overrides);
        const engine::AppInfoEntity engineInfo = test::await(c.future(engine::appInfoProvider));
        QCOMPARE(engineInfo.appKey, QStringLiteral("AbCd1234EfGh5678"));
        QCOMPARE(engineInfo.environment, Environment::dev);
        QCOMPARE(test::await(c.future(appInfoProvider)), engineInfo);
        QCOMPARE(c.read(engine::environmentProvider), c.read(environmentProvider));

        const auto engineStore = test::await(c.future(engine::sharedPreferencesProvider));
        QCOMPARE(test::await(c.future(sharedPreferencesProvider)).get(), engineStore.get());
        QCOMPARE(logs.messages("preferences").count(QStringLiteral("initializing preferences")), 1);

        // Without the application's key the record carries none: the engine package has none.
        di::Container engineOnly(
            {environmentProvider.overrideWithValue(Environment::prod),
             platform::packageInfoSourceProvider.overrideWithValue(
                 std::make_shared<test::FakePackageInfo>(kPackage, false)),
             platform::deviceInfoProvider.overrideWithValue(std::make_shared<test::FakeDeviceInfo>())});
        QCOMPARE(test::await(engineOnly.future(engine::appInfoProvider)).appKey, QString());
    }

    void thePluginsIdentifierIsUsedWhenItAnswersInTime()
    {
        const QString udid = platform::sha256Hex("machine-1");
        DeviceIdRig rig(Millis(4999), udid);
        QCOMPARE(rig.resolve(Millis(4999)), udid);
        QVERIFY(rig.store->ops.isEmpty());
        QVERIFY(kHex64.match(udid).hasMatch());
    }

    void aFailingPluginFallsBackToOneStoredRandomIdentifier()
    {
        DeviceIdRig rig(Millis(0), std::nullopt);
        test::LogCapture logs;
        const QString first = rig.resolve();
        QVERIFY(kHex64.match(first).hasMatch());
        QCOMPARE(rig.store->get(kFallbackDeviceIdKey)->toString(), first);
        QCOMPARE(logs.messages("bootstrap"), QStringList{"device_id vespral_udid fallback: getUDID failed"});

        // The next start with the same failure reuses it and stores nothing.
        rig.store->ops.clear();
        QCOMPARE(rig.resolve(), first);
        QVERIFY(rig.store->ops.isEmpty());
    }

    void aSlowPluginIsNotAwaitedPastFiveSeconds()
    {
        DeviceIdRig rig(Millis(6000), platform::sha256Hex("machine-1"));
        test::LogCapture logs;
        const QString id = rig.resolve(Millis(5000));
        QVERIFY(id != platform::sha256Hex("machine-1"));
        QVERIFY(kHex64.match(id).hasMatch());
        QVERIFY(logs.messages("bootstrap").first().startsWith("device_id vespral_udid fallback: TimeoutException"));

        // The plug-in's late answer is dropped: the fallback stays the device id.
        const auto stored = rig.store->get(kFallbackDeviceIdKey);
        rig.clock.advance(Millis(1000));
        QCOMPARE(rig.store->get(kFallbackDeviceIdKey), stored);
    }

    void anEmptyStoredFallbackCountsAsMissing()
    {
        DeviceIdRig rig(Millis(0), std::nullopt);
        rig.store->set(kFallbackDeviceIdKey, QString());
        const QString id = rig.resolve();
        QVERIFY(kHex64.match(id).hasMatch());
        QCOMPARE(rig.store->get(kFallbackDeviceIdKey)->toString(), id);
    }

    void aFallbackThatCannotBeStoredFailsTheStep()
    {
        DeviceIdRig rig(Millis(0), std::nullopt);
        rig.store->refuseWrites = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.resolve());
        QCOMPARE(rig.c->read(deviceIdProvider), QString());
    }

    void theSystemPluginHashesTheMachineIdentifier()
    {
        QCOMPARE(platform::sha256Hex("abc"),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
};

QTEST_MAIN(TestAppIdentity)
#include "tst_app_identity.moc"
