#include <QTest>

#include "base/preferences/preferences_entry.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

namespace {

enum class Color { red, green };

} // namespace

template <>
struct tavrel::PreferenceTypeName<Color> {
    static QString name() { return QStringLiteral("Color"); }
};

namespace {

/// What a read of `type` gives over `stored`.
QVariant readAs(const std::shared_ptr<PreferenceStore>& store, const QString& type)
{
    if (type == "String") return PreferencesEntry<QString>(store, "k", "fallback").read();
    if (type == "bool") return PreferencesEntry<bool>(store, "k", true).read();
    if (type == "int") return PreferencesEntry<int>(store, "k", 7).read();
    if (type == "double") return PreferencesEntry<double>(store, "k", 0.5).read();
    if (type == "List<String>") return PreferencesEntry<QStringList>(store, "k", QStringList{"d"}).read();
    return {};
}

const auto colorPreference = PreferencesNotifier<Color, QString>::create(
    "color", Color::red,
    [](const QString& s) {
        if (s == "red") return Color::red;
        if (s == "green") return Color::green;
        throw std::invalid_argument("no Color named " + s.toStdString());
    },
    [](const Color& c) { return c == Color::red ? QStringLiteral("red") : QStringLiteral("green"); });

const auto portPreference = engine::PreferencesNotifier<int>::create("test-port", 12334, {}, {},
                                                                     [](const int& p) { return p >= 1 && p <= 65535; });

std::vector<di::Override> storeOverrides(std::shared_ptr<PreferenceStore> store)
{
    return {preferenceStorageProvider.overrideWithValue(std::move(store))};
}

} // namespace

class TestPreferencesEntry : public QObject {
    Q_OBJECT
private slots:
    void typedReads_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("warns");
        const QVariant none;
        QTest::newRow("absent text") << none << "String" << QVariant("fallback") << false;
        QTest::newRow("text") << QVariant("v") << "String" << QVariant("v") << false;
        QTest::newRow("int read as text") << QVariant(qint64(3)) << "String" << QVariant("fallback") << true;
        QTest::newRow("bool") << QVariant(false) << "bool" << QVariant(false) << false;
        QTest::newRow("text read as bool") << QVariant("true") << "bool" << QVariant(true) << true;
        QTest::newRow("int") << QVariant(qint64(-4)) << "int" << QVariant(-4) << false;
        QTest::newRow("double read as int") << QVariant(4.0) << "int" << QVariant(7) << true;
        QTest::newRow("int beyond int range") << QVariant(qint64(1) << 40) << "int" << QVariant(7) << true;
        QTest::newRow("double") << QVariant(1.25) << "double" << QVariant(1.25) << false;
        QTest::newRow("int read as double") << QVariant(qint64(2)) << "double" << QVariant(0.5) << true;
        QTest::newRow("list") << QVariant(QStringList{"a"}) << "List<String>" << QVariant(QStringList{"a"}) << false;
        QTest::newRow("text read as list") << QVariant("a") << "List<String>" << QVariant(QStringList{"d"}) << true;
    }
    void typedReads()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, type);
        QFETCH(QVariant, expected);
        QFETCH(bool, warns);
        auto store = std::make_shared<MemoryPreferenceStore>();
        if (stored.isValid()) QVERIFY(store->set("k", stored));
        test::LogCapture logs;
        const QVariant got = readAs(store, type);
        QCOMPARE(got, expected);
        int warnings = 0;
        for (const auto& r : logs.records()) {
            if (r.level != logging::LogLevel::Warning) continue;
            ++warnings;
            QVERIFY(QString::fromStdString(r.message).startsWith("error getting preference[k]: "));
            QVERIFY(r.error.has_value());
        }
        QCOMPARE(warnings, warns ? 1 : 0);
        const QStringList debug = logs.messages();
        QVERIFY(debug.contains("getting persisted preference [k](" + type + ")"));
    }

    void writesOfEveryKindAndARefusedType()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        test::LogCapture logs;
        QVERIFY(test::await(PreferencesEntry<QString>(store, "s", "").write("v")));
        QVERIFY(test::await(PreferencesEntry<int>(store, "i", 0).write(5)));
        QVERIFY(test::await(PreferencesEntry<QStringList>(store, "l", {}).write({"x"})));
        QCOMPARE(store->get("i")->toLongLong(), 5);
        QVERIFY(logs.messages().contains("updating preference [s](String)"));

        logs.clear();
        QVERIFY(!test::await(PreferencesEntry<QVariant>(store, "m", QVariant()).write(QVariantMap{{"a", 1}})));
        QVERIFY(!store->get("m"));
        QVERIFY(logs.messages().contains("error updating preference[m]: Invalid Type"));
    }

    void aRefusingStoreMakesTheWriteFalse()
    {
        auto store = std::make_shared<test::RecordingStore>();
        store->refuseWrites = true;
        QVERIFY(!test::await(PreferencesEntry<bool>(store, "b", false).write(true)));
        test::LogCapture logs;
        test::await(PreferencesEntry<bool>(store, "b", false).remove());
        QCOMPARE(logs.records().back().level, logging::LogLevel::Warning);
        QVERIFY(logs.messages().back().startsWith("error removing preference[b]: "));
    }

    void mappingReadsAndWritesTheStoredForm()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c(storeOverrides(store));
        test::await(c.future(sharedPreferencesProvider));
        QCOMPARE(c.read(colorPreference), Color::red);
        test::await(c.notifier(colorPreference)->update(Color::green));
        QCOMPARE(c.read(colorPreference), Color::green);
        QCOMPARE(store->get("color")->toString(), QStringLiteral("green"));

        store->set("color", QStringLiteral("purple"));
        test::LogCapture logs;
        di::Container fresh(storeOverrides(store));
        test::await(fresh.future(sharedPreferencesProvider));
        QCOMPARE(fresh.read(colorPreference), Color::red);
        QVERIFY(logs.messages().contains("error getting preference[color]: no Color named purple"));
    }

    void validatorGuardsReadsAndWrites()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set("test-port", qint64(70000));
        di::Container c(storeOverrides(store));
        test::await(c.future(engine::sharedPreferencesProvider));
        QCOMPARE(c.read(portPreference), 12334);

        test::LogCapture logs;
        test::await(c.notifier(portPreference)->update(0));
        QCOMPARE(c.read(portPreference), 12334);
        QCOMPARE(store->get("test-port")->toLongLong(), 70000);
        const QStringList warnings = logs.messages().filter("invalid value [");
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first(), QStringLiteral("invalid value [***] for preference [test-port](int)"));

        test::await(c.notifier(portPreference)->update(65535));
        QCOMPARE(c.read(portPreference), 65535);
        QVERIFY(engine::isEngineKey("test-port"));
    }

    void updateKeepsTheStateWhenTheWriteFails()
    {
        auto store = std::make_shared<test::RecordingStore>();
        di::Container c(storeOverrides(store));
        test::await(c.future(sharedPreferencesProvider));
        store->refuseWrites = true;
        test::await(c.notifier(colorPreference)->update(Color::green));
        QCOMPARE(c.read(colorPreference), Color::red);
    }

    void resetGivesAFreshNotifierWithTheDefault()
    {
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c(storeOverrides(store));
        test::await(c.future(sharedPreferencesProvider));
        test::await(c.notifier(colorPreference)->update(Color::green));
        const auto before = c.notifier(colorPreference);
        test::await(before->reset());
        QVERIFY(!store->get("color"));
        QCOMPARE(c.read(colorPreference), Color::red);
        QVERIFY(c.notifier(colorPreference) != before);
    }

    void readingBeforeTheStoreIsOpenFails()
    {
        FakeClock clock;
        auto store = std::make_shared<MemoryPreferenceStore>();
        di::Container c({engine::sharedPreferencesProvider.overrideWithFuture(
            [&clock, store](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_await clock.sleep(Millis(100));
                co_return std::shared_ptr<PreferenceStore>(store);
            })});
        QVERIFY_THROWS_EXCEPTION(di::ProviderError, c.read(portPreference));
        clock.advance(Millis(100));
        QCOMPARE(c.read(portPreference), 12334);
    }
};

QTEST_MAIN(TestPreferencesEntry)
#include "tst_preferences_entry.moc"
