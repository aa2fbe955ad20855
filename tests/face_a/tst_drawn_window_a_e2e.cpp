// Face A in the real program's window (the host window with the application library of
// bin/data, against the service stand-in and its tools host), as tst_drawn_window_e2e sweeps
// face B: the splash with its no-network overlay, every page of face A's route table, every
// screen its main page holds (the bottom bar's tabs and the tools the hub's cards push), with
// every sheet, dialog and menu each screen declares, in the light, black and slate looks
// switched in the running window. The tools have run once first (an HTTP request, a DNS lookup,
// a WHOIS of a domain and of an address), so their result and history sheets show what a user
// sees after a query. Checked on the window's rendered image: each shown text's ink against the
// pixels right around it (4.5:1, 3:1 for large text), and each tab row's lit tab. The screens
// come from the route table, the bottom bar and the hub's own card list, so a new one is covered
// without a change here.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <QTest>

#include "tests/support/drawn_sweep.h"
#include "tests/support/program_suite.h"

using tavrel::test::findItem;
using tavrel::test::findItems;
using tavrel::test::kSettleLimitMs;
using tavrel::test::ProgramWindow;

namespace {

/// A look of the window: the application theme's mode as the settings' sheet picks it (0 light,
/// 1 dark, 2 the system's), whether the system's appearance is dark, and face A's own mode.
struct Look {
    const char* name;
    int mode;
    bool systemDark;
    bool faceDark;
};
constexpr Look kLooks[] = {{"light", 0, false, false}, {"black", 1, false, true}, {"slate", 2, true, true}};

} // namespace

class TestDrawnWindowA : public tavrel::test::ProgramSuite {
    Q_OBJECT

    tavrel::test::DrawnFindings m_findings;
    QPalette m_systemLight;

    bool settle()
    {
        return QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs);
    }

    /// Puts `look` on the running window and waits until both themes have it.
    bool setLook(const Look& look)
    {
        QGuiApplication::setPalette(look.systemDark ? QPalette(QColor(0x20, 0x20, 0x24)) : m_systemLight);
        const auto chosen = m_program.evaluate(
            QStringLiteral("(function() { var c = Qt.createQmlObject('import Tavrel.App\\nThemeSheetController {}', "
                           "Navigator, 'look'); var done = c.currentMode === %1 || c.select(%1); c.destroy(); "
                           "if (FaceATheme.dark !== %2) FaceATheme.toggle(); return done })()")
                .arg(look.mode)
                .arg(look.faceDark ? QStringLiteral("true") : QStringLiteral("false")));
        if (!chosen || !chosen->toBool()) return false;
        return QTest::qWaitFor(
            [&] {
                const auto dark = m_program.evaluate(
                    QStringLiteral("Theme.dark === %1 && FaceATheme.dark === %2")
                        .arg(look.mode == 1 || look.systemDark ? "true" : "false", look.faceDark ? "true" : "false"));
                return dark && dark->toBool();
            },
            kSettleLimitMs);
    }

    /// The window at rest, measured as `where`.
    void check(const QString& where)
    {
        if (!settle()) m_findings.add(where + QStringLiteral(": the pages did not come to rest"));
        m_findings.check(root(), tavrel::test::settledImage(*window()), where);
    }

    /// Measures the window as it stands (`page` on show) in every look, and (`withPopups`) each
    /// popup `page` declares. A tool page's history sheet shows the history as its button would.
    void sweepScreen(QQuickItem* page, const QString& name, bool withPopups = true)
    {
        if (auto* controller = page->property("controller").value<QObject*>();
            withPopups && controller && controller->metaObject()->indexOfMethod("openHistory()") >= 0)
            QMetaObject::invokeMethod(controller, "openHistory");
        const QList<QObject*> popups = withPopups ? tavrel::test::popupsOf(page) : QList<QObject*>{};
        const auto grab = [this] { return tavrel::test::settledImage(*window()); };
        for (const Look& look : kLooks) {
            QVERIFY2(setLook(look), look.name);
            const QString where = QStringLiteral("A %1 %2").arg(name, QLatin1String(look.name));
            check(where);
            m_findings.checkScrolled(page, grab, where);
            m_findings.checkToggled(page, grab, where);
            for (QObject* popup : popups)
                if (!tavrel::test::withPopupOpen(popup, [&](QQuickItem* layer) {
                        const QString in = where + u' ' + tavrel::test::popupName(popup);
                        m_findings.check(layer, grab(), in);
                        m_findings.checkToggled(layer, grab, in);
                    }))
                    m_findings.add(where + u' ' + tavrel::test::popupName(popup) + QStringLiteral(": not shown"));
        }
    }

    QQuickItem* toolStack() const { return tavrel::test::findNamed(root(), QStringLiteral("faceAToolStack")); }

    /// The screen the main page shows: the tool pushed over it, else the tab page shown.
    QQuickItem* mainScreen() const
    {
        QQuickItem* stack = toolStack();
        if (!stack) return nullptr;
        if (stack->property("depth").toInt() > 1) return stack->property("currentItem").value<QQuickItem*>();
        QQuickItem* area = tavrel::test::findNamed(root(), QStringLiteral("faceAPageArea"));
        if (!area) return nullptr;
        for (QQuickItem* loader : area->childItems())
            if (loader->isVisible() && loader->property("item").value<QQuickItem*>())
                return loader->property("item").value<QQuickItem*>();
        return nullptr;
    }

    /// The route table's page on top: the router's own stack (not the tools' stack inside "/").
    QQuickItem* routePage() const
    {
        QQuickItem* stack = findItem(root(), [this](QQuickItem* i) {
            return i->inherits("QQuickStackView") && i != toolStack() && i->isVisible();
        });
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    void openHubCard(const QString& title)
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QVERIFY2(m_program.openHubCard(title), qPrintable(title));
        QVERIFY(QTest::qWaitFor([&] { return toolStack()->property("depth").toInt() == 2 && !m_program.pagesMoving(); },
                                kSettleLimitMs));
    }
    void back()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(QTest::qWaitFor([&] { return toolStack()->property("depth").toInt() == 1 && !m_program.pagesMoving(); },
                                kSettleLimitMs));
    }
    /// Looks `input` up on the WHOIS page opened by the hub's card `card`, then goes back.
    void whois(const QString& card, const QString& input, const QString& shown)
    {
        openHubCard(card);
        type(QStringLiteral("whoisInputField"), input);
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(waitForText(shown, kSettleLimitMs, true), qPrintable(allTexts()));
        back();
    }

    /// Each label of `row`'s segments and the box of its drawn ink in `image`: the pixels of its
    /// line (the band its text is set in, clear of the segment's rounded corners) that differ
    /// from the fill there.
    static QList<std::pair<QQuickItem*, QRect>> labelInk(QQuickItem* row, const QImage& image)
    {
        QList<std::pair<QQuickItem*, QRect>> out;
        for (QQuickItem* segment : row->childItems()) {
            if (segment->objectName().isEmpty() || segment->objectName() == QLatin1String("tabRowPill")) continue;
            QQuickItem* label = findItem(segment, [](QQuickItem* t) { return t->inherits("QQuickText"); });
            if (!label) continue;
            const double line = label->property("contentHeight").toReal();
            const QRect box =
                tavrel::test::imageBox(label, QRectF(0, (label->height() - line) / 2, label->width(), line), image)
                & image.rect();
            const QColor fill = tavrel::test::dominantColour(image, box);
            QRect ink;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (tavrel::test::contrastRatio(QColor::fromRgb(image.pixel(x, y)), fill) > 1.5)
                        ink |= QRect(x, y, 1, 1);
            out.append({label, ink});
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        m_systemLight = QGuiApplication::palette();
        QVERIFY(m_backend.start());
        QVERIFY(!storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints()).isEmpty());
        // The stand-in's WHOIS key.
        QFile file(qEnvironmentVariable("TAVREL_SETTINGS"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto settings = nlohmann::ordered_json::parse(file.readAll().toStdString());
        file.close();
        settings["whoisApiKey"] = m_backend.whoisApiKey().toStdString();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(settings.dump()));
        file.close();
        qputenv("TAVREL_FACE", "A");
    }

    void cleanupTestCase()
    {
        m_program.close();
        QGuiApplication::setPalette(m_systemLight);
    }

    // The window's first frames, the service unreachable: the splash under its no-network
    // overlay, in every look; the window leads on by itself once the service answers.
    void splashReadsWithoutTheNetwork()
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        for (int i = 0; i < 3; ++i) m_backend.control(QStringLiteral("/control/host/%1/down").arg(i));
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("需要网络权限")), qPrintable(allTexts()));
        for (const Look& look : kLooks) {
            QVERIFY2(setLook(look), look.name);
            check(QStringLiteral("A /splash no network %1").arg(QLatin1String(look.name)));
        }
        for (int i = 0; i < 3; ++i) m_backend.control(QStringLiteral("/control/host/%1/up").arg(i));
        QVERIFY2(waitForText(QStringLiteral("核心功能")), qPrintable(allTexts()));
        const QStringList findings = m_findings.report("face A's splash", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }

    // The WHOIS history sheet, first opened on a page just made: its two tabs share the row
    // across the sheet, each drawn about half of it wide, their labels whole and side by side on
    // one line (not squeezed into the left corner, one label over the other).
    void whoisHistoryTabsFillTheirRowAtFirstOpening()
    {
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能")), qPrintable(allTexts()));
        QVERIFY(settle());
        QVERIFY(setLook(kLooks[0]));
        whois(QStringLiteral("IP 查询"), QStringLiteral("192.0.2.53"), QStringLiteral("Mountain View"));
        whois(QStringLiteral("Whois"), QStringLiteral("example.test"), QStringLiteral("Example Registrar, Inc."));

        openHubCard(QStringLiteral("Whois"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisHistoryButton")));
        QQuickItem* first = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                first = named(QStringLiteral("whoisHistoryTab_0"));
                return first && named(QStringLiteral("whoisHistoryTab_1")) && !m_program.pagesMoving();
            },
            kSettleLimitMs));
        QQuickItem* row = first->parentItem();
        const QImage image = tavrel::test::settledImage(*window());
        const double scale = double(image.width()) / window()->width();
        // The sheet's room: the window less the sheet's margins; each tab gets half of it less the
        // track's edge.
        const double share = (image.width() - 32 * scale - 8 * scale) / 2;

        // Along a line through the row above the labels, across the whole window: the lit pill's
        // pixels and the track's.
        const int y = tavrel::test::imageBox(row, QRectF(0, 6, 1, 1), image).top();
        const QColor track =
            tavrel::test::dominantColour(image, tavrel::test::imageBox(row, QRectF(14, 1.5, 8, 1), image));
        const QColor lit =
            tavrel::test::dominantColour(image, tavrel::test::imageBox(first, QRectF(8, 2, 8, 1), image));
        QVERIFY2(tavrel::test::contrastRatio(track, lit) > 1.1, qPrintable(track.name() + u' ' + lit.name()));
        int litWidth = 0, trackWidth = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            litWidth += p == lit.rgb();
            trackWidth += p == track.rgb();
        }
        const QString widths =
            QStringLiteral("lit %1 px, the other %2 px, of %3").arg(litWidth).arg(trackWidth).arg(share);
        QVERIFY2(litWidth >= 0.8 * share, qPrintable(widths));
        QVERIFY2(trackWidth >= 0.8 * share, qPrintable(widths));

        // Both labels drawn whole, on one line, the domains' left of the addresses'.
        const auto ink = labelInk(row, image);
        QCOMPARE(ink.size(), 2);
        QString labels;
        for (const auto& [label, box] : ink)
            labels += QStringLiteral("%1 inked at %2,%3 %4x%5; ")
                          .arg(label->property("text").toString())
                          .arg(box.x())
                          .arg(box.y())
                          .arg(box.width())
                          .arg(box.height());
        for (const auto& [label, box] : ink) {
            const QFontMetricsF metrics(label->property("font").value<QFont>());
            const double whole = metrics.horizontalAdvance(label->property("text").toString()) * scale;
            QVERIFY2(!box.isEmpty() && box.width() >= 0.8 * whole, qPrintable(labels));
        }
        const QRect domains = ink[0].second, addresses = ink[1].second;
        QVERIFY2(domains.right() < addresses.left(), qPrintable(labels));
        const int overlap = std::min(domains.bottom(), addresses.bottom()) - std::max(domains.top(), addresses.top());
        QVERIFY2(overlap >= 0.6 * std::min(domains.height(), addresses.height()), qPrintable(labels));

        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !named(QStringLiteral("whoisHistoryTab_0")); }, kSettleLimitMs));
        back();
    }

    /// The screen on show (not its popups) measured as `name` in every look, as `sweepScreen`.
    void sweepState(const QString& name)
    {
        QQuickItem* screen = mainScreen();
        QVERIFY(screen);
        sweepScreen(screen, QStringLiteral("/ ") + name, false);
        QVERIFY(setLook(kLooks[0]));
    }

    // A tool of the bottom bar run against the stand-in's tools host: while it runs and once it
    // has ended, answered and refused. DNS: a slow name, an alias with its records, a name that
    // does not exist.
    void toolStatesRead()
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        QVERIFY(settle());
        struct Run {
            const char* tab;
            const char* field;
            const char* input;
            const char* button;
            /// The busy mark while it runs; none for a run measured only once it shows `shows`.
            const char* busy;
            /// A text the ended run shows (part of it), or the item whose text it fills.
            const char* shows;
            const char* name;
        };
        const Run runs[] = {
            {"DNS", "dnsDomainField", "slow.example.test", "dnsQueryButton", "dnsBusy", nullptr, "DNS slow name"},
            {"DNS", "dnsDomainField", "example.test", "dnsQueryButton", nullptr, "edge.example.test.", "DNS records"},
            {"DNS", "dnsDomainField", "nxdomain.example.test", "dnsQueryButton", nullptr, "NXDOMAIN", "DNS NXDOMAIN"},
        };
        for (const Run& run : runs) {
            QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_") + QLatin1String(run.tab)));
            QVERIFY(settle());
            type(QLatin1String(run.field), QLatin1String(run.input));
            QVERIFY(m_program.clickNamed(QLatin1String(run.button)));
            const QString name = QLatin1String(run.name);
            if (run.busy) {
                QVERIFY2(QTest::qWaitFor([&] { return named(QLatin1String(run.busy)) != nullptr; }, kSettleLimitMs),
                         run.name);
                sweepState(name + QStringLiteral(" running"));
                QVERIFY2(QTest::qWaitFor([&] { return named(QLatin1String(run.busy)) == nullptr; }, 60000), run.name);
                sweepState(name + QStringLiteral(" ended"));
            } else {
                QVERIFY2(QTest::qWaitFor(
                             [&] {
                                 QQuickItem* item = named(QLatin1String(run.shows));
                                 return (item && !item->property("text").toString().isEmpty())
                                     || !m_program.itemsWithText(QLatin1String(run.shows), true).isEmpty();
                             },
                             kSettleLimitMs),
                         qPrintable(allTexts()));
                sweepState(name);
            }
            if (QTest::currentTestFailed()) return;
        }
        const QStringList findings = m_findings.report("face A's tool states", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }

    // Every screen of the main page and every other route, each with its popups, in every look,
    // after one query of the HTTP and DNS tools (the WHOIS ones ran above).
    void everyScreenAndItsPopupsRead()
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        QVERIFY(settle());
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        type(QStringLiteral("httpUrlField"), m_backend.tools() + QStringLiteral("/httpbin/get"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(gone(QStringLiteral("HTTP 200")));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        type(QStringLiteral("dnsDomainField"), QStringLiteral("example.test"));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("edge.example.test.")), qPrintable(allTexts()));

        // The bottom bar's tabs, each the page it shows.
        QStringList swept;
        const auto tabs =
            findItems(root(), [](QQuickItem* i) { return tavrel::test::isA(i, QStringLiteral("FaceANavItem")); });
        QVERIFY(!tabs.isEmpty());
        for (QQuickItem* tab : tabs) {
            QVERIFY(m_program.clickNamed(tab->objectName()));
            QQuickItem* page = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] { return (page = mainScreen()) && tab->property("selected").toBool() && !m_program.pagesMoving(); },
                kSettleLimitMs));
            swept << tavrel::test::typeName(page->metaObject());
            sweepScreen(page, QStringLiteral("/ ") + tab->property("label").toString());
            if (QTest::currentTestFailed()) return;
        }
        // The hub's cards, each page once (a page a tab shows is swept there); the same page with
        // another first tab is another screen.
        const auto cards = m_program.evaluate(QStringLiteral("ToolsHub.mainCards.concat(ToolsHub.miniCards)"));
        QVERIFY(cards && !cards->toList().isEmpty());
        QSet<QString> seen;
        for (const QVariant& c : cards->toList()) {
            const QVariantMap card = c.toMap();
            const QString page = card["page"].toString(), key = page + card["tab"].toString();
            if (swept.contains(page) || seen.contains(key)) continue;
            seen << key;
            openHubCard(card["title"].toString());
            if (QTest::currentTestFailed()) return;
            sweepScreen(mainScreen(), QStringLiteral("/ ") + card["title"].toString());
            if (QTest::currentTestFailed()) return;
            QVERIFY(setLook(kLooks[0]));
            back();
            if (QTest::currentTestFailed()) return;
        }
        // The route table's other pages, pushed over the main page.
        const auto paths = m_program.evaluate(QStringLiteral("Navigator.router.paths()"));
        QVERIFY(paths && !paths->toStringList().isEmpty());
        for (const QString& path : paths->toStringList()) {
            if (path == QLatin1String("/")) continue;
            QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('%1')").arg(path)));
            const auto location = m_program.evaluate(QStringLiteral("Navigator.location"));
            // A path face A sends elsewhere (the splash, once it has gone) is not a page of its own.
            if (!location || location->toString().section(u'?', 0, 0) != path) {
                qInfo("%s shows %s once the splash has gone", qPrintable(path),
                      qPrintable(location ? location->toString() : QString()));
                const auto more = m_program.evaluate(QStringLiteral("Navigator.canPop"));
                if (more && more->toBool()) QVERIFY(m_program.runScript(QStringLiteral("Navigator.pop()")));
                QVERIFY(settle());
                continue;
            }
            QQuickItem* page = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (page = routePage()) && !m_program.pagesMoving(); }, kSettleLimitMs));
            sweepScreen(page, path);
            if (QTest::currentTestFailed()) return;
            QVERIFY(m_program.runScript(QStringLiteral("Navigator.pop()")));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto now = m_program.evaluate(QStringLiteral("Navigator.location"));
                    return now && now->toString() == u"/" && !m_program.pagesMoving();
                },
                kSettleLimitMs));
        }
        QVERIFY(setLook(kLooks[0]));
        const QStringList findings = m_findings.report("face A's screens", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestDrawnWindowA>(argc, argv);
}
#include "tst_drawn_window_a_e2e.moc"
