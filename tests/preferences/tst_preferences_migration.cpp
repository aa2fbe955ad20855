#include <QTemporaryDir>
#include <QTest>

#include "app/core/identity/app_info.h"
#include "base/json/json_reader.h"
#include "engine/bootstrap/engine_bootstrap.h"
#include "engine/identity/app_info.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/fake_folders.h"
#include "tests/support/log_capture.h"
#include "tests/support/stdout_capture.h"

using namespace tavrel;
using engine::PreferencesMigration;
using engine::PreferencesVersion1Migration;

namespace {

/// A store holding the members of a JSON object (texts, booleans, integers).
std::shared_ptr<test::RecordingStore> storeOf(const char* jsonText)
{
    auto store = std::make_shared<test::RecordingStore>();
    const json::Json doc = json::Json::parse(jsonText);
    for (const auto& [k, v] : doc.items()) {
        const QString key = QString::fromStdString(k);
        if (v.is_string()) store->set(key, QString::fromStdString(v.get<std::string>()));
        else if (v.is_boolean()) store->set(key, v.get<bool>());
        else store->set(key, QVariant::fromValue(v.get<qint64>()));
    }
    store->ops.clear();
    return store;
}

/// The store's content as compact JSON with sorted keys.
QString dump(const PreferenceStore& store)
{
    nlohmann::json out = nlohmann::json::object();
    for (const QString& key : store.keys()) {
        const QVariant v = *store.get(key);
        if (v.typeId() == QMetaType::QString) out[key.toStdString()] = v.toString().toStdString();
        else if (v.typeId() == QMetaType::Bool) out[key.toStdString()] = v.toBool();
        else out[key.toStdString()] = v.toLongLong();
    }
    return QString::fromStdString(out.dump());
}

QString normalised(const char* jsonText)
{
    return QString::fromStdString(nlohmann::json::parse(jsonText).dump());
}

} // namespace

class TestPreferencesMigration : public QObject {
    Q_OBJECT
private slots:
    void migration_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("fresh install") << "{}"
                                       << R"({"preferences_version":1})"
                                       << "migrating from v[0] to v[1]";
        QTest::newRow("ipv6 prefer") << R"({"ipv6-mode":"prefer"})"
                                     << R"({"ipv6-mode":"prefer_ipv6","preferences_version":1})"
                                     << "changing ipv6-mode from [prefer] to [prefer_ipv6]";
        QTest::newRow("ipv6 already a key") << R"({"ipv6-mode":"prefer_ipv6","preferences_version":0})"
                                            << R"({"ipv6-mode":"prefer_ipv6","preferences_version":1})"
                                            << "changing ipv6-mode from [prefer_ipv6] to [prefer_ipv6]";
        QTest::newRow("remote strategy moves unchanged")
            << R"({"remote-domain-dns-strategy":"prefer_ipv6"})"
            << R"({"preferences_version":1,"remote-dns-domain-strategy":"prefer_ipv6"})"
            << "changing [remote-domain-dns-strategy] = [prefer_ipv6] to [remote-dns-domain-strategy] = [prefer_ipv6]";
        QTest::newRow("remote strategy auto") << R"({"remote-domain-dns-strategy":"auto"})"
                                              << R"({"preferences_version":1,"remote-dns-domain-strategy":""})"
                                              << "step [0](v1)";
        QTest::newRow("direct strategy")
            << R"({"direct-domain-dns-strategy":"preferIpv4"})"
            << R"({"direct-dns-domain-strategy":"prefer_ipv4","preferences_version":1})"
            << "changing [direct-domain-dns-strategy] = [preferIpv4] to [direct-dns-domain-strategy] = [prefer_ipv4]";
        QTest::newRow("service tunService") << R"({"service-mode":"tunService"})"
                                            << R"({"preferences_version":1,"service-mode":"system-proxy"})"
                                            << "";
        QTest::newRow("service tun") << R"({"service-mode":"tun"})"
                                     << R"({"preferences_version":1,"service-mode":"vpn"})"
                                     << "changing service-mode from [tun] to [vpn]";
        QTest::newRow("local dns port") << R"({"localDns-port":6450})"
                                        << R"({"local-dns-port":6450,"preferences_version":1})"
                                        << "changing [localDns-port] to [local-dns-port]";
        QTest::newRow("dropped keys, app keys kept")
            << R"({"execute-config-as-is":true,"enable-tun":false,"set-system-proxy":true,"cron_profiles_update":"x","theme_mode":"dark","user_id":"u"})"
            << R"({"preferences_version":1,"theme_mode":"dark","user_id":"u"})"
            << "migration took [0]ms";
        QTest::newRow("latest version") << R"({"preferences_version":1,"ipv6-mode":"prefer","localDns-port":6450})"
                                        << R"({"ipv6-mode":"prefer","localDns-port":6450,"preferences_version":1})"
                                        << "already using the latest version (v1)";
        QTest::newRow("newer version") << R"({"preferences_version":2,"ipv6-mode":"prefer"})"
                                       << R"({"ipv6-mode":"prefer","preferences_version":2})"
                                       << "migrating from v[2] to v[1]";
    }
    void migration()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, logLine);
        auto store = storeOf(before.toUtf8().constData());
        FakeClock clock;
        test::LogCapture logs;
        test::await(PreferencesMigration(store, clock).migrate());
        QCOMPARE(dump(*store), normalised(after.toUtf8().constData()));
        if (!logLine.isEmpty()) QVERIFY2(logs.messages().contains(logLine), qPrintable(logs.messages().join('\n')));
        for (const auto& r : logs.records()) QCOMPARE(r.level, logging::LogLevel::Debug);
    }

    void mappingTables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QList<std::tuple<const char*, const char*, const char*>> rows{{"service", "proxy", "proxy"},
                                                                            {"service", "system-proxy", "system-proxy"},
                                                                            {"service", "vpn", "vpn"},
                                                                            {"service", "systemProxy", "system-proxy"},
                                                                            {"service", "tun", "vpn"},
                                                                            {"service", "vpn-service", "system-proxy"},
                                                                            {"service", "", "system-proxy"},
                                                                            {"ipv6", "ipv4_only", "ipv4_only"},
                                                                            {"ipv6", "prefer_ipv4", "prefer_ipv4"},
                                                                            {"ipv6", "prefer_ipv6", "prefer_ipv6"},
                                                                            {"ipv6", "ipv6_only", "ipv6_only"},
                                                                            {"ipv6", "disable", "ipv4_only"},
                                                                            {"ipv6", "enable", "prefer_ipv4"},
                                                                            {"ipv6", "prefer", "prefer_ipv6"},
                                                                            {"ipv6", "only", "ipv6_only"},
                                                                            {"ipv6", "Prefer", "ipv4_only"},
                                                                            {"domain", "ipv4_only", "ipv4_only"},
                                                                            {"domain", "prefer_ipv6", "prefer_ipv6"},
                                                                            {"domain", "auto", ""},
                                                                            {"domain", "preferIpv6", "prefer_ipv6"},
                                                                            {"domain", "preferIpv4", "prefer_ipv4"},
                                                                            {"domain", "ipv4Only", "ipv4_only"},
                                                                            {"domain", "ipv6Only", "ipv6_only"},
                                                                            {"domain", "", ""},
                                                                            {"domain", "ipv6", ""}};
        for (const auto& [table, stored, expected] : rows)
            QTest::addRow("%s %s", table, stored) << QString(table) << QString(stored) << QString(expected);
    }
    void mappingTables()
    {
        QFETCH(QString, table);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const QString got = table == "service" ? PreferencesVersion1Migration::mapServiceMode(stored)
            : table == "ipv6"                  ? PreferencesVersion1Migration::mapIpv6Mode(stored)
                                               : PreferencesVersion1Migration::mapDomainStrategy(stored);
        QCOMPARE(got, expected);
    }

    void failuresLeaveTheVersionUnwritten_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("refuseWrites");
        QTest::newRow("boolean service mode") << R"({"service-mode":true})" << false;
        QTest::newRow("integer ipv6 mode") << R"({"ipv6-mode":1})" << false;
        QTest::newRow("text dns port") << R"({"localDns-port":"6450"})" << false;
        QTest::newRow("text version") << R"({"preferences_version":"0"})" << false;
        QTest::newRow("store refuses") << R"({"ipv6-mode":"prefer"})" << true;
    }
    void failuresLeaveTheVersionUnwritten()
    {
        QFETCH(QString, before);
        QFETCH(bool, refuseWrites);
        auto store = storeOf(before.toUtf8().constData());
        store->refuseWrites = refuseWrites;
        const QString original = dump(*store);
        QVERIFY_THROWS_EXCEPTION(std::exception, test::await(PreferencesMigration(store).migrate()));
        QVERIFY(!store->ops.contains("set preferences_version"));
        if (refuseWrites) QCOMPARE(dump(*store), original);
    }

    void aFailedMigrationClearsOnlyTheEnginePackagesKeys()
    {
        QTemporaryDir dir;
        auto store = storeOf(R"({"service-mode":true,"debug_mode":true,"mixed-port":13334,"localDns-port":6450,
                                 "auth_token":"sealed-text","user_id":"u1","theme_mode":"dark","desktop_fallback_device_id":"ab"})");
        di::Container c({environmentProvider.overrideWithValue(Environment::prod), test::foldersAt(dir.path()),
                         preferenceStorageProvider.overrideWithValue(store)});
        // The engine package installs its own printers, so its lines are read from the console.
        test::StdoutCapture out;
        try {
            test::await(engine::lazyBootstrap(c), 20000);
        } catch (...) {
            // Later steps (profiles, engine library) are not this test's concern.
        }
        out.restore();
        QStringList lines;
        for (const QString& line : out.lines())
            if (int at = line.indexOf(" [bootstrap] "); at >= 0) lines << line.mid(at + 13);
        const int failed = lines.indexOf("preferences migration failed");
        QVERIFY2(failed > 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.at(failed + 1), QStringLiteral("clearing preferences"));
        QVERIFY(lines.indexOf("initializing [logs repository]") > failed);
        QVERIFY(!lines.contains("[preferences migration] error initializing"));
        QCOMPARE(
            dump(*store),
            normalised(
                R"({"auth_token":"sealed-text","desktop_fallback_device_id":"ab","theme_mode":"dark","user_id":"u1"})"));
        // debug_mode was cleared, so the prod default holds.
        QCOMPARE(c.read(engine::debugModeNotifierProvider), false);
    }
};

QTEST_MAIN(TestPreferencesMigration)
#include "tst_preferences_migration.moc"
