// Face A in the real program's window (the host window with the application library of
// bin/data, against the service stand-in and its tools host), as tst_drawn_window_e2e sweeps
// face B: the splash with its no-network overlay, every page of face A's route table, every
// screen its main page holds (the bottom bar's tabs and the tools the hub's cards push), with
// every sheet, dialog and menu each screen declares, in the light, black and slate looks
// switched in the running window. Before that every tool runs against the stand-in's tools host
// to a result, to an error and held running (answers held back by the stand-in, ports of
// 127.0.0.2 that never answer), each state measured in every look; so their result and history
// sheets then show what a user sees after a query. Checked on the window's rendered image: each
// shown text's ink against the pixels right around it (4.5:1, 3:1 for large text), and each tab
// row's lit tab. The screens and tools come from the route table, the bottom bar and the hub's
// own card list, so a new one is covered without a change here (a tool without runs fails).
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <QTest>

#include "tests/network_tools/loopback_listeners.h"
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

/// A screen of the main page: a bottom bar's tab, or a hub card's page that no tab shows.
struct MainScreen {
    /// The page's QML type, with the tab it opens on for a page with tabs ("WhoisScreen#1").
    QString key;
    QString label;
    /// The tab's object name, or the card's title.
    QString tab, card;
    /// A tool's page (not the hub).
    bool tool = false;
};

/// One step of a tool's run: a field typed into, or (no text) a control clicked; `ifShown`
/// passes over a control that is not on show (the way back to a form after an earlier run).
struct Step {
    QString name;
    QString text;
    bool ifShown = false;
};

/// A run of a tool against the stand-ins, and the states it is measured in.
struct ToolRun {
    /// The tool's screen (`MainScreen::key`).
    QString tool;
    QString name;
    /// What the stand-ins are told first (a held or failed answer).
    std::function<void()> arrange;
    QList<Step> steps;
    /// The busy mark shown while the tool works.
    const char* busy = nullptr;
    /// Measured while it runs (`busy` shown) ...
    bool held = false;
    /// ... then ended early by this control, else left to end by itself.
    const char* end = nullptr;
    /// The state its end shows ("result" or "error"), measured once `shows` is on show; none
    /// for a run measured only while it runs.
    const char* ends = nullptr;
    /// The item (object name) whose text the end fills, or a text (part of one) it shows.
    QString shows;
    /// Tabs clicked in turn once the end is measured, each pane measured too.
    QStringList panes;
    /// What the end opened over the page (a sheet) is closed with Escape.
    bool escape = false;
    /// The end shows for a moment (a snack bar): the run is made again in each look.
    bool fleeting = false;
};

} // namespace

class TestDrawnWindowA : public tavrel::test::ProgramSuite {
    Q_OBJECT

    tavrel::test::DrawnFindings m_findings;
    QPalette m_systemLight;
    /// Ports of 127.0.0.2 that never answer a connection: the ping and port scan's slow
    /// targets, one every kScanBatch ports from the tools host's port on (on 127.0.0.1 that port
    /// is the tools host, which answers).
    std::vector<std::unique_ptr<tavrel::test::FullBacklogListener>> m_silent;
    static constexpr int kSilentBatches = 20;
    static constexpr int kScanBatch = 10;
    static constexpr quint32 kSecondLoopback = 0x7F000002;
    /// How long a held answer waits: many times what measuring a state in every look takes.
    static constexpr int kHeldMs = 6000;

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

    /// The main page's screens as its code lists them: the bottom bar's tabs (each clicked to
    /// see its page), then the hub's cards whose page no tab shows (the same page opening on
    /// another tab is another screen).
    void listMainScreens(QList<MainScreen>& out)
    {
        QSet<QString> keys;
        const auto tabs =
            findItems(root(), [](QQuickItem* i) { return tavrel::test::isA(i, QStringLiteral("FaceANavItem")); });
        QVERIFY(!tabs.isEmpty());
        for (QQuickItem* tab : tabs) {
            QVERIFY(m_program.clickNamed(tab->objectName()));
            QQuickItem* page = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] { return (page = mainScreen()) && tab->property("selected").toBool() && !m_program.pagesMoving(); },
                kSettleLimitMs));
            const QString key = tavrel::test::typeName(page->metaObject());
            keys << key;
            out << MainScreen{key,
                              tab->property("label").toString(),
                              tab->objectName(),
                              {},
                              tavrel::test::isA(page, QStringLiteral("ToolPageFrame"))};
        }
        const auto cards = m_program.evaluate(QStringLiteral("ToolsHub.mainCards.concat(ToolsHub.miniCards)"));
        QVERIFY(cards && !cards->toList().isEmpty());
        for (const QVariant& c : cards->toList()) {
            const QVariantMap card = c.toMap();
            const QString page = card["page"].toString();
            const int tab = card["tab"].toInt();
            const QString key = tab >= 0 ? page + u'#' + QString::number(tab) : page;
            if (keys.contains(page) || keys.contains(key)) continue;
            keys << key;
            // Every card of the hub opens a tool (or its placeholder, which no run can show).
            out << MainScreen{key, card["title"].toString(), {}, card["title"].toString(), true};
        }
    }

    /// Shows `screen`: its tab clicked, or its card's page pushed from the hub.
    void openScreen(const MainScreen& screen)
    {
        if (!screen.card.isEmpty()) {
            openHubCard(screen.card);
            return;
        }
        QVERIFY(m_program.clickNamed(screen.tab));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QQuickItem* tab = named(screen.tab);
                return mainScreen() && tab && tab->property("selected").toBool() && !m_program.pagesMoving();
            },
            kSettleLimitMs));
    }

    /// The tools host's HTTPS port: what the ping probes, and a port its scan finds open.
    int toolsPort() const { return QUrl(m_backend.tools()).port(); }

    /// Each tool's runs: to a result, to an error and held running. The slow ones are the
    /// stand-ins' held answers (fail-next on the tools host) and the silent ports of 127.0.0.2.
    QList<ToolRun> toolRuns()
    {
        const auto hold = [this](const char* path, int ms) {
            return [this, path, ms] {
                m_backend.failNext({{"server", "tools"}, {"path", path}, {"status", 0}, {"delayMs", ms}});
            };
        };
        const QString tools = m_backend.tools();
        const QString port = QString::number(toolsPort());
        const QString lastSilent = QString::number(toolsPort() + kSilentBatches * kScanBatch - 1);
        const Step httpAgain{QStringLiteral("httpUrlField"), {}, true};
        const Step pingAgain{QStringLiteral("pingAgainButton"), {}, true};
        return {
            // HTTP: an answer held back (the result sheet, both panes), a path the echo does not
            // have, and a port that refuses.
            {.tool = "HttpTestScreen",
             .name = "slow answer",
             .steps = {{"httpUrlField", tools + QStringLiteral("/httpbin/delay?s=%1").arg(kHeldMs / 1000)},
                       {"httpSendButton"}},
             .busy = "httpBusy",
             .held = true,
             .ends = "result",
             .shows = "httpResultTitle",
             .panes = {"httpSheetTab_1"},
             .escape = true},
            {.tool = "HttpTestScreen",
             .name = "404",
             .steps = {{"httpUrlField", tools + "/httpbin/status/404"}, {"httpSendButton"}},
             .busy = "httpBusy",
             .ends = "error",
             .shows = "HTTP 404",
             .escape = true},
            {.tool = "HttpTestScreen",
             .name = "refused",
             .steps = {{"httpUrlField", QStringLiteral("http://127.0.0.1:%1/").arg(tavrel::test::refusingPort())},
                       {"httpSendButton"}},
             .busy = "httpBusy",
             .ends = "error",
             .shows = "ERROR",
             .escape = true},
            // DNS: an alias with its records answered late, a name that does not exist.
            {.tool = "DnsTestScreen",
             .name = "records",
             .arrange = hold("/dns-query", kHeldMs),
             .steps = {{"dnsDomainField", "example.test"}, {"dnsQueryButton"}},
             .busy = "dnsBusy",
             .held = true,
             .ends = "result",
             .shows = "edge.example.test."},
            {.tool = "DnsTestScreen",
             .name = "NXDOMAIN",
             .steps = {{"dnsDomainField", "nxdomain.example.test"}, {"dnsQueryButton"}},
             .busy = "dnsBusy",
             .ends = "error",
             .shows = "NXDOMAIN"},
            // Ping: a silent port (cancelled once measured), the tools host, a name without an
            // address.
            {.tool = "PingTestScreen",
             .name = "silent host",
             .steps = {pingAgain, {"pingHostField", "127.0.0.2"}, {"pingStartButton"}},
             .busy = "pingBusy",
             .held = true,
             .end = "pingCancelButton"},
            {.tool = "PingTestScreen",
             .name = "tools host",
             .steps = {pingAgain, {"pingHostField", "127.0.0.1"}, {"pingStartButton"}},
             .busy = "pingBusy",
             .ends = "result",
             .shows = "pingAgainButton"},
            {.tool = "PingTestScreen",
             .name = "no address",
             .steps = {pingAgain, {"pingHostField", "no-such-host.invalid"}, {"pingStartButton"}},
             .busy = "pingBusy",
             .ends = "error",
             .shows = "pingFormFailure"},
            // Port scan: a batch of silent ports after another (stopped once measured), the
            // tools host's port, a range it refuses (said in a snack bar).
            {.tool = "PortScanScreen",
             .name = "silent ports",
             .steps = {{"portScanMode_2"},
                       {"portScanHostField", "127.0.0.2"},
                       {"portScanStartField", port},
                       {"portScanEndField", lastSilent},
                       {"portScanButton"}},
             .busy = "portScanBusy",
             .held = true,
             .end = "portScanStopButton"},
            {.tool = "PortScanScreen",
             .name = "tools host",
             .steps = {{"portScanHostField", "127.0.0.1"},
                       {"portScanStartField", port},
                       {"portScanEndField", port},
                       {"portScanButton"}},
             .busy = "portScanBusy",
             .ends = "result",
             .shows = "开放端口 (1)"},
            {.tool = "PortScanScreen",
             .name = "bad range",
             .steps = {{"portScanEndField", "70000"}, {"portScanButton"}},
             .busy = "portScanBusy",
             .ends = "error",
             .shows = "扫描失败",
             .fleeting = true},
            // WHOIS: a domain answered late, one the service does not know.
            {.tool = "WhoisScreen#0",
             .name = "slow domain",
             .arrange = hold("/v1/whois", kHeldMs),
             .steps = {{"whoisInputField", "example.test"}, {"whoisQueryButton"}},
             .busy = "whoisBusy",
             .held = true,
             .ends = "result",
             .shows = "Example Registrar, Inc."},
            {.tool = "WhoisScreen#0",
             .name = "unknown domain",
             .steps = {{"whoisInputField", "nosuch.test"}, {"whoisQueryButton"}},
             .busy = "whoisBusy",
             .ends = "error",
             .shows = "whoisResultError"},
            // IP lookup: an address answered late, one the service cannot place.
            {.tool = "WhoisScreen#1",
             .name = "slow address",
             .arrange = hold("/json/192.0.2.53", kHeldMs),
             .steps = {{"whoisInputField", "192.0.2.53"}, {"whoisQueryButton"}},
             .busy = "whoisBusy",
             .held = true,
             .ends = "result",
             .shows = "Mountain View"},
            {.tool = "WhoisScreen#1",
             .name = "unplaced address",
             .steps = {{"whoisInputField", "192.0.2.1"}, {"whoisQueryButton"}},
             .busy = "whoisBusy",
             .ends = "error",
             .shows = "whoisResultError"},
            // Network information: the first two public-address providers held past their time
            // limit as the page opens (the third one answers), then a refresh that every
            // provider fails.
            {.tool = "NetworkInfoScreen",
             .name = "two providers silent",
             .arrange =
                 [hold] {
                     for (const char* path : {"/json", "/public-ip/text"}) hold(path, 10000)();
                 },
             .busy = "networkInfoProgress",
             .held = true,
             .ends = "result",
             .shows = "203.0.113.45"},
            {.tool = "NetworkInfoScreen",
             .name = "every provider failing",
             .arrange =
                 [this] {
                     for (const char* path :
                          {"/json", "/public-ip/text", "/public-ip/page", "/public-ip/json", "/public-ip/info"})
                         m_backend.failNext({{"server", "tools"}, {"path", path}, {"status", 503}});
                 },
             .steps = {{"networkInfoRefresh"}},
             .busy = "networkInfoProgress",
             .ends = "error",
             .shows = "获取失败"},
        };
    }

    /// Types and clicks `steps` in order.
    void takeSteps(const QList<Step>& steps)
    {
        for (const Step& step : steps) {
            if (step.ifShown && !named(step.name)) continue;
            if (!step.text.isEmpty()) type(step.name, step.text);
            else QVERIFY2(m_program.clickNamed(step.name), qPrintable(step.name));
            if (QTest::currentTestFailed()) return;
        }
    }

    /// Whether `run` has ended showing what it shows.
    bool endShown(const ToolRun& run) const
    {
        if (run.busy && named(QLatin1String(run.busy))) return false;
        QQuickItem* item = named(run.shows);
        return (item && !item->property("text").toString().isEmpty())
            || !m_program.itemsWithText(run.shows, true).isEmpty();
    }

    /// Makes `run` on `screen` (shown) and measures each state it shows in every look.
    void measureRun(const MainScreen& screen, const ToolRun& run)
    {
        const QString name = screen.label + u' ' + run.name;
        if (run.fleeting) {
            for (const Look& look : kLooks) {
                QVERIFY2(setLook(look), look.name);
                takeSteps(run.steps);
                if (QTest::currentTestFailed()) return;
                QVERIFY2(QTest::qWaitFor([&] { return endShown(run); }, kSettleLimitMs), qPrintable(allTexts()));
                check(QStringLiteral("A / %1 %2 %3").arg(name, QLatin1String(run.ends), QLatin1String(look.name)));
            }
            QVERIFY(setLook(kLooks[0]));
            return;
        }
        takeSteps(run.steps);
        if (QTest::currentTestFailed()) return;
        if (run.held) {
            const QString busy = QLatin1String(run.busy);
            QVERIFY2(QTest::qWaitFor([&] { return named(busy) != nullptr; }, kSettleLimitMs), qPrintable(name));
            sweepState(name + QStringLiteral(" running"));
            if (QTest::currentTestFailed()) return;
            // Measured while it ran, not after: a run that ended under the sweep needs a slower one.
            if (!named(busy)) m_findings.add(QStringLiteral("A / %1: ended before it was measured running").arg(name));
            if (run.end) QVERIFY2(m_program.clickNamed(QLatin1String(run.end)), run.end);
            if (!run.ends) QVERIFY2(QTest::qWaitFor([&] { return !named(busy); }, 60000), qPrintable(name));
        }
        if (!run.ends) return;
        QVERIFY2(QTest::qWaitFor([&] { return endShown(run); }, 60000), qPrintable(name + u' ' + allTexts()));
        const QString ended = name + u' ' + QLatin1String(run.ends);
        sweepState(ended);
        for (const QString& pane : run.panes) {
            QVERIFY2(m_program.clickNamed(pane), qPrintable(pane));
            sweepState(ended + u' ' + pane);
        }
        if (run.escape) {
            QTest::keyClick(window(), Qt::Key_Escape);
            QVERIFY2(QTest::qWaitFor([&] { return !endShown(run); }, kSettleLimitMs), qPrintable(name));
        }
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
        // The ping probes the tools host's port: it answers on 127.0.0.1 and is silent on
        // 127.0.0.2, as is every tenth port after it there.
        settings["pingProbePorts"] = {toolsPort()};
        for (int i = 0; i < kSilentBatches; ++i) {
            m_silent.push_back(std::make_unique<tavrel::test::FullBacklogListener>(
                quint16(toolsPort() + i * kScanBatch), kSecondLoopback));
            QVERIFY2(m_silent.back()->ok(), qPrintable(QString::number(toolsPort() + i * kScanBatch)));
        }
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

    // Every tool of the main page (the bottom bar's tabs and the hub's cards, listed from the
    // code) run against the stand-in's tools host to a result, to an error and held running, each
    // state in every look; the HTTP result sheet with both of its panes. A tool without a run for
    // one of the three states fails the sweep.
    void toolStatesRead()
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        QVERIFY(settle());
        const QList<ToolRun> runs = toolRuns();
        QSet<QString> listed;
        QList<MainScreen> screens;
        listMainScreens(screens);
        if (QTest::currentTestFailed()) return;
        for (const MainScreen& screen : screens) {
            if (!screen.tool) continue;
            listed << screen.key;
            QSet<QString> states;
            QList<const ToolRun*> own;
            for (const ToolRun& run : runs)
                if (run.tool == screen.key) {
                    own << &run;
                    if (run.busy) states << QStringLiteral("running");
                    if (run.ends) states << QLatin1String(run.ends);
                }
            for (const char* state : {"running", "result", "error"})
                if (!states.contains(QLatin1String(state)))
                    m_findings.add(QStringLiteral("A / %1: no run of the sweep shows it %2").arg(screen.label, state));
            if (own.isEmpty()) continue;
            if (own.first()->arrange) own.first()->arrange();
            openScreen(screen);
            if (QTest::currentTestFailed()) return;
            for (const ToolRun* run : own) {
                if (run != own.first() && run->arrange) run->arrange();
                measureRun(screen, *run);
                if (QTest::currentTestFailed()) return;
            }
            if (!screen.card.isEmpty()) back();
            if (QTest::currentTestFailed()) return;
        }
        for (const ToolRun& run : runs)
            if (!listed.contains(run.tool))
                m_findings.add(QStringLiteral("%1: a run for a tool the main page does not list").arg(run.tool));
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

        // The main page's screens: the bottom bar's tabs and the pages the hub's cards push.
        QList<MainScreen> screens;
        listMainScreens(screens);
        if (QTest::currentTestFailed()) return;
        for (const MainScreen& screen : screens) {
            openScreen(screen);
            if (QTest::currentTestFailed()) return;
            sweepScreen(mainScreen(), QStringLiteral("/ ") + screen.label);
            if (QTest::currentTestFailed()) return;
            if (screen.card.isEmpty()) continue;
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
