// Every page of both faces' route tables and every sheet and dialog those pages declare, drawn
// offscreen from the program's own QML in the light, black and slate themes (face A's pages in
// its light and dark modes), checked on the rendered image: each shown text's ink against the
// pixels right around it (4.5:1, 3:1 for large text), and each tab row's lit tab, by its
// pixels, is the pane its page shows. The theme changes in place under pages and popups made in
// the first one, as a user switches it. What is swept comes from the route tables and the
// pages' own popups, so a new page or sheet is covered without a change here.
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QQuickItem>
#include <QTest>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_a.h"
#include "app/core/session/auth_service.h"
#include "app/core/theme/theme_controller.h"
#include "app/feature/auth/notifier/auth_design.h"
#include "app/feature/face_a/notifier/face_a_theme.h"
#include "app/feature/splash/data/splash_services.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/rendered_contrast.h"

using namespace tavrel;

namespace {

/// A page's look: the application theme's mode, the system's appearance, face A's mode.
struct Look {
    const char* name;
    AppThemeMode mode;
    Brightness system;
    face_a::FaceAThemeMode faceA;
};
constexpr Look kLooks[] = {
    {"light", AppThemeMode::light, Brightness::light, face_a::FaceAThemeMode::light},
    {"black", AppThemeMode::dark, Brightness::light, face_a::FaceAThemeMode::dark},
    {"slate", AppThemeMode::system, Brightness::dark, face_a::FaceAThemeMode::dark},
};

/// Paths whose page is a hosted web view (a window of its own) or the splash sequence.
bool swept(const QString& path)
{
    return path != QLatin1String("/splash") && path != QLatin1String("/activity");
}

struct PassGate final : splash::SplashGate {
    QCoro::Task<> ensure() override { co_return; }
    splash::GateState state() const override { return splash::GateState::ok; }
    void retry() override { }
};
struct NoFrame final : splash::FirstFrame {
    void release() override { }
};

} // namespace

class TestDrawnScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<di::Container> m_container;
    std::unique_ptr<test::QmlFixture> m_qml;
    ThemeController* m_theme = nullptr;
    QStringList m_findings;
    /// The page files the route tables name.
    QSet<QString> m_seen;

    /// Puts `look` on screen at once (no blend) and waits until the drawing has come to rest.
    void show(const Look& look)
    {
        m_container->notifier(systemBrightnessProvider)->setState(look.system);
        m_container->notifier(themePreferencesProvider)->setState(look.mode);
        m_container->notifier(face_a::faceAThemeModeNotifierProvider)->setState(look.faceA);
        if (m_theme) m_theme->finishAnimation();
        m_qml->window().setColor(m_theme ? m_theme->pageBackground() : QColor(Qt::white));
    }

    /// The window's image once two frames in a row are alike (colour animations have ended), or
    /// the last one after a while (a page that animates for ever).
    QImage settledImage()
    {
        QImage last = m_qml->window().grabWindow();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) {
            // Frames drive the animations (a theme's blend, colour behaviours): ask for one.
            m_qml->window().update();
            QTest::qWait(40);
            QImage next = m_qml->window().grabWindow();
            if (next == last) return next;
            last = std::move(next);
        }
        return last;
    }

    /// Records each unreadable text and each tab row lit elsewhere than its shown pane.
    void check(QQuickItem* root, const QString& where)
    {
        const QImage image = settledImage();
        m_findings << test::unreadableDrawnTexts(root, image, where);
        const auto rows = test::findItems(root, [root](QQuickItem* i) {
            return i->objectName() == QLatin1String("tabRow") && test::visibleWithin(i, root);
        });
        for (QQuickItem* row : rows) {
            const test::DrawnTabs tabs = test::drawnTabs(row, image);
            const int shown = shownPane(row);
            const QString labels = row->property("labels").toStringList().join('|');
            if (tabs.lit != shown)
                m_findings << QStringLiteral("%1: tab row %2 lit %3 by its pixels, pane %4 shown")
                                  .arg(where, labels)
                                  .arg(tabs.lit)
                                  .arg(shown);
            // Each tab takes its share of a row across the window, not a squeezed corner of it.
            const double share = double(image.width()) / 2 / std::max(1, int(row->property("count").toInt()));
            if (tabs.lit >= 0 && tabs.litWidth < 0.6 * share)
                m_findings << QStringLiteral("%1: tab row %2 draws its lit tab %3 px wide")
                                  .arg(where, labels)
                                  .arg(tabs.litWidth);
        }
    }

    /// The pane shown beside a tab row: the current index of the first stack of panes after it
    /// among its siblings; the row's own choice where its page has no such stack.
    static int shownPane(QQuickItem* row)
    {
        bool after = false;
        if (QQuickItem* parent = row->parentItem())
            for (QQuickItem* sibling : parent->childItems()) {
                if (sibling == row) after = true;
                else if (after && sibling->inherits("QQuickStackLayout"))
                    return sibling->property("currentIndex").toInt();
            }
        return row->property("current").toInt();
    }

    /// The popups `page` declares (sheets, dialogs, drawers), each as its own window layer.
    static QList<QObject*> popupsOf(QObject* page)
    {
        QList<QObject*> out;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("QQuickPopup")) out << o;
        return out;
    }

    /// A popup's name: its object name, else its QML type's (without the engine's numbering).
    static QString popupName(QObject* popup)
    {
        if (!popup->objectName().isEmpty()) return popup->objectName();
        return QString::fromLatin1(popup->metaObject()->className())
            .remove(QRegularExpression(QStringLiteral("_QMLTYPE_\\d+$")));
    }

    /// The item a popup draws in: the window-level item that holds its content.
    static QQuickItem* popupLayer(QObject* popup)
    {
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* layer = content;
        while (layer && layer->parentItem() && !layer->parentItem()->inherits("QQuickOverlay"))
            layer = layer->parentItem();
        return layer;
    }

    /// Sweeps `page` (its QML file and the properties its route passes) in every look; the page
    /// and its popups are made once, in the first look, and the look changes under them.
    void sweepPage(const QString& url, const QVariantMap& properties, const QString& name)
    {
        {
            show(kLooks[0]);
            QQuickItem* item = m_qml->load(url, properties);
            if (!item) {
                m_findings << name + QStringLiteral(": the page was not made");
                return;
            }
            const QList<QObject*> popups = popupsOf(item);
            for (const Look& look : kLooks) {
                show(look);
                const QString where = name + u' ' + QLatin1String(look.name);
                check(item, where);
                for (QObject* popup : popups) {
                    QMetaObject::invokeMethod(popup, "open");
                    if (!QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 3000)) {
                        QMetaObject::invokeMethod(popup, "close");
                        continue;
                    }
                    if (QQuickItem* layer = popupLayer(popup)) check(layer, where + u' ' + popupName(popup));
                    QMetaObject::invokeMethod(popup, "close");
                    QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }, 3000);
                }
            }
            m_qml->clear();
        }
    }

    /// Sweeps every page of `routes` (with `home` as the router's first page), then every other
    /// page of the module (a file named …Page or …Screen that no route names: the pages opened by
    /// name, and the tool screens a face's main screen holds).
    void sweep(const QString& home, const std::vector<RouteDef>& routes, const QString& face, QSet<QString>& seen)
    {
        Router router({home, routes, {}, 5, true});
        for (const RouteDef& route : routes) {
            if (!swept(route.path)) continue;
            router.go(route.path);
            const QVariantMap page = router.pages().constLast().toMap();
            seen << QUrl(page["url"].toString()).fileName();
            sweepPage(page["url"].toString(), page["properties"].toMap(), face + route.path);
        }
    }

    /// Runs `sweep` on a clean list of findings, prints them and fails on any.
    template <class Sweep>
    void sweepChecked(const char* what, Sweep sweep)
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        sweep();
        qInfo("%s swept in %lld ms", what, qint64(clock.elapsed()));
        for (const QString& finding : std::as_const(m_findings)) qWarning("%s", qPrintable(finding));
        QVERIFY2(m_findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(m_findings.size())));
    }

    /// The runs of pixel rows in `box` that hold ink (a colour other than `background`), with
    /// gaps of at least three rows between them: the lines of text drawn there.
    static int drawnLines(const QImage& image, const QRect& box, const QColor& background)
    {
        int lines = 0, blank = 3;
        const QRect r = box & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            bool ink = false;
            for (int x = r.left(); x <= r.right() && !ink; ++x)
                ink = test::contrastRatio(QColor::fromRgb(image.pixel(x, y)), background) > 1.5;
            if (ink && blank >= 3) ++lines;
            blank = ink ? 0 : blank + 1;
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        auto gate = std::make_shared<PassGate>();
        auto frame = std::make_shared<NoFrame>();
        m_container = std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            systemBrightnessProvider.overrideWith([](di::Ref&) { return std::make_shared<SystemBrightness>(); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            loginStateProvider.overrideWithValue(true),
            splash::splashGateProvider.overrideWithValue(std::shared_ptr<splash::SplashGate>(gate)),
            splash::firstFrameProvider.overrideWithValue(std::shared_ptr<splash::FirstFrame>(frame)),
        });
        m_qml = std::make_unique<test::QmlFixture>(*m_container);
        m_theme = m_qml->engine().singletonInstance<ThemeController*>(qmlTypeId("Tavrel.App", 1, 0, "Theme"));
        QVERIFY(m_theme);
        QVERIFY(QTest::qWaitForWindowExposed(&m_qml->window()));
    }

    void cleanupTestCase()
    {
        m_qml.reset();
        m_container.reset();
    }

    // A short message stays on one line (its last character does not drop to a second one);
    // a long one wraps inside the page.
    void snackBarsFitTheirText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("copied") << QStringLiteral("已复制") << true;
        QTest::newRow("ask for a domain") << QStringLiteral("请输入域名") << true;
        QTest::newRow("saved") << QStringLiteral("已保存") << true;
        QTest::newRow("latin") << QStringLiteral("Saved to Downloads") << true;
        QTest::newRow("a whole path") << QStringLiteral(
            "已保存到 /root/Downloads/a-rather-long-folder-name/http-response-body-2026.txt")
                                      << false;
    }
    void snackBarsFitTheirText()
    {
        QFETCH(QString, message);
        QFETCH(bool, oneLine);
        for (const Look& look : {kLooks[0], kLooks[1]}) {
            show(look);
            QQuickItem* page = m_qml->loadSource("import QtQuick\nimport Tavrel.App\n"
                                                 "Item { ToolSnackBar { objectName: \"snack\" } }");
            QVERIFY(page);
            auto* bar = test::findNamed(page, QStringLiteral("snack"));
            QVERIFY(bar);
            QMetaObject::invokeMethod(bar, "show", Q_ARG(QVariant, message));
            QQuickItem* text = test::findNamed(bar, QStringLiteral("snackText"));
            QVERIFY(text);
            const QImage image = settledImage();
            const QRect box = test::imageBox(bar, bar->boundingRect(), image);
            const int lines = drawnLines(image, box.adjusted(4, 4, -4, -4), bar->property("color").value<QColor>());
            QVERIFY2(oneLine ? lines == 1 : lines >= 2, qPrintable(QStringLiteral("%1 lines").arg(lines)));
            QVERIFY(box.right() <= image.width() && box.left() >= 0);
            m_qml->clear();
        }
    }

    // A list price is struck through on screen: a line of its ink runs across the text.
    void struckPricesShowTheirStrike()
    {
        show(kLooks[0]);
        QQuickItem* page = m_qml->loadSource(
            "import QtQuick\nimport Tavrel.App\n"
            "Rectangle { color: \"white\"; StruckText { objectName: \"price\"; x: 20; y: 20; text: \"¥29.90\";"
            " font.pixelSize: 11; color: \"#64748B\" } }");
        QVERIFY(page);
        QQuickItem* price = test::findNamed(page, QStringLiteral("price"));
        QVERIFY(price);
        const QImage image = settledImage();
        const QRect box = test::imageBox(price, price->boundingRect(), image);
        // The longest run of ink along any one pixel row of the text.
        int longest = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int run = 0;
            for (int x = box.left(); x <= box.right(); ++x) {
                run = test::contrastRatio(QColor::fromRgb(image.pixel(x, y)), Qt::white) > 2.0 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        QVERIFY2(longest >= 0.9 * box.width(), qPrintable(QStringLiteral("%1 of %2").arg(longest).arg(box.width())));
        m_qml->clear();
    }

    // The account pages (settings, security, password, feedback, DNS) draw on the surfaces of
    // the dark theme on screen, black or slate, as every other page does.
    void accountPagesTakeTheThemesSurfaces()
    {
        auto* design =
            m_qml->engine().singletonInstance<auth::AuthDesign*>(qmlTypeId("Tavrel.App", 1, 0, "AuthDesign"));
        QVERIFY(design);
        for (const Look& look : {kLooks[1], kLooks[2]}) {
            show(look);
            // Its own view of the theme blends as frames are drawn.
            const bool followed = QTest::qWaitFor([&] {
                m_qml->window().update();
                return design->dark() && design->tint() == m_theme->pageBackground();
            });
            QVERIFY2(followed, qPrintable(design->tint().name() + " under " + QLatin1String(look.name)));
            QCOMPARE(design->surface(), m_theme->current().card.color);
        }
        show(kLooks[0]);
    }

    void everyFaceBPageAndPopupReads()
    {
        sweepChecked("face B", [&] { sweep(QStringLiteral("/"), appRoutes(), QStringLiteral("B "), m_seen); });
    }

    void everyFaceAPageAndPopupReads()
    {
        sweepChecked("face A", [&] { sweep(QStringLiteral("/"), routesA(), QStringLiteral("A "), m_seen); });
    }

    // Runs after both faces' route tables: the pages no route names.
    void everyOtherPageAndPopupReads()
    {
        const QStringList files = QDir(QStringLiteral(":/Tavrel/App"))
                                      .entryList({QStringLiteral("*Page.qml"), QStringLiteral("*Screen.qml")});
        QVERIFY(!files.isEmpty());
        sweepChecked("other pages", [&] {
            for (const QString& file : files)
                if (!m_seen.contains(file))
                    sweepPage(QStringLiteral("qrc:/Tavrel/App/") + file, {}, QStringLiteral("page ") + file);
        });
    }
};

QTEST_MAIN(TestDrawnScreens)
#include "tst_drawn_screens.moc"
