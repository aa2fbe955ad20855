// The pages the real window's sweep (tst_drawn_window_e2e) cannot show, drawn offscreen from
// the program's own QML in the light, black and slate themes (face A's pages in its light and
// dark modes): face B's sign-in pages and splash (with and without the network), every page of
// face A's route table, every page no route names, and a hosted page's loading and open views;
// with every sheet and dialog those pages declare. Checked on the rendered image: each shown
// text's ink against the pixels right around it (4.5:1, 3:1 for large text), and each tab row's
// lit tab, by its pixels, is the pane its page shows. The theme changes in place under pages and
// popups made in the first one, as a user switches it. What is swept comes from the route tables
// and the pages' own popups, so a new page or sheet is covered without a change here.
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QSet>
#include <QUrl>
#include <QQuickItem>
#include <QTest>
#include <tuple>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_a.h"
#include "app/core/session/auth_service.h"
#include "app/core/theme/theme_controller.h"
#include "app/feature/face_a/notifier/face_a_theme.h"
#include "app/feature/splash/data/splash_services.h"
#include "app/core/node/node_models.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/vip/data/membership_datasources.h"
#include "app/feature/vip/model/vip_tier_style.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/fixture.h"
#include "tests/support/drawn_sweep.h"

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

/// Face B's pages that the real window's sweep (tst_drawn_window_e2e, signed in) cannot show:
/// those the signed-in redirect sends elsewhere (the sign-in pages and the splash).
bool notInTheSignedInWindow(const QString& path)
{
    return appRedirect(false, true, path).has_value();
}

/// The connectivity verdict the splash pages see: passing, or the network unusable.
struct SwitchGate final : splash::SplashGate {
    splash::GateState verdict = splash::GateState::ok;
    QCoro::Task<> ensure() override { co_return; }
    splash::GateState state() const override { return verdict; }
    QCoro::Task<> retry() override { co_return; }
};
struct NoFrame final : splash::FirstFrame {
    void release() override { }
};

/// The user's orders: one unpaid.
struct OneUnpaidOrder final : vip::OrderDatasource {
    OneUnpaidOrder() : vip::OrderDatasource(nullptr) { }
    QCoro::Task<api::Result<std::optional<std::vector<vip::OrderModel>>>> getOrderList() override
    {
        vip::OrderModel order;
        order.orderId = QStringLiteral("T20261218001");
        order.payStatus = 0;
        order.payPrice = QStringLiteral("18");
        order.name = QStringLiteral("月卡");
        co_return api::Result<std::optional<std::vector<vip::OrderModel>>>(std::vector<vip::OrderModel>{order});
    }
};

} // namespace

class TestDrawnScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<di::Container> m_container;
    std::unique_ptr<test::QmlFixture> m_qml;
    ThemeController* m_theme = nullptr;
    test::DrawnFindings m_findings;
    std::shared_ptr<SwitchGate> m_gate;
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

    QImage settledImage() { return test::settledImage(m_qml->window()); }

    void check(QQuickItem* root, const QString& where) { m_findings.check(root, settledImage(), where); }

    /// Sweeps `page` (its QML file and the properties its route passes) in every look; the page
    /// and its popups are made once, in the first look, and the look changes under them.
    void sweepPage(const QString& url, const QVariantMap& properties, const QString& name)
    {
        {
            show(kLooks[0]);
            QQuickItem* item = m_qml->load(url, properties);
            if (!item) {
                m_findings.add(name + QStringLiteral(": the page was not made"));
                return;
            }
            const QList<QObject*> popups = test::popupsOf(item);
            const auto grab = [this] { return settledImage(); };
            for (const Look& look : kLooks) {
                show(look);
                const QString where = name + u' ' + QLatin1String(look.name);
                check(item, where);
                m_findings.checkToggled(item, grab, where);
                for (QObject* popup : popups)
                    test::withPopupOpen(popup, [&](QQuickItem* layer) {
                        check(layer, where + u' ' + test::popupName(popup));
                        m_findings.checkToggled(layer, grab, where + u' ' + test::popupName(popup));
                    });
            }
            m_qml->clear();
        }
    }

    /// Sweeps every page of `routes` (with `home` as the router's first page), then every other
    /// page of the module (a file named …Page or …Screen that no route names: the pages opened by
    /// name, and the tool screens a face's main screen holds).
    /// The module's page files (…Page, …Screen) the page file `file` holds (the home page in the
    /// main screen): where `file` is drawn, they are.
    static QSet<QString> pagesWithin(const QString& file)
    {
        QFile source(QStringLiteral(":/Tavrel/App/") + file);
        if (!source.open(QIODevice::ReadOnly)) return {};
        const QString text = QString::fromUtf8(source.readAll());
        QSet<QString> out;
        for (const QString& page : modulePages()) {
            const QString type = page.chopped(4);
            if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\s*\\{").arg(type)))) out << page;
        }
        return out;
    }
    static QStringList modulePages()
    {
        return QDir(QStringLiteral(":/Tavrel/App"))
            .entryList({QStringLiteral("*Page.qml"), QStringLiteral("*Screen.qml")});
    }

    /// Only the paths `drawnHere` takes are drawn; the others are swept elsewhere with the pages
    /// they hold.
    template <class Filter>
    void sweep(const QString& home, const std::vector<RouteDef>& routes, const QString& face, Filter drawnHere)
    {
        Router router({home, routes, {}, 5, true});
        for (const RouteDef& route : routes) {
            router.go(route.path);
            const QVariantMap page = router.pages().constLast().toMap();
            const QString file = QUrl(page["url"].toString()).fileName();
            m_seen << file;
            if (drawnHere(route.path)) sweepPage(page["url"].toString(), page["properties"].toMap(), face + route.path);
            else m_seen += pagesWithin(file);
        }
    }

    /// Runs `sweep` on a clean list of findings and fails on any.
    template <class Sweep>
    void sweepChecked(const char* what, Sweep sweep)
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        sweep();
        const QStringList findings = m_findings.report(what, clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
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

    /// The most contrasting pixel of `box` against `ground`, and the ratio of the two.
    static double inkOn(const QImage& image, const QRect& box, const QColor& ground)
    {
        double best = 1;
        const QRect r = box & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                best = std::max(best, test::contrastRatio(QColor::fromRgb(image.pixel(x, y)), ground));
        return best;
    }

    /// Holds the text `text` drawn in `image` to its full ratio against `ground` (the colour
    /// right around it when none is given): 4.5:1, 3:1 for large type; no margin.
    void holdText(QQuickItem* text, const QImage& image, const QString& where, QColor ground = {})
    {
        if (!text || !text->isVisible()) {
            m_findings.add(where + QStringLiteral(": not shown"));
            return;
        }
        const QRect box = test::imageBox(text, text->boundingRect(), image);
        if (!ground.isValid()) ground = test::outlineColour(image, box.adjusted(-2, -2, 2, 2));
        const double ratio = inkOn(image, box, ground);
        const QFont font = text->property("font").value<QFont>();
        const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
        const double need = px >= 24 || (px >= 18.6 && font.weight() >= QFont::Bold) ? 3.0 : 4.5;
        if (ratio < need)
            m_findings.add(QStringLiteral("%1: \"%2\" %3 < %4 on %5")
                               .arg(where, text->property("text").toString())
                               .arg(ratio, 0, 'f', 2)
                               .arg(need)
                               .arg(ground.name()));
    }

    /// Holds a mark that is no text (a ring, a lit pill, a switch's track) to 3:1 against
    /// what lies around it.
    void holdMark(double ratio, const QString& where)
    {
        if (ratio < 3.0) m_findings.add(QStringLiteral("%1: %2 < 3").arg(where).arg(ratio, 0, 'f', 2));
    }

    /// The object of C++ type `type` that `page` holds (its controller).
    static QObject* heldObject(QQuickItem* page, const char* type)
    {
        for (QObject* o : page ? page->children() : QObjectList{})
            if (QString::fromLatin1(o->metaObject()->className()).endsWith(QLatin1String(type))) return o;
        return nullptr;
    }

    /// The network diagnostics page run against `server` to its end, measured running and ended
    /// in every look, the look changing under the page made once; false when the run did not end
    /// with `ended`.
    template <class Ended>
    bool diagnose(const QString& server, const QString& name, Ended ended)
    {
        show(kLooks[0]);
        QQuickItem* page = m_qml->load(QStringLiteral("qrc:/Tavrel/App/NetworkDiagnosticsScreen.qml"));
        QObject* controller = heldObject(page, "NetworkDiagnosticsController");
        if (!controller) return false;
        controller->setProperty("server", server);
        QMetaObject::invokeMethod(controller, "start");
        if (controller->property("busy").toBool()) check(page, QStringLiteral("diagnostics running ") + name);
        const bool done =
            QTest::qWaitFor([&] { return !controller->property("busy").toBool(); }, 20000) && ended(controller);
        for (const Look& look : kLooks) {
            show(look);
            check(page, QStringLiteral("diagnostics %1 %2").arg(name, QLatin1String(look.name)));
        }
        m_qml->clear();
        return done;
    }

    /// The membership tiers as the page hands them to its header, in `dark`'s colours.
    static QVariantList tierGroups(bool dark)
    {
        QVariantList out;
        for (const auto& [id, name] :
             {std::pair{50, "青铜会员"}, std::pair{100, "黄金会员"}, std::pair{200, "铂金会员"}})
            out << QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                               {QStringLiteral("style"), vip::VipTierStyle::forGroup(id).toVariantMap(dark)}};
        return out;
    }

private slots:
    void initTestCase()
    {
        auto gate = m_gate = std::make_shared<SwitchGate>();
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
            vip::orderDatasourceProvider.overrideWithValue(
                std::shared_ptr<vip::OrderDatasource>(std::make_shared<OneUnpaidOrder>())),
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
    // the dark theme on screen, black or slate, as every other page does: the colour most of the
    // drawn page shows is the theme's page or card surface.
    void accountPagesTakeTheThemesSurfaces_data()
    {
        QTest::addColumn<QString>("url");
        Router router({QStringLiteral("/"), appRoutes(), {}, 5, true});
        for (const char* path : {"/settings", "/account-security", "/change-password", "/feedback"}) {
            router.go(QLatin1String(path));
            QTest::newRow(path) << router.pages().constLast().toMap()["url"].toString();
        }
        QTest::newRow("dns") << QStringLiteral("qrc:/Tavrel/App/WindowsDnsSettingsPage.qml");
    }
    void accountPagesTakeTheThemesSurfaces()
    {
        QFETCH(QString, url);
        for (const Look& look : {kLooks[1], kLooks[2]}) {
            show(look);
            QVERIFY(m_qml->load(url));
            const QColor drawn = test::dominantColour(settledImage(), QRect(QPoint(0, 0), m_qml->window().size()));
            const QColor page = m_theme->pageBackground(), card = m_theme->current().card.color;
            m_qml->clear();
            QVERIFY2(drawn == page || drawn == card,
                     qPrintable(QStringLiteral("%1 drawn under %2, whose surfaces are %3 and %4")
                                    .arg(drawn.name(), QLatin1String(look.name), page.name(), card.name())));
        }
        show(kLooks[0]);
    }

    // Face B's pages the signed-in window does not show; the splash page also with the network
    // unusable, its overlay over it.
    void everyFaceBPageAndPopupReads()
    {
        sweepChecked("face B", [&] {
            sweep(QStringLiteral("/"), appRoutes(), QStringLiteral("B "), notInTheSignedInWindow);
            // What lies beneath the overlay's dimming is not to be read: the overlay is measured.
            m_gate->verdict = splash::GateState::blocked;
            show(kLooks[0]);
            QQuickItem* page = m_qml->load(QStringLiteral("qrc:/Tavrel/App/SplashPage.qml"));
            QVERIFY(page);
            QQuickItem* overlay = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                overlay = test::findItem(
                    page, [](QQuickItem* i) { return test::isA(i, QStringLiteral("NoNetworkOverlay")); });
                return overlay && overlay->isVisible();
            }));
            for (const Look& look : kLooks) {
                show(look);
                check(overlay, QStringLiteral("B /splash no network %1").arg(QLatin1String(look.name)));
            }
            m_qml->clear();
            m_gate->verdict = splash::GateState::ok;
        });
    }

    void everyFaceAPageAndPopupReads()
    {
        sweepChecked("face A", [&] {
            sweep(QStringLiteral("/"), routesA(), QStringLiteral("A "), [](const QString&) { return true; });
        });
    }

    // A hosted page's placeholder while its window loads and once it is open (the real window
    // shows its failure: no window opens there).
    void hostedPagePlaceholderReads()
    {
        sweepChecked("hosted page", [&] {
            for (const auto& [view, name] : {std::pair{0, "loading"}, std::pair{2, "open"}}) {
                show(kLooks[0]);
                QQuickItem* page = m_qml->load(QStringLiteral("qrc:/Tavrel/App/ActivityWebViewPage.qml"));
                QVERIFY(page);
                page->setProperty("view", view);
                page->setProperty("pageLoading", view == 0);
                for (const Look& look : kLooks) {
                    show(look);
                    check(page, QStringLiteral("B /activity %1 %2").arg(QLatin1String(name), QLatin1String(look.name)));
                }
                m_qml->clear();
            }
        });
    }

    // What shows only with data: a result, an error, a running test, a chosen tier, a snack
    // bar; each text held to its full ratio, each mark that is no text to 3:1, in every look.
    void statesWithDataRead()
    {
        sweepChecked("states with data", [&] {
            struct Http {
                int kind;
                const char* title;
            };
            // The order list with an unpaid order: its status pill. Made once (its loading view
            // holds at least a second), the look changing under it.
            show(kLooks[0]);
            QQuickItem* orders = m_qml->load(QStringLiteral("qrc:/Tavrel/App/OrderListPage.qml"));
            QQuickItem* unpaid = nullptr;
            if (orders)
                QTest::qWaitFor(
                    [&] {
                        unpaid = test::findShownText(orders, QStringLiteral("未支付"));
                        return unpaid != nullptr;
                    },
                    10000);
            for (const Look& look : kLooks) {
                show(look);
                holdText(unpaid, settledImage(), QStringLiteral("order list 未支付 ") + QLatin1String(look.name));
            }
            m_qml->clear();

            // Network diagnostics, run to a result against a server that answers on loopback,
            // and to its failure for an address that names no port.
            QTcpServer answering;
            QVERIFY(answering.listen(QHostAddress::LocalHost));
            if (!diagnose(QStringLiteral("127.0.0.1:%1").arg(answering.serverPort()), QStringLiteral("result"),
                          [](QObject* c) { return c->property("hasResult").toBool(); }))
                m_findings.add(QStringLiteral("diagnostics: no result"));
            if (!diagnose(QStringLiteral("127.0.0.1:99999"), QStringLiteral("failure"),
                          [](QObject* c) { return !c->property("failure").toString().isEmpty(); }))
                m_findings.add(QStringLiteral("diagnostics: no failure"));

            for (const Look& look : kLooks) {
                const QString in = QLatin1String(look.name);
                show(look);
                // The HTTP tester's result sheet: an answer, a client error, a failure.
                for (const Http& http : {Http{0, "HTTP 200"}, Http{2, "HTTP 404"}, Http{1, "ERROR"}}) {
                    QQuickItem* page = m_qml->loadSource("import QtQuick\nimport Tavrel.App\nItem { property alias "
                                                         "sheet: s; HttpResultSheet { id: s } }");
                    QObject* sheet = page->property("sheet").value<QObject*>();
                    sheet->setProperty("sheet",
                                       QVariantMap{{QStringLiteral("kind"), http.kind},
                                                   {QStringLiteral("title"), QString::fromUtf8(http.title)},
                                                   {QStringLiteral("line"), QStringLiteral("120ms · 1.2 KB")}});
                    test::withPopupOpen(sheet, [&](QQuickItem* layer) {
                        holdText(test::findNamed(layer, QStringLiteral("httpResultTitle")), settledImage(),
                                 QStringLiteral("HTTP sheet %1 %2").arg(QLatin1String(http.title), in));
                    });
                    m_qml->clear();
                }
                // The DNS and WHOIS error boxes.
                QQuickItem* errors = m_qml->loadSource(
                    "import QtQuick\nimport Tavrel.App\nColumn { width: 360\n"
                    " DnsResultView { width: 360; result: ({domain: \"nxdomain.example.test\", ok: false,"
                    " queryType: \"A\", dnsServer: \"127.0.0.1\", responseTime: \"12ms\", count: 0,"
                    " error: \"DNS 应答状态 3 (NXDOMAIN)\", empty: false, records: []}) }\n"
                    " WhoisResultView { width: 360; result: ({kind: \"domain\", ok: false, title: \"none.test\","
                    " queryTime: \"80ms\", error: \"没有查到这个域名的注册信息\", rows: [], nameServers: []}) } }");
                const QImage image = settledImage();
                holdText(test::findNamed(errors, QStringLiteral("dnsResultError")), image,
                         QStringLiteral("DNS error ") + in);
                holdText(test::findNamed(errors, QStringLiteral("whoisResultError")), image,
                         QStringLiteral("WHOIS error ") + in);
                m_qml->clear();

                // A DNS answer's records, each type's label on its card.
                QQuickItem* records = m_qml->loadSource(
                    "import QtQuick\nimport Tavrel.App\nRectangle { color: FaceATheme.pageBackground\n"
                    " DnsResultView { width: 360; result: ({domain: \"example.test\", ok: true, queryType: \"ANY\","
                    " dnsServer: \"127.0.0.1\", responseTime: \"12ms\", count: 2, error: \"\", empty: false,"
                    " records: [{type: \"CNAME\", ttl: \"300s\", name: \"example.test.\", value: "
                    "\"edge.example.test.\","
                    " priority: \"\"}, {type: \"TXT\", ttl: \"3600s\", name: \"edge.example.test.\","
                    " value: \"v=spf1 -all\", priority: \"\"}]}) } }");
                check(records, QStringLiteral("DNS records ") + in);
                m_qml->clear();

                // /ai-optimization's cards, the recommended one and another, with their scenario
                // tags.
                QQuickItem* ai = m_qml->loadSource(
                    "import QtQuick\nimport Tavrel.App\nRectangle { color: Theme.pageBackground\n"
                    " Column { x: 16; y: 16; width: 380; spacing: 12\n"
                    "  AIServerRecommendationCard { width: 380; card: ({serverId: \"1\", serverName: \"东京 01\","
                    " location: \"日本\", score: 92, ratingWord: \"优秀\", ratingColour: \"#4CAF50\","
                    " reason: \"延迟低\", metrics: [], premium: true, recommended: true, tags: [\"商务办公\", "
                    "\"视频流媒体\"], buttonLabel: \"连接\"}) }\n"
                    "  AIServerRecommendationCard { width: 380; card: ({serverId: \"2\", serverName: \"大阪 02\","
                    " location: \"日本\", score: 70, ratingWord: \"良好\", ratingColour: \"#2196F3\","
                    " reason: \"稳定\", metrics: [], premium: false, recommended: false, tags: [\"商务办公\"], "
                    "buttonLabel: \"连接\"}) } } }");
                check(ai, QStringLiteral("AI optimization cards ") + in);
                m_qml->clear();

                // The speed test's chips while a run goes: the lit one is the type that runs.
                QQuickItem* chips = m_qml->loadSource(
                    "import QtQuick\nimport Tavrel.App\nRectangle { color: PagePalette.pageBackground\n"
                    " SpeedTestChip { x: 20; y: 20; text: \"综合测试\"; selected: true; enabled: false } }");
                holdText(test::findText(chips, QStringLiteral("综合测试")), settledImage(),
                         QStringLiteral("speed test running chip ") + in);
                m_qml->clear();

                // The membership tier tabs, each tier lit in turn: the pill against its track,
                // the lit label against the pill.
                QQuickItem* header =
                    m_qml->loadSource("import QtQuick\nimport Tavrel.App\nRectangle { color: Theme.pageBackground\n"
                                      " property alias header: h; VipHeader { id: h; width: 420 } }");
                QObject* tabs = header->property("header").value<QObject*>();
                tabs->setProperty("groups", tierGroups(look.mode != AppThemeMode::light));
                for (int tier = 0; tier < 3; ++tier) {
                    tabs->setProperty("tierIndex", tier);
                    const QImage drawn = settledImage();
                    QQuickItem* row = test::findItem(
                        header, [](QQuickItem* i) { return i->objectName() == "tabRow" && i->isVisible(); });
                    QQuickItem* pill = row ? test::findNamed(row, QStringLiteral("tabRowPill")) : nullptr;
                    QQuickItem* lit = row ? test::findNamed(row, QStringLiteral("vipTierTab_%1").arg(tier)) : nullptr;
                    if (!pill || !lit) {
                        m_findings.add(QStringLiteral("tier tabs: not made"));
                        break;
                    }
                    const double corner = row->property("radius").toDouble();
                    const QColor track = test::dominantColour(
                        drawn, test::imageBox(row, QRectF(corner, 1.5, row->width() - 2 * corner, 1.5), drawn));
                    const QColor fill = test::dominantColour(drawn, test::imageBox(pill, pill->boundingRect(), drawn));
                    const QString where = QStringLiteral("tier tab %1 %2").arg(tier).arg(in);
                    holdMark(test::contrastRatio(fill, track), where + QStringLiteral(" pill on its track"));
                    holdText(lit->childItems().value(0), drawn, where, fill);
                }
                m_qml->clear();

                // The bronze tier's "热销" badge.
                QQuickItem* card =
                    m_qml->loadSource("import QtQuick\nimport Tavrel.App\nRectangle { color: Theme.pageBackground\n"
                                      " property alias card: c; VipPackageCard { id: c; x: 20; y: 20; width: 160 } }");
                QObject* packageCard = card->property("card").value<QObject*>();
                packageCard->setProperty(
                    "tierStyle", vip::VipTierStyle::forGroup(50).toVariantMap(look.mode != AppThemeMode::light));
                packageCard->setProperty("pkg",
                                         QVariantMap{{QStringLiteral("name"), QStringLiteral("月卡")},
                                                     {QStringLiteral("badge"), QStringLiteral("热销")}});
                // Held against the badge's light end, where its words begin.
                if (QQuickItem* badge = test::findText(card, QStringLiteral("热销"))) {
                    const QImage drawn = settledImage();
                    QQuickItem* fill = badge->parentItem();
                    const QRect box = test::imageBox(fill, fill->boundingRect(), drawn);
                    const QColor lightEnd = QColor::fromRgb(drawn.pixel(box.left() + 2, box.center().y()));
                    holdText(badge, drawn, QStringLiteral("热销 badge ") + in, lightEnd);
                } else {
                    m_findings.add(QStringLiteral("热销 badge: not made"));
                }
                m_qml->clear();

                // "/server-list": the snack bar of a connection made, with its action.
                QQuickItem* servers = m_qml->load(QStringLiteral("qrc:/Tavrel/App/ServerListScreen.qml"));
                QObject* sample = nullptr;
                for (QObject* o : servers ? servers->children() : QObjectList{})
                    if (QString::fromLatin1(o->metaObject()->className())
                            .endsWith(QLatin1String("SampleServerListController")))
                        sample = o;
                if (sample
                    && QMetaObject::invokeMethod(sample, "connected",
                                                 Q_ARG(QString, QStringLiteral("已连接到 东京 01")),
                                                 Q_ARG(QVariantMap, QVariantMap{}))) {
                    const QImage drawn = settledImage();
                    holdText(test::findNamed(servers, QStringLiteral("server-list-snack")), drawn,
                             QStringLiteral("server list snack bar ") + in);
                    holdText(test::findText(servers, QStringLiteral("查看详情")), drawn,
                             QStringLiteral("server list snack action ") + in);
                } else {
                    m_findings.add(QStringLiteral("server list snack bar: not shown"));
                }
                // The detail page its "查看详情" opens, with the first server's connection.
                QVariantMap info;
                if (sample)
                    QMetaObject::invokeMethod(sample, "connectionInfo", Q_RETURN_ARG(QVariantMap, info), Q_ARG(int, 0));
                m_qml->clear();
                if (QQuickItem* detail = m_qml->load(QStringLiteral("qrc:/Tavrel/App/ConnectionDetailPage.qml"), info);
                    detail && !info.isEmpty())
                    check(detail, QStringLiteral("server list detail page ") + in);
                else m_findings.add(QStringLiteral("server list detail page: not made"));
                m_qml->clear();

                // The region list, loaded, a line chosen: the automatic card's ring is off. The
                // list stays loaded for the sweeps after this one, which then read it whole.
                node::Line line{QStringLiteral("jp-1"), QStringLiteral("JP"), 1, QStringLiteral("东京 01")};
                node::Region region;
                region.id = 1;
                region.isoCode = QStringLiteral("JP");
                region.countryName = QStringLiteral("日本");
                region.lines = {line};
                const auto nodes = m_container->notifier(node::nodeNotifierProvider);
                const auto automatic = m_container->notifier(vpn::isAutoConnectModeProvider);
                const auto chosen = m_container->notifier(vpn::selectedLineIdProvider);
                nodes->setState(std::make_shared<const node::NodeStateVariant>(node::NodeStateSuccess{{region}}));
                automatic->set(false);
                chosen->set(line.lineId);
                QQuickItem* regions = m_qml->load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
                QQuickItem* autoCard = regions ? test::findNamed(regions, QStringLiteral("auto-select-card")) : nullptr;
                QQuickItem* ring = autoCard
                    ? test::findItem(autoCard,
                                     [](QQuickItem* i) {
                                         return QString::fromLatin1(i->metaObject()->className())
                                             .contains(QLatin1String("SelectionMark"));
                                     })
                    : nullptr;
                if (ring && autoCard->isVisible() && !ring->property("on").toBool()) {
                    const QImage drawn = settledImage();
                    const QRect box = test::imageBox(ring, ring->boundingRect(), drawn);
                    holdMark(inkOn(drawn, box, test::outlineColour(drawn, box.adjusted(-2, -2, 2, 2))),
                             QStringLiteral("region list ring, off, ") + in);
                } else {
                    m_findings.add(QStringLiteral("region list ring: not shown off"));
                }
                m_qml->clear();

                // The DNS settings: the preset's 默认 tag against its own wash (the colour most
                // of the tag's box has; the card shows only at its round ends).
                QQuickItem* dns = m_qml->load(QStringLiteral("qrc:/Tavrel/App/WindowsDnsSettingsPage.qml"));
                QQuickItem* tag = dns ? test::findShownText(dns, QStringLiteral("默认")) : nullptr;
                const QImage dnsDrawn = settledImage();
                holdText(tag, dnsDrawn, QStringLiteral("DNS 默认 tag ") + in,
                         tag ? test::dominantColour(dnsDrawn, test::imageBox(tag, tag->boundingRect(), dnsDrawn))
                             : QColor());
                m_qml->clear();

                // 修改密码's switch, on (as it starts) and off: its track against its row, its knob
                // on its track, the lit track told from the unlit one.
                QQuickItem* password = m_qml->load(QStringLiteral("qrc:/Tavrel/App/ChangePasswordPage.qml"));
                QQuickItem* toggle =
                    password ? test::findNamed(password, QStringLiteral("changeOfflineSwitch")) : nullptr;
                if (toggle && toggle->property("checked").toBool()) {
                    const QString where = QStringLiteral("修改密码 switch ") + in;
                    check(password, where);
                    m_findings.checkToggled(
                        password, [this] { return settledImage(); }, where);
                } else {
                    m_findings.add(QStringLiteral("修改密码 switch: not on"));
                }
                m_qml->clear();
            }
        });
    }

    // Runs after both faces' route tables: the pages no route names.
    void everyOtherPageAndPopupReads()
    {
        const QStringList files = modulePages();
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
