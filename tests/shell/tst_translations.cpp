#include <QTest>

#include "app/core/i18n/translation_table.h"
#include "app/core/i18n/translations.h"

using namespace tavrel;

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void tableHasEveryKeyOnceInBothLanguages()
    {
        QSet<QString> keys;
        for (const auto& row : translationTable()) {
            QVERIFY2(!keys.contains(row.key), row.key);
            keys.insert(row.key);
            QVERIFY2(*row.zh && *row.en, row.key);
        }
        QCOMPARE(keys.size(), 106);
    }

    void flatLookup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("zh");
        QTest::addColumn<QString>("en");
        QTest::newRow("ok") << "common.ok" << QStringLiteral("确定") << "OK";
        QTest::newRow("app name") << "app.name" << QStringLiteral("Velmora加速器") << QStringLiteral("Velmora加速器");
        QTest::newRow("port") << "desktopConnectionError.portOccupied"
                              << QStringLiteral("端口 18020 已被其他程序占用，请关闭占用程序后重试。")
                              << "Port 18020 is occupied by another program. Close that program and retry.";
        QTest::newRow("nested") << "failure.connection.badCertificate" << QStringLiteral("证书错误")
                                << "Certificate error";
        QTest::newRow("curly quotes kept") << "desktopConnectionError.installRequired"
                                           << QStringLiteral("请将Tavrel拖到“应用程序”文件夹，并从那里启动后再连接。")
                                           << "Move the app to Applications and launch it there before connecting.";
    }
    void flatLookup()
    {
        QFETCH(QString, key);
        QFETCH(QString, zh);
        QFETCH(QString, en);
        QCOMPARE(buildTranslations(AppLocale::zh)->operator[](key), std::optional<QString>(zh));
        QCOMPARE(buildTranslations(AppLocale::en)->operator[](key), std::optional<QString>(en));
    }

    void unknownKeyGivesNothing()
    {
        for (auto locale : {AppLocale::zh, AppLocale::en}) {
            const auto t = buildTranslations(locale);
            QCOMPARE((*t)["common.nothing"], std::nullopt);
            QCOMPARE((*t)["common"], std::nullopt);
            QCOMPARE((*t)["COMMON.OK"], std::nullopt);
        }
    }

    void typedTree()
    {
        const auto zh = buildTranslations(AppLocale::zh);
        const auto en = buildTranslations(AppLocale::en);
        QCOMPARE(zh->common().ok(), QStringLiteral("确定"));
        QCOMPARE(en->common().ok(), QStringLiteral("OK"));
        QCOMPARE(en->common().delete_(), QStringLiteral("Delete"));
        QCOMPARE(zh->settings().dns().title(), QStringLiteral("DNS 设置"));
        QCOMPARE(en->settings().closeBehavior().title(), QStringLiteral("When closing the window"));
        QCOMPARE(en->desktopConnectionError().helperTimeout(),
                 QStringLiteral("The connection service did not become ready in time. Please retry. If it still fails, "
                                "send app.log to support."));
        QCOMPARE(zh->locale(), AppLocale::zh);
        QCOMPARE(en->locale(), AppLocale::en);
    }

    void englishFallsBackToChinese()
    {
        const TranslationsEn partial({{"common.ok", "OK"}}, translationMap(AppLocale::zh));
        QCOMPARE(partial["common.ok"], std::optional<QString>("OK"));
        QCOMPARE(partial["common.cancel"], std::optional<QString>(QStringLiteral("取消")));
        QCOMPARE(partial.common().cancel(), QStringLiteral("取消"));
        QCOMPARE(partial["common.nothing"], std::nullopt);
    }

    void followsTheLocale()
    {
        di::Container c({localePreferencesProvider.overrideWith(
            [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); })});
        auto sub = c.listen(translationsProvider, [](const auto&) {});
        QCOMPARE(c.read(translationsProvider)->common().back(), QStringLiteral("返回"));
        c.notifier(localePreferencesProvider)->setState(AppLocale::en);
        QCOMPARE(c.read(translationsProvider)->common().back(), QStringLiteral("Back"));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
