// The home page loaded offscreen over a container with a fake engine: it builds without a
// QML warning, shows the button's label, the selection and the promotion card, and follows
// the connection state (badge and figures, the membership-required dialog after a frame).
#include <QSignalSpy>
#include <QTest>

#include "app/core/session/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/session/user_display_info.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/core/qml/page_cover.h"
#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/feature/home/notifier/home_controller.h"
#include "app/feature/home/notifier/speed_stats_model.h"
#include "app/feature/home/notifier/vip_card_actions.h"
#include "app/feature/version_update/notifier/version_update_dialog.h"
#include "tests/float_ball/float_ball_support.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/busy_machine.h"
#include "tests/support/stdout_capture.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using State = vpn::VpnConnectionState;
using tavrel::test::kSettleLimitMs;

namespace {

/// Regions answered at once, without the network.
class NoRegions final : public node::NodeDatasource {
public:
    NoRegions() : node::NodeDatasource(nullptr) { }
    QCoro::Task<api::Result<std::vector<node::Region>>> getRegionList() override
    {
        co_return api::Result<std::vector<node::Region>>(std::vector<node::Region>{});
    }
};

/// The service at a closed loopback port: every request the page's neighbours start fails at
/// once, without leaving the machine.
di::Override closedService()
{
    BuildSettings settings = BuildSettings::defaults();
    settings.apiBaseUrls = {QStringLiteral("https://127.0.0.1:9")};
    settings.testApiBaseUrl = QStringLiteral("https://127.0.0.1:9");
    return buildSettingsProvider.overrideWithValue(settings);
}

/// A home notice answered at once.
class FixedNotice final : public announcement::HomeNoticeNotifier {
public:
    using announcement::HomeNoticeNotifier::HomeNoticeNotifier;

protected:
    QCoro::Task<std::optional<announcement::HomeNotice>> build() override
    {
        announcement::HomeNotice notice;
        notice.title = QStringLiteral("系统维护通知");
        notice.contentHtml = QStringLiteral("<p>今晚维护</p>");
        co_return std::optional<announcement::HomeNotice>(notice);
    }
};

/// Whether `item` is drawn: it and every parent are visible and no clipping parent is
/// collapsed (fades are left aside: offscreen, animations need not run).
bool shown(QQuickItem* item)
{
    if (!item || !item->isVisible()) return false;
    for (; item; item = item->parentItem())
        if (item->clip() && item->height() <= 0) return false;
    return true;
}

/// Whether some text item under `root` reading `text` is drawn.
bool anyShown(QQuickItem* root, const QString& text)
{
    return test::findItem(root, [&text](QQuickItem* item) { return test::readsText(item, text) && shown(item); })
        != nullptr;
}

void settle(int ms = 100)
{
    QTest::qWait(ms);
}

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeClock m_clock;
    std::shared_ptr<test::FakeEngine> m_engine = std::make_shared<test::FakeEngine>();
    std::unique_ptr<di::Container> m_c;
    // The main screen's router without redirects, showing "/".
    std::shared_ptr<Router> m_router =
        std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});

    std::unique_ptr<di::Container> container(std::vector<di::Override> extra = {})
    {
        std::vector<di::Override> overrides{
            test::engineFoldersAt(m_dir.path()),
            closedService(),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            loginStateProvider.overrideWithValue(false),
            engine::singboxServiceProvider.overrideWithValue(m_engine),
            engine::profileRepositoryProvider.overrideWithValue(std::make_shared<test::NoProfiles>()),
            engine::connectionPlatformSourceProvider.overrideWithValue(std::make_shared<test::ElevatedPlatform>()),
            clockProvider.overrideWithValue(&m_clock),
            node::nodeDatasourceProvider.overrideWithValue(std::make_shared<NoRegions>()),
            node::nodeDetailDatasourceProvider.overrideWithValue(std::make_shared<test::FakeNodeSource>()),
            vpn::vpnTransportSwitchProvider.overrideWithValue([](bool) {}),
            vpn::vpnApiHostProvider.overrideWithValue(QStringLiteral("api.test")),
            appRouterProvider.overrideWithValue(m_router),
            announcement::homeNoticeNotifierProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<FixedNotice>(ref); }),
        };
        for (auto& o : extra) overrides.push_back(std::move(o));
        auto c = std::make_unique<di::Container>(std::move(overrides));
        test::await(c->future(engine::appDirectoriesProvider));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
        return c;
    }

    /// The home page as the main screen holds it: under a drawer, with a header tooltip, and
    /// under the window-wide dialogs.
    static constexpr const char* kCoveredHome = R"(
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App
Item {
    property alias home: home
    property alias drawer: drawer
    property alias tip: tip
    HomePage { id: home; anchors.fill: parent; drawerOpen: drawer.visible }
    Drawer { id: drawer; width: 300; height: parent.height }
    ToolTip { id: tip; x: 20; y: 40; text: "菜单" }
    WindowLayers { anchors.fill: parent }
    VersionUpdateDialogHost { anchors.fill: parent }
}
)";

    static QObject* pageController(QQuickItem* page)
    {
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("tavrel::home::HomePageController")) return o;
        return nullptr;
    }

    /// Clicks the centre of the first drawn text `text` under `root`.
    static bool clickText(test::QmlFixture& qml, QQuickItem* root, const QString& text)
    {
        QQuickItem* item = test::findText(root, text);
        if (!shown(item)) return false;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
        return true;
    }

private slots:
    // A home page the test built started its checks on this clock; once the page is gone they
    // run to their end (and stop there) rather than stay suspended past the test. The container
    // goes first: its API client ends what it has in flight instead of retrying on this clock.
    void cleanup()
    {
        m_c.reset();
        m_clock.advance(home::kVersionCheckDelay + home::kInviteGuideDelay);
    }

    void loadsAndFollowsTheConnection()
    {
        m_c = container();
        auto vpnNotifier = m_c->notifier(vpn::vpnConnectionNotifierProvider);
        test::QmlFixture qml(*m_c);
        QQuickItem* page = nullptr;
        {
            test::WarningCapture warnings;
            page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(page, QStringLiteral("系统维护通知"))), kSettleLimitMs);
            QCOMPARE(warnings.messages, QStringList{});
        }
        QVERIFY(shown(test::findText(page, QStringLiteral("连接"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("地区：智能选择"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("模式：智能分流"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("开通会员"))));
        QVERIFY(!shown(test::findText(page, QStringLiteral("用户信息同步失败"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("系统维护通知"))));
        qml.screenshot(QStringLiteral("home_disconnected"));

        test::WarningCapture warnings;
        // Busy: the label with its first dot, no figures yet.
        vpnNotifier->setState(State(State::Connecting{}));
        QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(page, QStringLiteral("连接中."))), kSettleLimitMs);
        QVERIFY(!shown(test::findText(page, QStringLiteral("0 B/s"))));
        qml.screenshot(QStringLiteral("home_connecting"));

        // Connected: the badge replaces the label and the figures show.
        vpnNotifier->setState(State(State::Connected{}));
        QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(page, QStringLiteral("已连接"))), kSettleLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(page, QStringLiteral("0 B/s"))), kSettleLimitMs);
        // The widest rates, 1 MB/s among them, show with their units whole, inside their tiles.
        auto* rates = page->findChild<home::SpeedStatsModel*>();
        QVERIFY(rates);
        rates->setRates(1'000'000, 1'048'575);
        for (const QString& figure : {QStringLiteral("976.6 KB/s"), QStringLiteral("1024.0 KB/s")}) {
            QQuickItem* text = test::findText(page, figure);
            QVERIFY2(shown(text), qPrintable(figure));
            QQuickItem* tile = text->parentItem()->parentItem();
            // Whole: as wide as its words, inside its tile, and the tile inside the page.
            const auto whole = [&] {
                const QRectF drawn = text->mapRectToItem(tile, QRectF(0, 0, text->width(), text->height()));
                const QRectF placed = tile->mapRectToItem(page, QRectF(0, 0, tile->width(), tile->height()));
                return !text->property("truncated").toBool() && text->width() >= text->implicitWidth()
                    && QRectF(0, 0, tile->width(), tile->height()).contains(drawn)
                    && QRectF(0, 0, page->width(), page->height()).contains(placed);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(whole(), qPrintable(figure), kSettleLimitMs);
        }
        qml.screenshot(QStringLiteral("home_connected"));

        // A membership refusal opens its dialog after the next frame.
        QObject* controller = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("tavrel::home::HomePageController")) controller = o;
        QVERIFY(controller);
        QSignalSpy requested(controller, SIGNAL(permissionDialogRequested(int, QString, QVariant)));
        vpnNotifier->setState(State(State::PermissionError{40043, QStringLiteral("需要铂金会员")}));
        QVERIFY(requested.isEmpty()); // not during the change: after the next frame
        QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, kSettleLimitMs);
        QCOMPARE(requested.at(0).at(2).toInt(), 200);
        // The dialog lies over the whole window, outside the page's own items.
        QQuickItem* const window = qml.window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(window, QStringLiteral("开通 VIP / SVIP"))), kSettleLimitMs);
        QVERIFY(shown(test::findText(window, QStringLiteral("需要铂金会员"))));
        QVERIFY(anyShown(page, QStringLiteral("重试"))); // the button asks for a retry
        QVERIFY(!shown(test::findText(page, QStringLiteral("0 B/s"))));
        qml.screenshot(QStringLiteral("home_permission"));

        // "立即开通" clears the refusal and opens the membership page on the group.
        QMetaObject::invokeMethod(controller, "upgrade", Q_ARG(QVariant, requested.at(0).at(2)));
        QVERIFY(!m_c->read(vpn::vpnConnectionNotifierProvider).is<State::PermissionError>());
        QCOMPARE(m_router->location(), QStringLiteral("/vip?group=200"));
        m_router->pop();

        // Active memberships replace the promotion card.
        UserDisplayData display;
        display.activeMemberships = {
            MembershipDetails{true, false, 200, QStringLiteral("铂金会员"), QStringLiteral("2027-01-01")}};
        m_c->notifier(userDisplayInfoProvider)->setState(display);
        QTRY_VERIFY_WITH_TIMEOUT(shown(test::findText(page, QStringLiteral("铂金会员"))), kSettleLimitMs);
        QVERIFY(shown(test::findText(page, QStringLiteral("到期：2027-01-01"))));
        QVERIFY(!shown(test::findText(page, QStringLiteral("开通会员"))));
        QCOMPARE(warnings.messages, QStringList{});
        qml.clear();
    }

    // The page's start-up checks wait on the container's clock: the silent version check
    // starts a second after the first frame on it, and not before.
    void startUpChecksWaitOnTheContainersClock()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        test::StdoutCapture out;
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        settle(300); // past the first frame
        const QString started = QStringLiteral("🔍 开始首页静默检查版本更新（忽略24小时限制）...");
        m_clock.advance(home::kVersionCheckDelay - Millis(1));
        QVERIFY(!out.lines().contains(started));
        m_clock.advance(Millis(1));
        QVERIFY(out.lines().contains(started));
        out.restore();
        qml.clear();
    }

    // A container without the engine or the service (as the shell's page checks use): the page
    // still builds without a QML warning.
    void buildsOverABareContainer()
    {
        di::Container bare({
            test::engineFoldersAt(m_dir.path()),
            closedService(),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::dark, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::en); }),
            loginStateProvider.overrideWithValue(false),
        });
        test::QmlFixture qml(bare);
        test::WarningCapture warnings;
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(page, QStringLiteral("开通会员")), kSettleLimitMs);
        QCOMPARE(warnings.messages, QStringList{});
        qml.screenshot(QStringLiteral("home_dark_bare"));
        qml.clear();
    }

    void headerAndCardsFollowTheContainer()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        const auto make = [&qml](const char* type) {
            QQmlComponent component(&qml.engine());
            component.setData(QByteArray("import Tavrel.App\n") + type + " {}", QUrl());
            QObject* object = component.create();
            if (!object) qWarning("%s", qPrintable(component.errorString()));
            return std::unique_ptr<QObject>(object);
        };
        auto header = make("HomeHeaderModel");
        QVERIFY(header);
        QCOMPARE(header->property("regionText").toString(), QStringLiteral("智能选择"));
        QCOMPARE(header->property("modeText").toString(), QStringLiteral("智能分流"));

        node::Region japan;
        japan.countryName = QStringLiteral("日本");
        japan.lines = {node::Line{"l1", "JP", 100, "东京 1"}, node::Line{"l2", "JP", 100, "东京 2"}};
        m_c->notifier(vpn::isAutoConnectModeProvider)->set(false);
        m_c->notifier(vpn::selectedRegionProvider)->set(japan);
        m_c->notifier(vpn::selectedLineIdProvider)->set(QStringLiteral("l2"));
        QCOMPARE(header->property("regionText").toString(), QStringLiteral("日本 · 东京 2"));
        m_c->notifier(vpn::selectedRegionProvider)->set(std::nullopt);
        QCOMPARE(header->property("regionText").toString(), QStringLiteral("未选择地区"));

        auto mode = make("OutboundModeModel");
        QVERIFY(mode);
        QCOMPARE(mode->property("selectedIndex").toInt(), 0);
        QMetaObject::invokeMethod(mode.get(), "choose", Q_ARG(int, 1));
        QTRY_COMPARE(mode->property("selectedIndex").toInt(), 1);
        QCOMPARE(m_c->read(vpn::outboundModeNotifierProvider), vpn::OutboundMode::global);
        QCOMPARE(header->property("modeText").toString(), QStringLiteral("全局代理"));

        // Card taps: gold and platinum open their group, any other group the plain page.
        for (const auto& [group, location] :
             std::vector<std::pair<int, QString>>{{100, "/vip?group=100"}, {200, "/vip?group=200"}, {7, "/vip"}}) {
            home::handleVipCardTap(*m_c, MembershipDetails{true, false, group, {}, {}});
            QCOMPARE(m_router->location(), location);
            m_router->pop();
        }
        QCOMPARE(m_router->location(), QStringLiteral("/"));
    }

    void carouselPagesOnlyWithSeveralCards()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        test::WarningCapture warnings;
        const auto card = [](int group, QString name) {
            return QVariant(
                MembershipDetails{true, group == 200, group, name, QStringLiteral("2027-01-01")}.toVariantMap());
        };
        QQuickItem* one = qml.load(QStringLiteral("qrc:/Tavrel/App/ActiveVipCarousel.qml"),
                                   {{"memberships", QVariantList{card(100, "黄金会员")}}});
        QVERIFY(one);
        QCOMPARE(one->implicitHeight(), 84.0); // the row alone: no indicator
        QVERIFY(shown(test::findText(one, QStringLiteral("到期：2027-01-01"))));
        QQuickItem* three =
            qml.load(QStringLiteral("qrc:/Tavrel/App/ActiveVipCarousel.qml"),
                     {{"memberships", QVariantList{card(200, "铂金会员"), card(100, "黄金会员"), card(50, "青铜会员")}},
                      {"compact", true}});
        QVERIFY(three);
        QCOMPARE(three->implicitHeight(), 64.0 + 6 + 5);
        QCOMPARE(three->property("currentIndex").toInt(), 0);
        int dots = -1;
        for (QQuickItem* item : three->findChildren<QQuickItem*>())
            if (item->inherits("QQuickRepeater")) dots = item->property("count").toInt();
        QCOMPARE(dots, 3);
        QVERIFY(anyShown(three, QStringLiteral("享永久会员特权")));
        QVERIFY(anyShown(three, QStringLiteral("永久")));
        QQuickItem* modeSwitch = qml.load(QStringLiteral("qrc:/Tavrel/App/OutboundModeSwitch.qml"));
        QVERIFY(modeSwitch);
        QCOMPARE(modeSwitch->property("selectedIndex").toInt(), 0);
        QCOMPARE(warnings.messages, QStringList{});
        qml.clear();
    }

    // One rule says whether anything covers the home page, for the connection-error notice as
    // for the page's own prompts: the drawer, the window-wide dialogs, the notice sheet and the
    // page it opens count; a header tooltip does not.
    void anythingCoveringThePageHoldsTheErrorNotice_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("covered");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("tooltip") << "tooltip" << false;
        QTest::newRow("drawer") << "drawer" << true;
        QTest::newRow("brand question") << "question" << true;
        QTest::newRow("update dialog") << "update" << true;
        QTest::newRow("notice sheet") << "sheet" << true;
        QTest::newRow("notice details page") << "details" << true;
    }
    void anythingCoveringThePageHoldsTheErrorNotice()
    {
        QFETCH(QString, cover);
        QFETCH(bool, covered);
        m_c = container();
        test::QmlFixture qml(*m_c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(kCoveredHome);
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        auto* home = root->property("home").value<QQuickItem*>();
        QObject* controller = pageController(home);
        QVERIFY(controller);
        QQuickItem* window = qml.window().contentItem();

        std::optional<QCoro::Task<widgets::ConfirmResult>> question;
        std::optional<QCoro::Task<>> update;
        if (cover == "tooltip") QMetaObject::invokeMethod(root->property("tip").value<QObject*>(), "open");
        if (cover == "drawer") QMetaObject::invokeMethod(root->property("drawer").value<QObject*>(), "open");
        if (cover == "question") question = widgets::showBrandConfirmDialog("t", "m", "是", "否");
        if (cover == "update") {
            version_update::VersionUpdateInfo info;
            info.hasUpdate = true;
            info.latestVersion = QStringLiteral("9.9.9");
            update = version_update::VersionUpdateDialog::show(m_c.get(), home, info, {});
        }
        if (cover == "sheet" || cover == "details") {
            QVERIFY(clickText(qml, home, QStringLiteral("系统维护通知")));
            QTRY_VERIFY(anyShown(window, QStringLiteral("关闭")));
        }
        if (cover == "details") {
            QQuickItem* sheet = nullptr;
            for (QQuickItem* i : home->findChildren<QQuickItem*>())
                if (QString::fromLatin1(i->metaObject()->className()).startsWith("NoticeDetailSheet")) sheet = i;
            QVERIFY(sheet);
            // The notice with a page address: "查看详情" closes the sheet and opens the page.
            QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, "<p>今晚维护</p>"),
                                      Q_ARG(QVariant, "example.com/notice"), Q_ARG(QVariant, "系统维护通知"));
            QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("查看详情")), kSettleLimitMs);
            QVERIFY(clickText(qml, window, QStringLiteral("查看详情")));
            QTRY_VERIFY(anyShown(window, QStringLiteral("请在浏览器中打开页面")));
            QVERIFY(!sheet->isVisible());
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            qml::pageCovered(home, controller->property("onTop").toBool(), controller->property("dialogOpen").toBool()),
            covered, kSettleLimitMs);

        m_c->notifier(vpn::vpnConnectionNotifierProvider)
            ->setState(State(State::Error{vpn::failure::Step::nodeFetchFailed}));
        if (covered) {
            settle(300); // what would show has had its frames; nothing may
            QVERIFY(!anyShown(window, QStringLiteral("连接失败")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("连接失败")), kSettleLimitMs);
        }
        if (question)
            widgets::BrandDialogs::instance().answer(widgets::BrandDialogs::instance().current()["id"].toInt(), false);
        qml.clear();
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The promotion ball lies under every sheet and dialog of the page: a tap where it is goes
    // to what covers it and opens no campaign page.
    void theBallStaysUnderSheetsAndDialogs_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::newRow("notice sheet") << "sheet";
        QTest::newRow("membership dialog") << "membership";
        QTest::newRow("connection error") << "error";
    }
    void theBallStaysUnderSheetsAndDialogs()
    {
        QFETCH(QString, cover);
        auto source = std::make_shared<test::FakeFloatBallSource>();
        source->answer = test::sampleBall();
        m_c = container({float_ball::floatBallDatasourceProvider.overrideWithValue(
            std::shared_ptr<float_ball::FloatBallDatasource>(source))});
        test::QmlFixture qml(*m_c);
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QQuickItem* ball = nullptr;
        QTRY_VERIFY((ball = test::findNamed(page, QStringLiteral("floatBall"))) && ball->isVisible());

        const auto vpn = m_c->notifier(vpn::vpnConnectionNotifierProvider);
        if (cover == "sheet") QVERIFY(clickText(qml, page, QStringLiteral("系统维护通知")));
        if (cover == "membership") vpn->setState(State(State::PermissionError{40043, QStringLiteral("需要铂金会员")}));
        if (cover == "error") vpn->setState(State(State::Error{vpn::failure::Step::nodeFetchFailed}));
        const QString covering = cover == "sheet" ? "关闭" : cover == "membership" ? "开通 VIP / SVIP" : "连接失败";
        // Every sheet and dialog lies over the whole window, outside the page's own items.
        QQuickItem* const scope = qml.window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(scope, covering), kSettleLimitMs);

        const QPointF at = ball->mapToScene(QPointF(ball->width() / 2, ball->height() / 2));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
        if (cover == "sheet") settle(300); // a page the tap would open has had its frames
        else QTRY_VERIFY_WITH_TIMEOUT(!anyShown(scope, covering), kSettleLimitMs);
        QCOMPARE(m_router->location(), QStringLiteral("/"));
        QCOMPARE(m_router->stack().size(), size_t(1));
        // The dialogs' barriers took the tap and closed them; the sheet's card lies over the
        // ball's place and keeps the sheet open.
        QCOMPARE(anyShown(scope, covering), cover == "sheet");
        qml.clear();
    }

    // A connection that dropped is told as dropped, with its reason; a chosen line that the
    // service no longer lists says so, stops being the choice once told, and offers the region
    // list, which one click opens.
    void theConnectionNoticeSaysWhatHappened()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        const auto vpn = m_c->notifier(vpn::vpnConnectionNotifierProvider);

        // The notice lies over the whole window, outside the page's own items.
        QQuickItem* const window = qml.window().contentItem();
        vpn->setState(State(State::Error{vpn::failure::Dropped::helperStopped}));
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("连接已断开")), kSettleLimitMs);
        QVERIFY(anyShown(
            window, QStringLiteral("连接服务已停止运行，连接已断开。请重新连接；若仍失败，请将 app.log 发给客服。")));
        QVERIFY(!anyShown(window, QStringLiteral("连接失败")));
        QVERIFY(!anyShown(window, QStringLiteral("选择地区")));
        QVERIFY(clickText(qml, window, QStringLiteral("确定")));
        QTRY_VERIFY(!anyShown(window, QStringLiteral("连接已断开")));

        QVariantMap opened;
        QObject::connect(m_router.get(), &Router::pushed, page, [&opened](const QVariantMap& p) { opened = p; });
        // The chosen line is the one withdrawn: the home page names it until the user is told.
        node::Region hongKong;
        hongKong.countryName = QStringLiteral("香港");
        hongKong.isoCode = QStringLiteral("HK");
        hongKong.lines = {node::Line{"hk-100", "HK", 100, "会员线路"}};
        m_c->notifier(vpn::isAutoConnectModeProvider)->set(false);
        m_c->notifier(vpn::selectedRegionProvider)->set(hongKong);
        m_c->notifier(vpn::selectedLineIdProvider)->set(QStringLiteral("hk-100"));
        QTRY_VERIFY(anyShown(window, QStringLiteral("地区：香港 · 会员线路")));
        vpn->setState(State(State::Error{vpn::failure::LineGone{QStringLiteral("hk-100")}}));
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("线路已下线")), kSettleLimitMs);
        QVERIFY(anyShown(window, QStringLiteral("所选线路已不再提供，请在地区列表中重新选择。")));
        QVERIFY(clickText(qml, window, QStringLiteral("选择地区")));
        QTRY_VERIFY(!anyShown(window, QStringLiteral("线路已下线")));
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kSettleLimitMs);
        QVERIFY2(opened.value(QStringLiteral("url")).toString().endsWith(QStringLiteral("ServerListPage.qml")),
                 qPrintable(opened.value(QStringLiteral("url")).toString()));
        // Told (by either button: both close the notice alike), the home page no longer offers
        // the withdrawn line, nor does a retry ask for it: automatic selection takes its place,
        // also in the store.
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("地区：智能选择")), kSettleLimitMs);
        QVERIFY(m_c->read(vpn::isAutoConnectModeProvider));
        QCOMPARE(m_c->read(vpn::selectedLineIdProvider), std::nullopt);
        QVERIFY(m_c->read(vpn::vpnPersistenceServiceProvider)->isAutoMode());
        qml.clear();
    }

    // A refusal that arrives while the drawer is open shows over the drawer and takes the
    // press; the drawer stays as it was.
    // The delay tile tests once per gesture: the engine spaces its tests by time alone (2 s), so
    // the second click of a double click that a busy program delivered late would test again.
    // A click of the next gesture tests.
    void theDelayTileTestsOncePerGesture()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        QQmlComponent component(&qml.engine());
        component.setData("import Tavrel.App\nDelayTileModel {}\n", QUrl());
        std::unique_ptr<QObject> tile(component.create());
        QVERIFY2(tile, qPrintable(component.errorString()));
        m_engine->push(engine::SingboxStarted{});
        // The chosen member of the selector is the automatic group: the tile tests that group.
        const test::Groups groups{{QStringLiteral("select"),
                                   engine::ProxyType::selector,
                                   QStringLiteral("auto"),
                                   {{QStringLiteral("auto"), engine::ProxyType::urltest, 0},
                                    {QStringLiteral("node-1"), engine::ProxyType::vless, 80}}},
                                  {QStringLiteral("auto"),
                                   engine::ProxyType::urltest,
                                   QStringLiteral("node-1"),
                                   {{QStringLiteral("node-1"), engine::ProxyType::vless, 80}}}};
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                m_engine->pushGroups(groups);
                return tile->property("shown").toBool();
            }(),
            kSettleLimitMs);
        const int before = int(m_engine->calls.count(QStringLiteral("urlTest:auto")));
        const auto tests = [&] { return int(m_engine->calls.count(QStringLiteral("urlTest:auto"))) - before; };
        // The engine the other cases share stops again with this one.
        const auto stop = qScopeGuard([this] { m_engine->push(engine::SingboxStopped{}); });
        {
            const widgets::DeliveringGesture doubleClick(51);
            QMetaObject::invokeMethod(tile.get(), "test");
            QTRY_COMPARE_WITH_TIMEOUT(tests(), 1, kSettleLimitMs);
            m_clock.advance(Millis(2500));
            QMetaObject::invokeMethod(tile.get(), "test");
            QCoreApplication::processEvents();
            QCOMPARE(tests(), 1);
        }
        const widgets::DeliveringGesture next(52);
        QMetaObject::invokeMethod(tile.get(), "test");
        QTRY_COMPARE_WITH_TIMEOUT(tests(), 2, kSettleLimitMs);
    }

    void theMembershipDialogShowsOverAnOpenDrawer()
    {
        m_c = container();
        test::QmlFixture qml(*m_c);
        QQuickItem* root = qml.loadSource(kCoveredHome);
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QObject* drawer = root->property("drawer").value<QObject*>();
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());

        m_c->notifier(vpn::vpnConnectionNotifierProvider)
            ->setState(State(State::PermissionError{40043, QStringLiteral("需要铂金会员")}));
        QQuickItem* window = qml.window().contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(anyShown(window, QStringLiteral("开通 VIP / SVIP")), kSettleLimitMs);
        QVERIFY(clickText(qml, window, QStringLiteral("稍后再说")));
        QTRY_VERIFY(!anyShown(window, QStringLiteral("开通 VIP / SVIP")));
        QVERIFY(drawer->property("opened").toBool());
        qml.clear();
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
