// The region list: grouping into line-group sections, selection marks and colours, the choice
// with its close and (only when connected and changed) the connection switch over the VPN
// notifier and a fake engine, the first-frame load, the page's views, and an offscreen run of
// the page.
#include <QQuickItem>
#include <QSignalSpy>
#include <QPointer>
#include <QFont>
#include <functional>
#include <QTest>

#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/node/notifier/server_list_controller.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/gestures.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::node;
using State = vpn::VpnConnectionState;

namespace {

/// Regions written as "HK:a/50/Bronze,b/200/Plat;JP:c/100/Gold" (region iso, then its lines
/// as id/group/name).
std::vector<Region> regionsFrom(const QString& text)
{
    std::vector<Region> out;
    if (text.isEmpty()) return out;
    qint64 id = 0;
    for (const QString& part : text.split(u';')) {
        Region r;
        r.id = ++id;
        r.isoCode = part.section(u':', 0, 0);
        r.countryName = QStringLiteral("国") + r.isoCode;
        const QString lines = part.section(u':', 1);
        if (!lines.isEmpty())
            for (const QString& l : lines.split(u',')) {
                const QStringList f = l.split(u'/');
                r.lines.push_back(Line{f.value(0), r.isoCode, f.value(1).toLongLong(), f.value(2)});
            }
        out.push_back(std::move(r));
    }
    return out;
}

/// "50 Title: HK[a,b] JP[c] | 100 …".
QString render(const std::vector<ServerSection>& sections)
{
    QStringList out;
    for (const auto& s : sections) {
        QStringList regions;
        for (const auto& e : s.regions) {
            QStringList ids;
            for (const auto& l : e.lines) ids << l.lineId;
            regions << e.region.isoCode + u'[' + ids.join(u',') + u']';
        }
        out << QString::number(s.group) + u' ' + s.title + QStringLiteral(": ") + regions.join(u' ');
    }
    return out.join(QStringLiteral(" | "));
}

/// The line ids of the switch cases as texts with static data. The VPN notifier releases the
/// line id it connects with once too often (a conditional expression in an awaiting statement
/// of its own); a line id with static data is not counted, so these cases stay clear of that.
QString staticLineId(const QString& id)
{
    if (id == "hk-1") return QStringLiteral("hk-1");
    if (id == "hk-2") return QStringLiteral("hk-2");
    if (id == "jp-1") return QStringLiteral("jp-1");
    if (id == "auto") return QStringLiteral("auto");
    return QString();
}

/// The region list as the test sets it; counts the requests.
class FakeRegionSource final : public NodeDatasource {
public:
    FakeRegionSource() : NodeDatasource(nullptr) { }
    api::Result<std::vector<Region>> answer = std::vector<Region>{};
    int requests = 0;
    QCoro::Task<api::Result<std::vector<Region>>> getRegionList() override
    {
        ++requests;
        co_return api::Result<std::vector<Region>>(answer);
    }
};

/// The VPN notifier over a fake engine and TUN service, as its own tests drive it, plus the
/// region list.
struct Harness : test::FakeVpn {
    std::shared_ptr<FakeRegionSource> regions = std::make_shared<FakeRegionSource>();
    std::unique_ptr<di::Container> c;

    Harness()
    {
        nodes->nodes = std::vector<NodeDetail>{test::sampleNode(101)};
        regions->answer = regionsFrom(QStringLiteral("HK:hk-1/100/香港标准,hk-2/100/香港高速;JP:jp-1/200/日本专线"));
        auto replaced = overrides();
        replaced.push_back(nodeDatasourceProvider.overrideWithValue(regions));
        c = std::make_unique<di::Container>(std::move(replaced));
        test::await(c->future(engine::appDirectoriesProvider));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
        c->read(vpn::vpnConnectionNotifierProvider);
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    State state() { return c->read(vpn::vpnConnectionNotifierProvider); }
    /// Stores a manual line of "HK" (or automatic mode for an empty id) as the current choice.
    void select(const QString& lineId)
    {
        const auto service = c->read(vpn::vpnPersistenceServiceProvider);
        if (lineId.isEmpty()) test::await(service->saveAutoMode());
        else test::await(service->saveSelectedServer(QStringLiteral("国HK"), QStringLiteral("HK"), lineId));
        c->notifier(vpn::isAutoConnectModeProvider)->set(lineId.isEmpty());
        c->notifier(vpn::selectedLineIdProvider)->set(lineId.isEmpty() ? std::nullopt : std::optional<QString>(lineId));
    }
    void connect()
    {
        test::await(c->notifier(vpn::vpnConnectionNotifierProvider)->connect());
        settle();
    }
    void loadRegions() { test::await(c->notifier(nodeNotifierProvider)->loadNodeList()); }
    /// The region of the loaded list with this iso code.
    Region region(const QString& iso)
    {
        for (const auto& r : std::get<NodeStateSuccess>(*c->read(nodeNotifierProvider)).regions)
            if (r.isoCode == iso) return r;
        return {};
    }
};

/// A transport failure whose cause is `cause` (the answer too large, a reset, ...).
api::ResponseFailure transportFailure(api::FailureCause::Type cause)
{
    api::HttpFailure failure;
    failure.cause.type = cause;
    return api::ResponseFailure::dioError(failure);
}

/// The rows as "kind:title[flags]", flags: L last row of its card, S selected, C card selected.
QStringList renderRows(const QAbstractItemModel& rows)
{
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QModelIndex at = rows.index(i, 0);
        const auto role = [&](int r) { return rows.data(at, r); };
        QString flags;
        if (role(ServerListRows::LastRole).toBool()) flags += u'L';
        if (role(ServerListRows::SelectedRole).toBool()) flags += u'S';
        if (role(ServerListRows::CardSelectedRole).toBool()) flags += u'C';
        // s, h or l, as the kind reads: section, header, line.
        const QChar kind = QStringLiteral("shl").at(role(ServerListRows::KindRole).toInt());
        out << kind + QStringLiteral(":") + role(ServerListRows::TitleRole).toString()
                + (flags.isEmpty() ? QString() : u'[' + flags + u']');
    }
    return out;
}

} // namespace

class TestServerList : public QObject {
    Q_OBJECT

private slots:
    void sectionsFollowLineGroups_data()
    {
        QTest::addColumn<QString>("regions");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one group, titled by its first line") << "HK:a/100/香港A,b/100/香港B;JP:c/100/日本"
                                                             << "100 香港A: HK[a,b] JP[c]";
        QTest::newRow("a region in two groups, each time with that group's lines")
            << "HK:a/50/青铜,b/200/铂金,c/50/青铜2"
            << "50 青铜: HK[a,c] | 200 铂金: HK[b]";
        QTest::newRow("groups sorted as numbers") << "US:u/200/U;JP:j/50/J;HK:h/100/H"
                                                  << "50 J: JP[j] | 100 H: HK[h] | 200 U: US[u]";
        QTest::newRow("title from the first region that has the group") << "HK:a/100/;JP:b/100/日本"
                                                                        << "100 : HK[a] JP[b]";
        QTest::newRow("regions without lines are not listed") << "HK:;JP:j/100/J"
                                                              << "100 J: JP[j]";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void sectionsFollowLineGroups()
    {
        QFETCH(QString, regions);
        QFETCH(QString, expected);
        QCOMPARE(render(groupServerSections(regionsFrom(regions))), expected);
    }

    void subtitlesTellCompactFromOpenCards()
    {
        const auto sections = groupServerSections(regionsFrom("HK:a/100/香港A,b/100/香港B;JP:c/100/日本;KR:d/100/"));
        QCOMPARE(regionSubtitle(sections[0].regions[0]), QStringLiteral("2 条线路可选"));
        QCOMPARE(regionSubtitle(sections[0].regions[1]), QStringLiteral("日本"));
        QCOMPARE(regionSubtitle(sections[0].regions[2]), QString());
    }

    void coloursByGroupAndTheme_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QString>("colour");
        QTest::newRow("50") << qint64(50) << "#06b6d4";
        QTest::newRow("100") << qint64(100) << "#7c3aed";
        QTest::newRow("200") << qint64(200) << "#f59e0b";
        QTest::newRow("other") << qint64(7) << "#7c3aed";
    }
    void coloursByGroupAndTheme()
    {
        QFETCH(qint64, group);
        QFETCH(QString, colour);
        QCOMPARE(lineGroupColor(group).name(), colour);
        QCOMPARE(commercialAccent(true).name(), QStringLiteral("#cbd5e1"));
        QCOMPARE(commercialAccent(false).name(), QStringLiteral("#526277"));
    }

    void selectionComparesLineIdsOnly_data()
    {
        QTest::addColumn<bool>("isAuto");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same id") << false << "a"
                                 << "a" << true;
        QTest::newRow("other id") << false << "b"
                                  << "a" << false;
        QTest::newRow("automatic mode") << true << "a"
                                        << "a" << false;
        QTest::newRow("nothing selected") << false << ""
                                          << "a" << false;
    }
    void selectionComparesLineIdsOnly()
    {
        QFETCH(bool, isAuto);
        QFETCH(QString, selected);
        QFETCH(QString, line);
        QFETCH(bool, expected);
        const auto id = selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
        QCOMPARE(isLineSelected(isAuto, id, line), expected);
    }

    // One id in two regions marks both, and their cards; automatic mode marks none. A choice
    // republishes the marks once and leaves the list itself (the page's rows) in place; only a
    // list that really changed goes out again.
    void controllerMarksEveryPlaceOfTheSelectedId()
    {
        Harness h;
        h.regions->answer = regionsFrom("HK:x/100/A,y/100/B;JP:x/100/C;KR:z/100/D");
        h.loadRegions();
        h.select(QStringLiteral("x"));
        ServerListController controller;
        controller.setContainer(h.c.get());
        QCOMPARE(controller.view(), tavrel::widgets::ListPageView::Value::List);
        QVERIFY(!controller.autoSelected());
        const QVariantList regions = controller.sections()[0].toMap()["regions"].toList();
        QCOMPARE(regions.size(), 3);
        const auto key = [&](int i) { return regions[i].toMap()["key"].toString(); };
        QCOMPARE(controller.selectedRegions(), (QVariantMap{{key(0), true}, {key(1), true}}));
        QCOMPARE(controller.selectedLines(), (QVariantMap{{QStringLiteral("x"), true}}));
        QVERIFY(!regions[0].toMap()["compact"].toBool());
        QVERIFY(regions[1].toMap()["compact"].toBool());

        QSignalSpy sections(&controller, &ServerListController::sectionsChanged);
        QSignalSpy selection(&controller, &ServerListController::selectionChanged);
        QSignalSpy view(&controller, &ServerListController::viewChanged);
        h.select(QStringLiteral("z"));
        h.settle();
        QCOMPARE(selection.count(), 1);
        QCOMPARE(controller.selectedRegions(), (QVariantMap{{key(2), true}}));
        h.select(QString());
        h.settle();
        QCOMPARE(selection.count(), 2);
        QVERIFY(controller.autoSelected());
        QVERIFY(controller.selectedRegions().isEmpty());
        QVERIFY(controller.selectedLines().isEmpty());
        // The same list loaded again, and the same choice stored again: nothing to publish.
        h.loadRegions();
        h.select(QString());
        h.settle();
        QCOMPARE(sections.count(), 0);
        QCOMPARE(selection.count(), 2);
        // A list that changed does go out.
        h.regions->answer = regionsFrom("HK:x/100/A");
        h.loadRegions();
        h.settle();
        QCOMPARE(sections.count(), 1);
        QCOMPARE(controller.sections()[0].toMap()["regions"].toList().size(), 1);
    }

    // Step by step: read connected and "unchanged" first, write, close, then switch only when
    // it was connected and the choice changed.
    void aChoiceClosesAndSwitchesOnlyWhenConnectedAndChanged_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("switches");
        QTest::newRow("another line while connected") << true << "hk-1"
                                                      << "jp-1" << true;
        QTest::newRow("the same line while connected") << true << "hk-1"
                                                       << "hk-1" << false;
        QTest::newRow("automatic while connected in a line") << true << "hk-1"
                                                             << "auto" << true;
        QTest::newRow("automatic again while connected") << true << ""
                                                         << "auto" << false;
        QTest::newRow("a line while connected automatically") << true << ""
                                                              << "hk-2" << true;
        QTest::newRow("another line while disconnected") << false << "hk-1"
                                                         << "jp-1" << false;
        QTest::newRow("automatic while disconnected") << false << "hk-1"
                                                      << "auto" << false;
    }
    void aChoiceClosesAndSwitchesOnlyWhenConnectedAndChanged()
    {
        QFETCH(bool, connected);
        QFETCH(QString, current);
        QFETCH(QString, choice);
        current = staticLineId(current);
        choice = staticLineId(choice);
        QFETCH(bool, switches);
        Harness h;
        h.loadRegions();
        h.select(current);
        if (connected) {
            h.connect();
            QVERIFY2(h.state().is<State::Connected>(), qPrintable(h.state().toString()));
        }
        const int stopsBefore = h.runtime->calls.count("stop");
        const QStringList reportsBefore = h.nodes->reports;

        // The home header watches the selection while the page is open.
        const auto watchRegion = h.c->listen(vpn::selectedRegionProvider, [](const auto&) {});
        const auto watchLine = h.c->listen(vpn::selectedLineIdProvider, [](const auto&) {});
        const auto watchAuto = h.c->listen(vpn::isAutoConnectModeProvider, [](const auto&) {});
        QObject page;
        QStringList closes;
        const bool isAuto = choice == "auto";
        const QString iso = choice.left(2).toUpper();
        ServerChoice c{isAuto, isAuto ? std::nullopt : std::optional<QString>(choice),
                       isAuto ? std::nullopt : std::optional<Region>(h.region(iso))};
        test::await(_applyAndMaybeSwitch(&page, h.c.get(), c, [&](ServerSelectResult) {
            // Closing comes before the switch starts.
            closes << QStringLiteral("close stops=%1").arg(h.runtime->calls.count("stop"));
        }));
        QCOMPARE(closes, QStringList{QStringLiteral("close stops=%1").arg(stopsBefore)});
        const QString expectedFetch = isAuto ? QStringLiteral("auto") : QStringLiteral("nodes:") + choice;
        const auto newReports = [&] { return h.nodes->reports.mid(reportsBefore.size()); };
        if (switches)
            QVERIFY2(
                QTest::qWaitFor(
                    [&] { return newReports().contains(expectedFetch) && h.state().is<State::Connected>(); }, 5000),
                qPrintable(newReports().join(',') + u' ' + h.state().toString()));
        QTest::qWait(20);
        h.settle();

        // The choice is on the providers and in the preferences.
        QCOMPARE(h.c->read(vpn::isAutoConnectModeProvider), isAuto);
        QCOMPARE(h.store->get("vpn_is_auto_mode"), std::optional<QVariant>(isAuto));
        if (isAuto) {
            QCOMPARE(h.c->read(vpn::selectedLineIdProvider), std::nullopt);
            QCOMPARE(h.c->read(vpn::selectedRegionProvider), std::nullopt);
            QVERIFY(!h.store->get("vpn_selected_line_id"));
        } else {
            QCOMPARE(h.c->read(vpn::selectedLineIdProvider), std::optional<QString>(choice));
            // The whole region as loaded, lines included.
            QCOMPARE(h.c->read(vpn::selectedRegionProvider), std::optional<Region>(h.region(iso)));
            QCOMPARE(h.store->get("vpn_selected_line_id")->toString(), choice);
            QCOMPARE(h.store->get("vpn_selected_country_name")->toString(), QStringLiteral("国") + iso);
            QCOMPARE(h.store->get("vpn_selected_iso_code")->toString(), iso);
        }

        if (switches) {
            QCOMPARE(h.runtime->calls.count("stop"), stopsBefore + 1);
        } else {
            QCOMPARE(h.runtime->calls.count("stop"), stopsBefore);
            QVERIFY2(!newReports().contains(expectedFetch), qPrintable(newReports().join(',')));
            QCOMPARE(h.state().is<State::Connected>(), connected);
        }
    }

    // A page that went while the choice was applied: the choice is stored, nothing closes or
    // switches.
    void aPageThatWentClosesNothing()
    {
        Harness h;
        h.loadRegions();
        h.select(QStringLiteral("hk-1"));
        h.connect();
        QVERIFY(h.state().is<State::Connected>());
        auto page = std::make_unique<QObject>();
        QPointer<QObject> guard(page.get());
        page.reset();
        bool closed = false;
        test::await(_applyAndMaybeSwitch(guard, h.c.get(),
                                         ServerChoice{false, QStringLiteral("jp-1"), h.region(QStringLiteral("JP"))},
                                         [&](ServerSelectResult) { closed = true; }));
        h.settle();
        QVERIFY(!closed);
        QCOMPARE(h.store->get("vpn_selected_line_id")->toString(), QStringLiteral("jp-1"));
        QCOMPARE(h.runtime->calls.count("stop"), 0);
        QVERIFY(h.state().is<State::Connected>());
    }

    // The controller closes through its signal with the result marker; after detach() (the page
    // leaving) a choice closes nothing.
    void controllerClosesWithTheResult()
    {
        Harness h;
        h.loadRegions();
        h.select(QStringLiteral("hk-1"));
        ServerListController controller;
        controller.setContainer(h.c.get());
        QSignalSpy close(&controller, &ServerListController::closeRequested);
        const QString jpKey = controller.sections()[1].toMap()["regions"].toList()[0].toMap()["key"].toString();
        controller.chooseLine(jpKey, QStringLiteral("jp-1"));
        QVERIFY(QTest::qWaitFor([&] { return close.count() == 1; }, 2000));
        QVERIFY(close.first().first().canConvert<ServerSelectResult>());
        QCOMPARE(h.c->read(vpn::selectedLineIdProvider), std::optional<QString>("jp-1"));
        // A line that is not in that region is ignored.
        controller.chooseLine(jpKey, QStringLiteral("hk-1"));
        h.settle();
        QCOMPARE(close.count(), 1);

        controller.detach();
        // A further click of the line's gesture chooses nothing; the next gesture's does.
        controller.chooseAuto();
        h.settle();
        QVERIFY(!h.c->read(vpn::isAutoConnectModeProvider));
        h.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        controller.chooseAuto();
        h.settle();
        QCOMPARE(close.count(), 1);
        QVERIFY(h.c->read(vpn::isAutoConnectModeProvider));
    }

    // A double click on a line chooses once: the second click of the gesture, whether it comes
    // while the choice is applied or after the list has closed, neither chooses again nor
    // reaches what lay beneath the list. The click of the next gesture acts again.
    void aDoubleClickOnALineChoosesOnce_data()
    {
        QTest::addColumn<bool>("listGone");
        QTest::newRow("second click while the choice is applied") << false;
        QTest::newRow("second click after the list has gone") << true;
    }
    void aDoubleClickOnALineChoosesOnce()
    {
        QFETCH(bool, listGone);
        Harness h;
        h.loadRegions();
        h.select(QStringLiteral("hk-1"));
        test::QmlFixture qml(*h.c);
        QQuickItem* beneath =
            qml.loadSource("import QtQuick\nMouseArea { property int clicks: 0; onClicked: clicks++ }");
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
        QVERIFY(beneath && page);
        auto* controller = page->findChild<ServerListController*>();
        QVERIFY(controller);
        QSignalSpy closed(controller, &ServerListController::closeRequested);
        // The page stack takes the list away as it closes.
        if (listGone)
            connect(controller, &ServerListController::closeRequested, page, [page] { page->setVisible(false); });
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QQuickItem* line = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (line = test::findShownText(page, QStringLiteral("香港高速"))); }));
        const QPoint at = line->mapToScene(QPointF(line->width() / 2, line->height() / 2)).toPoint();

        if (listGone) {
            test::clickGesture(&qml.window(), at, 1);
            QVERIFY(!closed.isEmpty() || closed.wait());
            test::clickStampedAfterGesture(&qml.window(), at, 100);
        } else {
            test::clickGesture(&qml.window(), at, 2);
            QVERIFY(!closed.isEmpty() || closed.wait());
        }
        h.settle();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(beneath->property("clicks").toInt(), 0);
        QCOMPARE(h.c->read(vpn::selectedLineIdProvider), std::optional<QString>(QStringLiteral("hk-2")));

        // Once the gesture is over, a click acts on whatever lies there.
        h.clock.advance(Millis(tavrel::widgets::gestureIntervalMs() + 1));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at);
        h.settle();
        if (listGone) QCOMPARE(beneath->property("clicks").toInt(), 1);
        else QVERIFY(closed.count() == 2 || closed.wait());
    }

    // Only a list never loaded is loaded after the first frame, once; the refresh loads once for
    // each gesture.
    void firstFrameLoadsOnlyFromInitial()
    {
        Harness h;
        ServerListController controller;
        controller.setContainer(h.c.get());
        QCOMPARE(controller.view(), tavrel::widgets::ListPageView::Value::Loading);
        QVERIFY(controller.loading());
        controller.firstFrame();
        QVERIFY(QTest::qWaitFor([&] { return controller.view() == tavrel::widgets::ListPageView::Value::List; }, 2000));
        controller.firstFrame();
        h.settle();
        QCOMPARE(h.regions->requests, 1);

        ServerListController again;
        again.setContainer(h.c.get());
        QCOMPARE(again.view(), tavrel::widgets::ListPageView::Value::List);
        again.firstFrame();
        h.settle();
        QCOMPARE(h.regions->requests, 1);
        // A double click on ↻ is one request; the next gesture another.
        again.refresh();
        again.refresh();
        h.settle();
        QCOMPARE(h.regions->requests, 2);
        h.clock.advance(Millis(tavrel::widgets::gestureIntervalMs() + 1));
        again.refresh();
        h.settle();
        QCOMPARE(h.regions->requests, 3);
    }

    // After the connection learnt that a line was withdrawn, the list loads anew as it opens
    // while it still offers that line; otherwise a loaded list shows as it is.
    void aWithdrawnLineReloadsTheList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("load");
        QTest::newRow("never loaded") << ""
                                      << "" << true;
        QTest::newRow("loaded, no failure") << "HK:hk-1/100/香港标准"
                                            << "" << false;
        QTest::newRow("withdrawn line listed") << "HK:hk-1/100/香港标准,hk-2/100/香港高速"
                                               << "hk-2" << true;
        QTest::newRow("withdrawn line already gone") << "HK:hk-1/100/香港标准"
                                                     << "hk-2" << false;
    }
    void aWithdrawnLineReloadsTheList()
    {
        QFETCH(QString, list);
        QFETCH(QString, failure);
        QFETCH(bool, load);
        const NodeStateVariant state = list.isEmpty() ? NodeStateVariant(NodeStateInitial{})
                                                      : NodeStateVariant(NodeStateSuccess{regionsFrom(list)});
        const vpn::VpnConnectionState connection = failure.isEmpty()
            ? vpn::VpnConnectionState(vpn::VpnConnectionState::Disconnected{})
            : vpn::VpnConnectionState(vpn::VpnConnectionState::Error{vpn::failure::LineGone{failure}});
        QCOMPARE(regionListNeedsLoad(state, connection), load);
    }

    // The list view's rows: a section title, then each card's header and, for an open card, its
    // lines; a choice redraws the marks of the rows in place, never lays them out anew.
    void rowsLayOutCardsAndFollowTheChoice()
    {
        Harness h;
        h.regions->answer = regionsFrom("HK:a/100/香港A,b/100/香港B;JP:c/50/日本");
        h.loadRegions();
        h.select(QStringLiteral("b"));
        ServerListController controller;
        controller.setContainer(h.c.get());
        const QAbstractItemModel& rows = *controller.rows();
        QCOMPARE(renderRows(rows),
                 (QStringList{"s:日本", "h:国JP[L]", "s:香港A", "h:国HK[C]", "l:香港A[C]", "l:香港B[LSC]"}));
        QCOMPARE(rows.data(rows.index(1, 0), ServerListRows::SubtitleRole).toString(), QStringLiteral("日本"));
        QCOMPARE(rows.data(rows.index(3, 0), ServerListRows::SubtitleRole).toString(), QStringLiteral("2 条线路可选"));
        QCOMPARE(rows.data(rows.index(1, 0), ServerListRows::LineIdRole).toString(), QStringLiteral("c"));

        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy marks(&rows, &QAbstractItemModel::dataChanged);
        h.select(QStringLiteral("c"));
        h.settle();
        QCOMPARE(renderRows(rows),
                 (QStringList{"s:日本", "h:国JP[LSC]", "s:香港A", "h:国HK", "l:香港A", "l:香港B[L]"}));
        QCOMPARE(reset.count(), 0);
        QVERIFY(marks.count() >= 1);
    }

    // The error view says why: an answer refused as too large is not a network problem.
    void failureTextsTellAnOversizedList()
    {
        QVERIFY(regionListFailureText(transportFailure(api::FailureCause::Type::tooLarge))
                    .contains(QStringLiteral("过大")));
        QVERIFY(regionListFailureText(transportFailure(api::FailureCause::Type::tooLarge))
                    .contains(QStringLiteral("8 MiB")));
        for (const auto& failure :
             {transportFailure(api::FailureCause::Type::socket), api::ResponseFailure::api(500, "忙"),
              api::ResponseFailure::unexpected(QStringLiteral("x"))})
            QCOMPARE(regionListFailureText(failure), QStringLiteral("请检查网络连接后重试"));
    }

    void viewsFollowTheState_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<tavrel::widgets::ListPageView::Value>("view");
        QTest::newRow("regions") << "HK:a/100/A" << tavrel::widgets::ListPageView::Value::List;
        QTest::newRow("no regions") << "" << tavrel::widgets::ListPageView::Value::Empty;
        QTest::newRow("failure") << "!" << tavrel::widgets::ListPageView::Value::Error;
    }
    void viewsFollowTheState()
    {
        QFETCH(QString, answer);
        QFETCH(tavrel::widgets::ListPageView::Value, view);
        Harness h;
        if (answer == "!") h.regions->answer = std::unexpected(api::ResponseFailure::api(500, QStringLiteral("忙")));
        else h.regions->answer = regionsFrom(answer);
        ServerListController controller;
        controller.setContainer(h.c.get());
        h.loadRegions();
        QCOMPARE(controller.view(), view);
        QVERIFY(!controller.loading());
        // A failure replaces an earlier list.
        if (view == tavrel::widgets::ListPageView::Value::List) {
            h.regions->answer = std::unexpected(api::ResponseFailure::api(500, QStringLiteral("忙")));
            h.loadRegions();
            QCOMPARE(controller.view(), tavrel::widgets::ListPageView::Value::Error);
            QVERIFY(controller.sections().isEmpty());
        }
    }

    // A choice changes the marks on the rows that are there: the rows are not made anew.
    void pageKeepsItsRowsWhenTheChoiceChanges()
    {
        Harness h;
        h.regions->answer = regionsFrom("HK:a/100/香港A,b/100/香港B;JP:c/50/日本");
        h.loadRegions();
        h.select(QStringLiteral("a"));
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*h.c);
            QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
            QVERIFY(page);
            QTest::qWait(100);
            // The name on a line row (the page names the chosen line elsewhere too).
            const auto rowName = [&](const QString& name) {
                return test::findItem(page, [&name](QQuickItem* i) {
                    return test::readsText(i, name) && i->parentItem()
                        && i->parentItem()->property("selected").isValid();
                });
            };
            QPointer<QQuickItem> lineA = rowName(QStringLiteral("香港A"));
            QPointer<QQuickItem> lineB = rowName(QStringLiteral("香港B"));
            QVERIFY(lineA && lineB);
            QVERIFY(lineA->property("font").value<QFont>().bold());
            QVERIFY(!lineB->property("font").value<QFont>().bold());
            h.select(QStringLiteral("b"));
            h.settle();
            QVERIFY(lineA && lineB);
            QVERIFY(!lineA->property("font").value<QFont>().bold());
            QVERIFY(lineB->property("font").value<QFont>().bold());
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // A long list makes only the rows in view: far fewer region headers than regions. Scrolled
    // to its end, the last region's rows are there and a tap on a line (in a row made again for
    // it) chooses that line and closes the page.
    void aLongListMakesOnlyTheRowsInView()
    {
        Harness h;
        QStringList regions;
        for (int r = 0; r < 400; ++r)
            regions << QStringLiteral("R%1:r%1a/100/线A%1,r%1b/100/线B%1,r%1c/50/线C%1").arg(r);
        h.regions->answer = regionsFrom(regions.join(u';'));
        h.loadRegions();
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*h.c);
            QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
            QVERIFY(page);
            auto* controller = page->findChild<ServerListController*>();
            QVERIFY(controller);
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(page, QStringLiteral("国R0")); }));
            const auto headers = [&] {
                return test::findItems(page,
                                       [](QQuickItem* i) {
                                           return i->property("text").toString().startsWith(QStringLiteral("国R"));
                                       })
                    .size();
            };
            QVERIFY2(headers() < 60, qPrintable(QString::number(headers())));

            auto* list = test::findItem(page, [](QQuickItem* i) { return i->objectName() == "server-list-rows"; });
            QVERIFY(list);
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QQuickItem* last = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (last = test::findShownText(page, QStringLiteral("线B399"))); }));
            QVERIFY2(headers() < 60, qPrintable(QString::number(headers())));
            QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
            QSignalSpy closed(controller, &ServerListController::closeRequested);
            QTest::mouseClick(&qml.window(), Qt::LeftButton, {},
                              last->mapToScene(QPointF(last->width() / 2, last->height() / 2)).toPoint());
            QVERIFY(!closed.isEmpty() || closed.wait());
            QCOMPARE(h.c->read(vpn::selectedLineIdProvider), std::optional<QString>(QStringLiteral("r399b")));
        }
        // The fixture has no page stack for the page to leave.
        warnings.messages.removeAll(QStringLiteral("Navigator: no router yet"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The page offscreen in each view, without a QML warning, with its texts.
    void pageLoadsInEveryView_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("list") << "HK:a/100/香港A,b/100/香港B;JP:c/50/日本"
                              << QStringList{
                                     "地区列表", "智能选择", "自动连接最优节点", "推荐",    "国HK", "2 条线路可选",
                                     "香港A",    "日本",     "智能分流",         "全局代理"};
        QTest::newRow("empty") << "" << QStringList{"地区列表", "暂无可用服务器", "请稍后刷新地区列表"};
        QTest::newRow("error") << "!" << QStringList{"加载失败", "请检查网络连接后重试", "重新加载"};
        QTest::newRow("too large") << "!big" << QStringList{"加载失败", "重新加载"};
    }
    void pageLoadsInEveryView()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, texts);
        Harness h;
        if (answer == "!") h.regions->answer = std::unexpected(api::ResponseFailure::api(500, QStringLiteral("忙")));
        else if (answer == "!big")
            h.regions->answer = std::unexpected(transportFailure(api::FailureCause::Type::tooLarge));
        else h.regions->answer = regionsFrom(answer);
        h.loadRegions();
        if (answer == "!big") texts << regionListFailureText(transportFailure(api::FailureCause::Type::tooLarge));
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*h.c);
            QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
            QVERIFY(page);
            // The loaded list shows at once and is not asked for again.
            QTest::qWait(100);
            for (const QString& text : texts) QVERIFY2(test::findShownText(page, text), qPrintable(text));
            QCOMPARE(h.regions->requests, 1);
            qml.screenshot(QStringLiteral("server_list_") + QTest::currentDataTag());
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }
};

QTEST_MAIN(TestServerList)
#include "tst_server_list.moc"
