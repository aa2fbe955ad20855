#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "app/core/theme/app_theme.h"
#include "app/core/theme/interface_fonts.h"
#include "app/core/theme/theme_controller.h"
#include "tests/support/contrast.h"

using namespace tavrel;

namespace {
QColor argb(quint32 v)
{
    return QColor::fromRgba(v);
}

/// Not a connection button theme.
struct OtherExtension final : ThemeExtension { };
} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void modeToTheme_data()
    {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::addColumn<Brightness>("system");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("surface");
        QTest::addColumn<QColor>("card");
        QTest::addColumn<QColor>("inputFill");
        QTest::newRow("light") << AppThemeMode::light << Brightness::dark << false << argb(0xFFF8FAFC)
                               << argb(0xFFFFFFFF) << argb(0xFFFFFFFF) << argb(0xFFFFFFFF);
        QTest::newRow("system, light system") << AppThemeMode::system << Brightness::light << false << argb(0xFFF8FAFC)
                                              << argb(0xFFFFFFFF) << argb(0xFFFFFFFF) << argb(0xFFFFFFFF);
        QTest::newRow("system, dark system: slate")
            << AppThemeMode::system << Brightness::dark << true << argb(0xFF0F172A) << argb(0xFF1E293B)
            << argb(0xFF1E293B) << argb(0xFF334155);
        QTest::newRow("dark: black") << AppThemeMode::dark << Brightness::light << true << argb(0xFF000000)
                                     << argb(0xFF000000) << argb(0xFF0F172A) << argb(0xFF0F172A);
    }
    void modeToTheme()
    {
        QFETCH(AppThemeMode, mode);
        QFETCH(Brightness, system);
        QFETCH(bool, dark);
        QFETCH(QColor, page);
        QFETCH(QColor, surface);
        QFETCH(QColor, card);
        QFETCH(QColor, inputFill);
        const ThemeData t = themeFor(mode, system);
        QCOMPARE(t.isDark(), dark);
        QCOMPARE(t.pageBackground, page);
        QCOMPARE(t.colors.surface, surface);
        QCOMPARE(t.card.color, card);
        QCOMPARE(t.input.fill, inputFill);
        // Bars take the surface in dark themes.
        if (dark) {
            QCOMPARE(t.appBar.background, surface);
            QCOMPARE(t.navigationBar.background, surface);
            QCOMPARE(t.bottomNavigationBar.background, surface);
        }
    }

    void darkVariantsDifferOnlyWhereTheyShould()
    {
        const ThemeData slate = AppTheme(AppThemeMode::system).darkTheme();
        const ThemeData black = AppTheme(AppThemeMode::dark).darkTheme();
        QCOMPARE(slate.colors.surfaceContainer, argb(0xFF475569));
        QCOMPARE(black.colors.surfaceContainer, argb(0xFF0F172A));
        QCOMPARE(slate.colors.surfaceContainerHighest, argb(0xFF334155));
        QCOMPARE(black.colors.surfaceContainerHighest, argb(0xFF1E293B));
        QCOMPARE(slate.text, black.text);
        QCOMPARE(slate.connectionButton, black.connectionButton);
        QCOMPARE(black.colors.background, argb(0xFF121212));
        QCOMPARE(black.colors.onBackground, argb(0xFFFFFFFF));
        // Light mode's dark theme is the slate one.
        QCOMPARE(AppTheme(AppThemeMode::light).darkTheme(), slate);
    }

    void textStyles()
    {
        const ThemeData light = themeFor(AppThemeMode::light, Brightness::light);
        const ThemeData dark = themeFor(AppThemeMode::dark, Brightness::light);
        QCOMPARE(light.text.displayLarge, (TextStyle{32, 700, 1.2, argb(0xFF0F172A)}));
        QCOMPARE(dark.text.displayLarge.color, argb(0xFFF1F5F9));
        QCOMPARE(light.text.bodySmall, (TextStyle{12, 400, 1.4, argb(0xFF64748B)}));
        QCOMPARE(dark.text.bodyMedium.color, argb(0xFFCBD5E1));
        QCOMPARE(light.text.labelSmall, (TextStyle{10, 500, 1.2, argb(0xFF94A3B8)}));
        QCOMPARE(dark.text.labelSmall.color, argb(0xFF64748B));
        QCOMPARE(light.text.titleSmall.font().families(), QStringList{"-apple-system"});
        QCOMPARE(light.text.titleSmall.font().weight(), QFont::Medium);
        QCOMPARE(light.fontFamily, QString());
    }

    void componentStyles()
    {
        const ThemeData light = themeFor(AppThemeMode::light, Brightness::light);
        const ThemeData slate = themeFor(AppThemeMode::system, Brightness::dark);
        QCOMPARE(light.raisedButton.background, argb(0xFF7C3AED));
        QCOMPARE(light.raisedButton.label, (TextStyle{14, 600, 1.2, argb(0xFFFFFFFF)}));
        QCOMPARE(light.outlinedButton.border, argb(0xFFE2E8F0));
        QCOMPARE(slate.outlinedButton.foreground, argb(0xFFF1F5F9));
        QCOMPARE(slate.outlinedButton.border, argb(0xFF475569));
        QCOMPARE(light.textButton.radius, 8.0);
        QCOMPARE(light.input.focusedBorder, argb(0xFF7C3AED));
        QCOMPARE(light.input.focusedBorderWidth, 2);
        QCOMPARE(slate.input.enabledBorder, argb(0xFF334155));
        QCOMPARE(slate.input.hint.color, argb(0xFF64748B));
        QCOMPARE(light.card.border, argb(0xFFF1F5F9));
        QCOMPARE(slate.card.border, argb(0xFF334155));
        QCOMPARE(light.bottomNavigationBar.selected, argb(0xFF7C3AED));
        QCOMPARE(slate.bottomNavigationBar.unselected, argb(0xFF64748B));
        QCOMPARE(slate.hintColor, argb(0xFF64748B));
        QCOMPARE(slate.dividerColor, argb(0xFF334155));
        QCOMPARE(light.appBar.height, 56);
    }

    void gradientsFollowBrightness()
    {
        const ThemeData light = themeFor(AppThemeMode::light, Brightness::light);
        const ThemeData dark = themeFor(AppThemeMode::dark, Brightness::light);
        QCOMPARE(dark.adaptiveGradient().start, argb(0xFF8B5CF6));
        QCOMPARE(dark.adaptiveGradient().end, argb(0xFF60A5FA));
        QCOMPARE(light.adaptiveGradient().start, argb(0xFF7C3AED));
        QCOMPARE(light.adaptiveGradientDiagonal().from, QPointF(0, 0));
        QCOMPARE(light.adaptiveGradientDiagonal().to, QPointF(1, 1));
        QCOMPARE(light.adaptiveGradient().from, QPointF(0, 0.5));
    }

    void connectionButtonThemes()
    {
        const auto light = ConnectionButtonTheme::light();
        const auto dark = ConnectionButtonTheme::dark();
        QCOMPARE(light.faceHighlight, argb(0xFFFFFFFF));
        QCOMPARE(dark.logoColor, argb(0x73FFFFFF));
        QCOMPARE(dark.labelColor, argb(0xA6CFCDDE));
        QCOMPARE(ConnectionButtonTheme::fallbackFor(Brightness::dark), dark);
        QCOMPARE(ConnectionButtonTheme::fallbackFor(Brightness::light), light);
        QCOMPARE(themeFor(AppThemeMode::light, Brightness::light).connectionButton, light);
        QCOMPARE(themeFor(AppThemeMode::system, Brightness::dark).connectionButton, dark);
    }

    void lerpMixesEveryColour()
    {
        const auto light = ConnectionButtonTheme::light();
        const auto dark = ConnectionButtonTheme::dark();
        const auto mid = light.lerp(dark, 0.5);
        // white to #FF1E2740: each channel half way, truncated.
        QCOMPARE(mid.faceHighlight, QColor(142, 147, 159, 255));
        // #FF64748B to #73FFFFFF: alpha too.
        QCOMPARE(mid.logoColor, QColor(177, 185, 197, 185));
        QCOMPARE(mid.accentGlow, argb(0xFF9B6BFF));
        QCOMPARE(light.lerp(dark, 0.0), light);
        QCOMPARE(light.lerp(dark, 1.0), dark);
        // Another kind of extension leaves the instance as it is.
        QCOMPARE(light.lerp(OtherExtension{}, 0.5), light);
    }

    void themeLerpEnds()
    {
        const ThemeData a = themeFor(AppThemeMode::light, Brightness::light);
        const ThemeData b = themeFor(AppThemeMode::dark, Brightness::light);
        QCOMPARE(ThemeData::lerp(a, b, 0), a);
        QCOMPARE(ThemeData::lerp(a, b, 1), b);
        const ThemeData half = ThemeData::lerp(a, b, 0.5);
        QCOMPARE(half.pageBackground, QColor(124, 125, 126, 255));
        QVERIFY(half.isDark());
    }

    void paletteFollowsBrightness()
    {
        const ThemeData light = themeFor(AppThemeMode::light, Brightness::light);
        const ThemeData dark = themeFor(AppThemeMode::dark, Brightness::light);
        // A pair of values: the divider turns from slate 200 to slate 700; a colour the pages
        // draw alike in both themes stays.
        QCOMPARE(light.palette.divider, argb(0xFFE2E8F0));
        QCOMPARE(dark.palette.divider, argb(0xFF334155));
        QCOMPARE(dark.palette.danger, light.palette.danger);
        // It blends with the rest of the theme and reaches pages by name.
        QCOMPARE(ThemeData::lerp(light, dark, 0.5).palette.divider, QColor(138, 148, 162, 255));
        QCOMPARE(dark.toVariant().value("palette").toMap().value("divider").value<QColor>(), argb(0xFF334155));
        // The tint levels too.
        QCOMPARE(ThemeData::lerp(light, dark, 0.5).tint.wash, 0.10);
        QCOMPARE(dark.toVariant().value("tint").toMap().value("wash").toDouble(), 0.12);
    }

    void paletteRolesHaveBothValues()
    {
        const QVariantMap light = themeFor(AppThemeMode::light, Brightness::light).palette.toVariant();
        for (const AppThemeMode darkMode : {AppThemeMode::dark, AppThemeMode::system}) {
            const ThemeData theme = themeFor(darkMode, Brightness::dark);
            QVERIFY(theme.isDark());
            const QVariantMap dark = theme.palette.toVariant();
            QCOMPARE(dark.keys(), light.keys());
            for (const QString& role : light.keys()) {
                QVERIFY2(light[role].value<QColor>().isValid(), qPrintable(role));
                QVERIFY2(dark[role].value<QColor>().isValid(), qPrintable(role));
            }
            // Surfaces, text, icons and lines turn dark; coloured accents may stay alike.
            for (const char* role :
                 {"surface",       "surfaceRaised", "surfaceMuted", "surfaceNeutral", "selection",   "divider",
                  "dividerStrong", "text",          "textBody",     "textMuted",      "textNeutral", "icon",
                  "accentText",    "dangerText",    "dangerInk",    "dangerWash",     "warningText", "noticeFill",
                  "noticeInk",     "veil",          "stripe"})
                QVERIFY2(dark[role] != light[role], role);
        }
    }

    void textRolesReadOnTheirSurfaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("surface");
        // Each text role with the fills pages draw it on ("page" is the page background).
        const QList<std::pair<const char*, const char*>> pairs{
            {"text", "surface"},
            {"text", "surfaceRaised"},
            {"text", "page"},
            {"text", "surfaceNeutral"},
            {"text", "selection"},
            {"text", "accentTint"},
            {"text", "neutralLine"},
            {"textStrong", "page"},
            {"textBody", "surface"},
            {"textBody", "page"},
            {"textMuted", "surface"},
            {"textMuted", "page"},
            {"textNeutral", "surface"},
            {"textNeutral", "page"},
            {"accentText", "surface"},
            {"dangerText", "surface"},
            {"dangerInk", "dangerWash"},
            {"dangerHeading", "dangerWash"},
            {"noticeInk", "noticeFill"},
            {"warningText", "surface"},
            {"premiumInk", "premium"},
            {"onAccent", "accent"},
            {"onAccent", "action"},
            {"onInverse", "inverse"},
            {"onAccent", "successSolid"},
            {"onAccent", "infoSolid"},
            {"onAccent", "warningSolid"},
            {"onAccent", "dangerSolid"},
            {"onAccent", "supportSolid"},
            {"accentText", "page"},
            {"metricPrimaryText", "surface"},
            {"metricPositiveText", "surface"},
            {"metricWarningText", "surface"},
            {"metricNegativeText", "surface"},
            {"metricSpecialText", "surface"},
            {"metricPrimaryText", "surfaceMuted"},
            {"metricPositiveText", "metricPositiveTint"},
            {"supportText", "surface"},
            {"supportText", "page"},
            {"onAccent", "metricPrimarySolid"},
            {"onAccent", "metricPositiveSolid"},
            {"onAccent", "metricWarningSolid"},
            {"onAccent", "metricNegativeSolid"},
            {"onAccent", "neutralSolid"},
            {"onAccent", "actionSoft"},
            {"onAccent", "campaignCoralStart"},
            {"onAccent", "campaignCoralEnd"},
        };
        for (const auto& [text, surface] : pairs)
            QTest::addRow("%s on %s", text, surface) << QString::fromLatin1(text) << QString::fromLatin1(surface);
    }

    // An unselected control's ring stands out from the surfaces it is drawn on (3:1, as
    // non-text parts of a control need) in every theme.
    void controlRingsShowOnSurfaces()
    {
        for (const ThemeData& theme :
             {themeFor(AppThemeMode::light, Brightness::light), themeFor(AppThemeMode::dark, Brightness::light),
              themeFor(AppThemeMode::system, Brightness::dark)})
            for (const QColor& under : {theme.pageBackground, theme.card.color, theme.palette.surface,
                                        theme.palette.surfaceRaised, theme.palette.surfaceMuted})
                QVERIFY2(test::contrastRatio(theme.palette.controlBorder, under) >= 3.0,
                         qPrintable(under.name() + (theme.isDark() ? " dark" : " light")));
    }

    // A chart's lines, bars and ring sections and a gauge's arc, drawn in the metric colours,
    // stand out from every surface of their theme at 3:1, as graphics a user must see need.
    void metricColoursShowOnSurfaces()
    {
        for (const ThemeData& theme :
             {themeFor(AppThemeMode::light, Brightness::light), themeFor(AppThemeMode::dark, Brightness::light),
              themeFor(AppThemeMode::system, Brightness::dark)}) {
            const AppPalette& p = theme.palette;
            for (const QColor& mark :
                 {p.metricPrimary, p.metricPositive, p.metricWarning, p.metricNegative, p.metricSpecial})
                for (const QColor& under : {theme.pageBackground, theme.card.color, theme.colors.surface, p.surface,
                                            p.surfaceRaised, p.surfaceMuted})
                    QVERIFY2(test::contrastRatio(mark, under) >= 3.0,
                             qPrintable(mark.name() + " on " + under.name() + (theme.isDark() ? " dark" : " light")));
        }
    }

    // An on/off control shows in both states on every surface of its theme (3:1), its knob or
    // tick on both fills, and the lit fill stands further from the surface and is more coloured
    // than the unlit one: off never looks lit.
    void onOffControlsShowBothStates()
    {
        for (const ThemeData& theme :
             {themeFor(AppThemeMode::light, Brightness::light), themeFor(AppThemeMode::dark, Brightness::light),
              themeFor(AppThemeMode::system, Brightness::dark)}) {
            const AppPalette& p = theme.palette;
            const QString look =
                theme.isDark() ? QStringLiteral(" dark ") + theme.pageBackground.name() : QStringLiteral(" light");
            for (const QColor& fill : {p.toggleOn, p.toggleOff})
                QVERIFY2(test::contrastRatio(p.onToggle, fill) >= 3.0, qPrintable(fill.name() + look));
            QVERIFY2(test::chroma(p.toggleOn) > test::chroma(p.toggleOff), qPrintable(look));
            for (const QColor& under :
                 {theme.pageBackground, theme.card.color, p.surface, p.surfaceRaised, p.surfaceMuted}) {
                const double lit = test::contrastRatio(p.toggleOn, under),
                             unlit = test::contrastRatio(p.toggleOff, under);
                QVERIFY2(unlit >= 3.0 && lit > unlit,
                         qPrintable(
                             QStringLiteral("%1 on %2: lit %3, unlit %4").arg(look, under.name()).arg(lit).arg(unlit)));
            }
        }
    }

    void textRolesReadOnTheirSurfaces()
    {
        QFETCH(QString, text);
        QFETCH(QString, surface);
        // Light, the black dark theme and the slate one.
        for (const ThemeData& theme :
             {themeFor(AppThemeMode::light, Brightness::light), themeFor(AppThemeMode::dark, Brightness::light),
              themeFor(AppThemeMode::system, Brightness::dark)}) {
            const QVariantMap roles = theme.palette.toVariant();
            QVERIFY2(roles.contains(text) && (surface == u"page" || roles.contains(surface)), "no such role");
            // A translucent fill shows over the theme's cards.
            const QColor under = surface == u"page" ? theme.pageBackground
                                                    : test::blendOver(roles[surface].value<QColor>(), theme.card.color);
            const double ratio = test::contrastRatio(roles[text].value<QColor>(), under);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2, dark %3: %4:1")
                                    .arg(text, surface)
                                    .arg(theme.isDark())
                                    .arg(ratio, 0, 'f', 2)));
        }
    }

    // A page's own colour as words: kept where it reads, else the nearest shade of it that does,
    // darker on light cards and lighter on dark ones.
    void readableShadesKeepTheirHue_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("violet on white reads") << argb(0xFF7C3AED) << argb(0xFFFFFFFF) << true;
        QTest::newRow("violet on the slate card") << argb(0xFF7C3AED) << argb(0xFF1E293B) << false;
        QTest::newRow("amber on white") << argb(0xFFF59E0B) << argb(0xFFFFFFFF) << false;
        QTest::newRow("cyan on the black card") << argb(0xFF06B6D4) << argb(0xFF0F172A) << true;
        QTest::newRow("grey on mid grey") << argb(0xFF777777) << argb(0xFF888888) << false;
    }
    void readableShadesKeepTheirHue()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor shade = readableShade(ink, background, 5.0);
        QVERIFY2(contrastRatio(shade, background) >= 5.0, qPrintable(shade.name()));
        QCOMPARE(shade == ink, kept);
        // The same hue where the shade is not black or white.
        if (shade.hslSaturation() > 0 && ink.hslSaturation() > 0) QVERIFY(qAbs(shade.hslHue() - ink.hslHue()) <= 3);
    }

    void controllerBlendsToANewMode()
    {
        di::Container c({themePreferencesProvider.overrideWith([](di::Ref& ref) {
                             return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container());
                         }),
                         systemBrightnessProvider.overrideWith([](di::Ref&) {
                             auto n = std::make_shared<SystemBrightness>();
                             n->setState(Brightness::dark);
                             return n;
                         })});
        ThemeController theme(c);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.pageBackground(), argb(0xFFF8FAFC));
        QSignalSpy changed(&theme, &ThemeController::changed);

        c.notifier(themePreferencesProvider)->setState(AppThemeMode::system);
        QCOMPARE(theme.target(), themeFor(AppThemeMode::system, Brightness::dark));
        QTRY_VERIFY_WITH_TIMEOUT(theme.current() == theme.target(), 2000);
        // A few frames in between, not one jump.
        QVERIFY(changed.size() >= 2);
        QCOMPARE(theme.pageBackground(), argb(0xFF0F172A));
        QCOMPARE(theme.colors().value("surface").value<QColor>(), argb(0xFF1E293B));
        QCOMPARE(theme.components().value("card").toMap().value("radius").toDouble(), 16.0);

        // Following the system: the system turning light turns the screen light.
        c.notifier(systemBrightnessProvider)->setState(Brightness::light);
        theme.finishAnimation();
        QVERIFY(!theme.dark());
    }

    /// The families of the glyph runs `text` is laid out in, and its line's height.
    static std::pair<QStringList, double> layOut(const QFont& font, const QString& text)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // A glyph the font could not find would be index 0.
            if (run.glyphIndexes().contains(0u)) families << QStringLiteral("<missing>");
            families << run.rawFont().familyName() + ' ' + run.rawFont().styleName();
        }
        return {families, line.height()};
    }

    // A start that ends at once (a later start handing over to the running one) ends while
    // its faces may still be registering: the worker must not outlive the font database.
    void aProcessEndingWhileItsFacesRegisterEndsCleanly()
    {
        for (int run = 0; run < 5; ++run) {
            QProcess child;
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TST_THEME_END_WHILE_REGISTERING"), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        }
    }

    // Runs last: it changes the application's font for the rest of the process.
    void interfaceHanFacesFillInOnlyHan()
    {
        QFont before = QGuiApplication::font();
        before.setPixelSize(16);
        const double latinHeight = QFontMetricsF(before).height();
        const double hanLine = layOut(before, QStringLiteral("极速网络")).second;
        const QStringList latinBefore = layOut(before, QStringLiteral("Tavrel")).first;

        // As at start-up: the faces register on a worker thread, and this thread takes them up.
        theme::startUiFontRegistration();
        QVERIFY(theme::installUiFonts());
        QFont font = QGuiApplication::font();
        font.setPixelSize(16);
        const QString han = QString::fromLatin1(theme::kUiHanFamily);
        // Latin text and the line metrics stay the interface font's.
        QCOMPARE(QFontMetricsF(font).height(), latinHeight);
        QCOMPARE(layOut(font, QStringLiteral("Tavrel")).first, latinBefore);
        QCOMPARE(layOut(font, QStringLiteral("极速网络")).second, hanLine);
        // The client's own Han texts come from its faces, bold from the bold one.
        QCOMPARE(layOut(font, QStringLiteral("极速网络畅享无限")).first, QStringList{han + " Regular"});
        font.setBold(true);
        QCOMPARE(layOut(font, QStringLiteral("欢迎回来")).first, QStringList{han + " Bold"});
        // Han the client never writes itself (a name the service sends) still comes from the system.
        const QStringList rare = layOut(font, QStringLiteral("龘")).first;
        QCOMPARE(rare.size(), 1);
        QVERIFY2(!rare.first().startsWith(han) && !rare.contains("<missing>"), qPrintable(rare.join(',')));
        // Text styles list the same faces after their own family.
        QFont styled = themeFor(AppThemeMode::light, Brightness::light).text.titleSmall.font();
        QCOMPARE(styled.families().mid(1), theme::uiFallbackFamilies());
        // (500: the nearest of the two faces is the regular one)
        QCOMPARE(layOut(styled, QStringLiteral("欢迎回来")).first, QStringList{han + " Regular"});
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("TST_THEME_END_WHILE_REGISTERING")) {
        QGuiApplication app(argc, argv);
        theme::startUiFontRegistration();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTheme test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_theme.moc"
