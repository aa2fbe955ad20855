#include <QtTest>

#include "app/core/bootstrap/ab_switch.h"
#include "app/feature/face_a/notifier/face_a_theme.h"
#include "app/feature/network_tools/notifier/tools_hub.h"
#include "base/preferences/preference_store.h"
#include "tests/support/contrast.h"
#include "tests/support/hang.h"

using namespace tavrel;
using namespace tavrel::face_a;

class TestFaceA : public QObject {
    Q_OBJECT
private slots:
    void storedMode_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no value
        QTest::addColumn<int>("mode");
        QTest::newRow("nothing stored") << QVariant() << int(FaceAThemeMode::dark);
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << int(FaceAThemeMode::light);
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << int(FaceAThemeMode::dark);
        QTest::newRow("other text") << QVariant(QStringLiteral("Light")) << int(FaceAThemeMode::dark);
        QTest::newRow("not text") << QVariant(1) << int(FaceAThemeMode::dark);
    }
    // What a start reads, and that a toggle stores "light" over whatever was there; the next
    // start (a new container on the same store) shows it.
    void storedMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, mode);
        auto store = std::make_shared<MemoryPreferenceStore>();
        if (stored.isValid()) store->set(QLatin1String(kFaceAThemeModeKey), stored);
        {
            di::Container c({sharedPreferencesProvider.overrideWithValue(store)});
            (void)c.read(sharedPreferencesProvider);
            QCoreApplication::processEvents();
            QCOMPARE(int(c.read(faceAThemeModeNotifierProvider)), mode);
            if (FaceAThemeMode(mode) == FaceAThemeMode::dark) {
                c.notifier(faceAThemeModeNotifierProvider)->toggle();
                QCOMPARE(c.read(faceAThemeModeNotifierProvider), FaceAThemeMode::light);
                QCOMPARE(store->get(QLatin1String(kFaceAThemeModeKey))->toString(), QStringLiteral("light"));
            }
        }
        di::Container next({sharedPreferencesProvider.overrideWithValue(store)});
        (void)next.read(sharedPreferencesProvider);
        QCoreApplication::processEvents();
        QCOMPARE(next.read(faceAThemeModeNotifierProvider), FaceAThemeMode::light);
    }

    // The store not open yet: dark, and a toggle holds in memory only.
    void storeNotLoaded()
    {
        test::Hang hang; // outlives the container: the build ends once the container is gone
        test::Hang* waiting = &hang;
        di::Container c({sharedPreferencesProvider.overrideWithFuture(
            [waiting](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_await waiting->wait();
                co_return std::shared_ptr<PreferenceStore>();
            })});
        QCOMPARE(c.read(faceAThemeModeNotifierProvider), FaceAThemeMode::dark);
        c.notifier(faceAThemeModeNotifierProvider)->toggle();
        QCOMPARE(c.read(faceAThemeModeNotifierProvider), FaceAThemeMode::light);
    }

    void palettes()
    {
        QCOMPARE(faceAPalette(FaceAThemeMode::dark).pageBackground, QColor("#0F0F0F"));
        QCOMPARE(faceAPalette(FaceAThemeMode::light).pageBackground, QColor("#FAFAFA"));
        QCOMPARE(faceAPalette(FaceAThemeMode::light).textSecondary, QColor("#666666"));
        QCOMPARE(faceAPalette(FaceAThemeMode::dark).primary, QColor("#6366F1"));
    }

    // Every text colour of both modes reads at WCAG AA (4.5:1) on each background it is drawn
    // on: the dark mode's chips, hints and secondary text were about 1.2:1 to 3.7:1.
    void textContrast_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("background");
        const char* texts[] = {"textMain", "textSecondary", "accentText", "success", "warning",
                               "danger",   "download",      "upload",     "latency"};
        for (bool dark : {false, true})
            for (const char* t : texts)
                for (const char* g : {"pageBackground", "surface"})
                    QTest::addRow("%s %s on %s", dark ? "dark" : "light", t, g) << dark << t << g;
        // Texts on fields, chips and buttons.
        for (bool dark : {false, true}) {
            const char* mode = dark ? "dark" : "light";
            QTest::addRow("%s textMain on fieldFill", mode) << dark << "textMain"
                                                            << "fieldFill";
            QTest::addRow("%s placeholder on fieldFill", mode) << dark << "placeholder"
                                                               << "fieldFill";
            QTest::addRow("%s textSecondary on fieldFill", mode) << dark << "textSecondary"
                                                                 << "fieldFill";
            QTest::addRow("%s accentText on fieldFill", mode) << dark << "accentText"
                                                              << "fieldFill";
            QTest::addRow("%s chipText on chipFill", mode) << dark << "chipText"
                                                           << "chipFill";
            QTest::addRow("%s onButton on buttonFill", mode) << dark << "onButton"
                                                             << "buttonFill";
            QTest::addRow("%s textMain on snackBar", mode) << dark << (dark ? "textMain" : "onButton") << "snackBar";
            // A flat red button on a chip ("停止"); a chip's words on the success wash.
            QTest::addRow("%s danger on chipFill", mode) << dark << "danger"
                                                         << "chipFill";
            for (const char* ground : {"successChip over surface", "successChip over pageBackground"})
                QTest::addRow("%s successChipText on %s", mode, ground) << dark << "successChipText" << ground;
        }
    }
    void textContrast()
    {
        QFETCH(bool, dark);
        QFETCH(QString, text);
        QFETCH(QString, background);
        const FaceAPalette p = faceAPalette(dark ? FaceAThemeMode::dark : FaceAThemeMode::light);
        const std::map<QString, QColor> roles{
            {"textMain", p.textMain},
            {"textSecondary", p.textSecondary},
            {"accentText", p.accentText},
            {"success", p.success},
            {"warning", p.warning},
            {"danger", p.danger},
            {"download", p.download},
            {"upload", p.upload},
            {"latency", p.latency},
            {"placeholder", p.placeholder},
            {"chipText", p.chipText},
            {"onButton", p.onButton},
            {"pageBackground", p.pageBackground},
            {"surface", p.surface},
            {"fieldFill", p.fieldFill},
            {"chipFill", p.chipFill},
            {"buttonFill", p.buttonFill},
            {"snackBar", p.snackBar},
            {"successChipText", p.successChipText},
            {"successChip over surface", tavrel::test::blendOver(p.successChip, p.surface)},
            {"successChip over pageBackground", tavrel::test::blendOver(p.successChip, p.pageBackground)},
        };
        const QColor fg = roles.at(text), bg = roles.at(background);
        QVERIFY2(fg.isValid() && bg.isValid(), qPrintable(text + " / " + background));
        const double ratio = contrastRatio(fg, bg);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(fg.name(), bg.name()).arg(ratio, 0, 'f', 2)));
    }

    void contrastRatios()
    {
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(QColor("#777777"), QColor("#777777")), 1.0);
        QVERIFY(qAbs(contrastRatio(QColor("#282828"), QColor("#1A1A1A")) - 1.2) < 0.05); // the faint chips
    }

    void faceSwitch_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("faceB");
        QTest::newRow("unset") << QString() << true;
        QTest::newRow("A") << "A" << false;
        QTest::newRow("a with blanks") << " a " << false;
        QTest::newRow("B") << "B" << true;
        QTest::newRow("anything else") << "toolbox" << true;
    }
    void faceSwitch()
    {
        QFETCH(QString, value);
        QFETCH(bool, faceB);
        QCOMPARE(faceIsBFromEnvironment(value), faceB);
    }

    // Each hub card's mark ("HTTP", "DNS", the drawings) reads on its own wash in both modes: a
    // light accent is written darker on the light surface, and an accent that reads is kept.
    void hubMarksReadOnTheirWash()
    {
        for (const FaceAThemeMode mode : {FaceAThemeMode::light, FaceAThemeMode::dark}) {
            const QColor surface = faceAPalette(mode).surface;
            for (const auto& card : tools::toolsHubCards()) {
                const QColor accent(card.accent);
                const double wash = 0x26 / 255.0;
                const QColor under = QColor::fromRgbF(float(accent.redF() * wash + surface.redF() * (1 - wash)),
                                                      float(accent.greenF() * wash + surface.greenF() * (1 - wash)),
                                                      float(accent.blueF() * wash + surface.blueF() * (1 - wash)));
                const QColor ink = markInk(accent, surface);
                QVERIFY2(contrastRatio(ink, under) >= 4.5, qPrintable(card.title + u' ' + ink.name()));
                if (contrastRatio(accent, under) >= 5.0) QCOMPARE(ink, accent);
            }
        }
    }

    // Every card opens its screen, or the "即将推出" page while that screen is not built.
    void hubCards()
    {
        const auto cards = tools::toolsHubCards();
        QCOMPARE(int(cards.size()), 7);
        QStringList titles;
        for (const auto& c : cards) titles << c.title;
        QCOMPARE(titles,
                 (QStringList{"HTTP 测试", "DNS 查询", "Ping 测试", "端口扫描", "Whois", "网络信息", "IP 查询"}));
        const auto built = [](const QString& page) { return page == u"HttpTestScreen" || page == u"DnsTestScreen"; };
        QCOMPARE(tools::toolsHubPageOf(cards[0], built), QStringLiteral("HttpTestScreen"));
        QCOMPARE(tools::toolsHubPageOf(cards[1], built), QStringLiteral("DnsTestScreen"));
        QCOMPARE(tools::toolsHubPageOf(cards[2], built), QStringLiteral("ToolComingSoonPage"));
        QCOMPARE(cards[4].screen, cards[6].screen); // "Whois" and "IP 查询" open one screen,
        QCOMPARE(cards[4].tab, 0); // on the domain tab
        QCOMPARE(cards[6].tab, 1); // and on the IP tab
    }
};

QTEST_MAIN(TestFaceA)
#include "tst_face_a.moc"
