#include <QTest>

#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/preferences/theme_preferences.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

Q_DECLARE_METATYPE(tavrel::AppThemeMode)
Q_DECLARE_METATYPE(tavrel::AppLocale)

namespace {

using StoreFuture = std::function<QCoro::Task<std::shared_ptr<PreferenceStore>>(di::Ref)>;

/// A container whose store holds `stored` under `key` (nothing when invalid).
std::unique_ptr<di::Container> withStored(const QString& key, const QVariant& stored, QString localeToken = {})
{
    auto store = std::make_shared<test::RecordingStore>();
    if (stored.isValid()) store->set(key, stored);
    auto c = std::make_unique<di::Container>(std::vector<di::Override>{
        preferenceStorageProvider.overrideWithValue(store), defaultLocaleTokenProvider.overrideWithValue(localeToken)});
    test::await(c->future(sharedPreferencesProvider));
    return c;
}

} // namespace

class TestThemeLocale : public QObject {
    Q_OBJECT
private slots:
    void themeMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<AppThemeMode>("expected");
        QTest::newRow("nothing stored") << QVariant() << AppThemeMode::light;
        QTest::newRow("dark") << QVariant("dark") << AppThemeMode::dark;
        QTest::newRow("system") << QVariant("system") << AppThemeMode::system;
        QTest::newRow("light") << QVariant("light") << AppThemeMode::light;
        QTest::newRow("other letter case") << QVariant("Dark") << AppThemeMode::light;
        QTest::newRow("another word") << QVariant("sepia") << AppThemeMode::light;
        QTest::newRow("not a text") << QVariant(true) << AppThemeMode::light;
    }
    void themeMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(AppThemeMode, expected);
        test::LogCapture logs(logging::LogLevel::Warning);
        auto c = withStored("theme_mode", stored);
        QCOMPARE(c->read(themePreferencesProvider), expected);
        QVERIFY(logs.records().empty());
    }

    void changingTheModeShowsAtOnceAndStoresIt()
    {
        auto c = withStored("theme_mode", QVariant());
        auto store = std::dynamic_pointer_cast<test::RecordingStore>(*c->read(sharedPreferencesProvider).valueOrNull());
        std::vector<AppThemeMode> seen;
        auto sub = c->listen(themePreferencesProvider, [&](const AppThemeMode& m) { seen.push_back(m); });
        test::await(c->notifier(themePreferencesProvider)->changeThemeMode(AppThemeMode::dark));
        test::await(c->notifier(themePreferencesProvider)->changeThemeMode(AppThemeMode::system));
        QCOMPARE(seen, (std::vector<AppThemeMode>{AppThemeMode::dark, AppThemeMode::system}));
        QCOMPARE(store->get("theme_mode")->toString(), QStringLiteral("system"));
        QCOMPARE(store->ops, (QStringList{"set theme_mode", "set theme_mode"}));
    }

    void whileTheStoreLoadsTheModeChangesButNothingIsStored()
    {
        FakeClock clock;
        auto store = std::make_shared<test::RecordingStore>();
        store->set("theme_mode", QStringLiteral("dark"));
        store->ops.clear();
        di::Container c({sharedPreferencesProvider.overrideWithFuture(
            [&clock, store](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_await clock.sleep(Millis(50));
                co_return std::shared_ptr<PreferenceStore>(store);
            })});
        AppThemeMode current = AppThemeMode::dark;
        auto sub = c.listen(
            themePreferencesProvider, [&](const AppThemeMode& m) { current = m; }, true);
        QCOMPARE(current, AppThemeMode::light);
        test::await(c.notifier(themePreferencesProvider)->changeThemeMode(AppThemeMode::system));
        QCOMPARE(current, AppThemeMode::system);
        QVERIFY(store->ops.isEmpty());
        // Once the store is open the holder is computed again from what it holds.
        clock.advance(Millis(50));
        QCOMPARE(current, AppThemeMode::dark);
    }

    void locale_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("token");
        QTest::addColumn<AppLocale>("expected");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("nothing stored") << QVariant() << "" << AppLocale::zh << "";
        QTest::newRow("en_US") << QVariant("en_US") << "" << AppLocale::en << "";
        QTest::newRow("en") << QVariant("en") << "" << AppLocale::en << "";
        QTest::newRow("zh_CN") << QVariant("zh_CN") << "en" << AppLocale::zh << "";
        QTest::newRow("hyphen and country")
            << QVariant("en-US") << "" << AppLocale::zh << "error setting locale: [en-US]";
        QTest::newRow("another language") << QVariant("fr") << "" << AppLocale::zh << "error setting locale: [fr]";
        QTest::newRow("unknown with English default")
            << QVariant("de") << "en" << AppLocale::en << "error setting locale: [de]";
        QTest::newRow("English build default") << QVariant() << " EN_us " << AppLocale::en << "";
        QTest::newRow("British build default") << QVariant() << "en_GB" << AppLocale::zh << "";
        QTest::newRow("Chinese build default") << QVariant() << "zh-CN" << AppLocale::zh << "";
    }
    void locale()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, token);
        QFETCH(AppLocale, expected);
        QFETCH(QString, errorLine);
        test::LogCapture logs(logging::LogLevel::Error);
        auto c = withStored("locale", stored, token);
        QCOMPARE(c->read(localePreferencesProvider), expected);
        QCOMPARE(logs.messages("LocalePreferences"), errorLine.isEmpty() ? QStringList() : QStringList{errorLine});
    }

    void aStoreThatFailsGivesTheDefaults()
    {
        test::LogCapture logs(logging::LogLevel::Error);
        di::Container c(
            {sharedPreferencesProvider.overrideWithFuture([](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                 throw std::runtime_error("preferences unreadable");
                 co_return std::shared_ptr<PreferenceStore>();
             }),
             defaultLocaleTokenProvider.overrideWithValue(QString())});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(c.future(sharedPreferencesProvider)));
        QCOMPARE(c.read(themePreferencesProvider), AppThemeMode::light);
        QCOMPARE(c.read(localePreferencesProvider), AppLocale::zh);
        QCOMPARE(logs.messages("LocalePreferences"), QStringList{"error loading preferences"});
    }

    void localeNamesAndTokens()
    {
        QCOMPARE(languageCode(AppLocale::zh), QStringLiteral("zh"));
        QCOMPARE(languageCode(AppLocale::en), QStringLiteral("en"));
        QCOMPARE(normalizeLocaleToken("  EN_us "), QStringLiteral("en-us"));
        QCOMPARE(configuredDefaultLocale(buildDefaultLocaleToken()), AppLocale::zh);
    }
};

QTEST_MAIN(TestThemeLocale)
#include "tst_theme_locale.moc"
