// The home page loaded offscreen over a container with a fake engine: it builds without a
// QML warning, shows the button's label, the selection and the promotion card, and follows
// the connection state (badge and figures, the membership-required dialog after a frame).
#include <QSignalSpy>
#include <QTest>

#include "app/core/preferences/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/feature/account/notifier/user_display_info.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/feature/home/notifier/vip_card_actions.h"
#include "tests/shell/qml_fixture.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using State = vpn::VpnConnectionState;

namespace {

/// Regions answered at once, without the network.
class NoRegions final : public node::NodeDatasource {
public:
    NoRegions() : node::NodeDatasource(nullptr) {}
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
    if (!root) return false;
    if (root->inherits("QQuickText") && root->property("text").toString() == text && shown(root)) return true;
    for (auto* child : root->childItems())
        if (anyShown(child, text)) return true;
    return false;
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
    std::shared_ptr<Router> m_router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});

    std::unique_ptr<di::Container> container()
    {
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            test::engineFoldersAt(m_dir.path()),
            closedService(),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith([](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            loginStateProvider.overrideWithValue(false),
            engine::singboxServiceProvider.overrideWithValue(m_engine),
            engine::profileRepositoryProvider.overrideWithValue(std::make_shared<test::NoProfiles>()),
            engine::connectionPlatformSourceProvider.overrideWithValue(std::make_shared<test::ElevatedPlatform>()),
            engine::engineClockProvider.overrideWithValue(&m_clock),
            node::nodeDatasourceProvider.overrideWithValue(std::make_shared<NoRegions>()),
            node::nodeDetailDatasourceProvider.overrideWithValue(std::make_shared<test::FakeNodeSource>()),
            vpn::vpnClockProvider.overrideWithValue(&m_clock),
            vpn::vpnTransportSwitchProvider.overrideWithValue([](bool) {}),
            vpn::vpnApiHostProvider.overrideWithValue(QStringLiteral("api.test")),
            appRouterProvider.overrideWithValue(m_router),
            announcement::homeNoticeNotifierProvider.overrideWith([](di::Ref& ref) { return std::make_shared<FixedNotice>(ref); }),
        });
        test::await(c->future(engine::appDirectoriesProvider));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(engine::sharedPreferencesProvider));
        return c;
    }

private slots:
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
            settle();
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
        settle();
        QVERIFY(shown(test::findText(page, QStringLiteral("连接中."))));
        QVERIFY(!shown(test::findText(page, QStringLiteral("0 B/s"))));
        qml.screenshot(QStringLiteral("home_connecting"));

        // Connected: the badge replaces the label and the figures show.
        vpnNotifier->setState(State(State::Connected{}));
        settle(300);
        QVERIFY(shown(test::findText(page, QStringLiteral("已连接"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("0 B/s"))));
        qml.screenshot(QStringLiteral("home_connected"));

        // A membership refusal opens its dialog after the next frame.
        QObject* controller = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("tavrel::home::HomePageController")) controller = o;
        QVERIFY(controller);
        QSignalSpy requested(controller, SIGNAL(permissionDialogRequested(int,QString,QVariant)));
        vpnNotifier->setState(State(State::PermissionError{40043, QStringLiteral("需要铂金会员")}));
        QVERIFY(requested.isEmpty()); // not during the change: after the next frame
        settle(300);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(2).toInt(), 200);
        QVERIFY(shown(test::findText(page, QStringLiteral("开通 VIP / SVIP"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("需要铂金会员"))));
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
        display.activeMemberships = {MembershipDetails{true, false, 200, QStringLiteral("铂金会员"), QStringLiteral("2027-01-01")}};
        m_c->notifier(userDisplayInfoProvider)->setState(display);
        settle();
        QVERIFY(shown(test::findText(page, QStringLiteral("铂金会员"))));
        QVERIFY(shown(test::findText(page, QStringLiteral("到期：2027-01-01"))));
        QVERIFY(!shown(test::findText(page, QStringLiteral("开通会员"))));
        QCOMPARE(warnings.messages, QStringList{});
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
            localePreferencesProvider.overrideWith([](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::en); }),
            loginStateProvider.overrideWithValue(false),
        });
        test::QmlFixture qml(bare);
        test::WarningCapture warnings;
        QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HomePage.qml"));
        QVERIFY(page);
        settle();
        QVERIFY(anyShown(page, QStringLiteral("开通会员")));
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
        for (const auto& [group, location] : std::vector<std::pair<int, QString>>{
                 {100, "/vip?group=100"}, {200, "/vip?group=200"}, {7, "/vip"}}) {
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
            return QVariant(MembershipDetails{true, group == 200, group, name, QStringLiteral("2027-01-01")}.toVariantMap());
        };
        QQuickItem* one = qml.load(QStringLiteral("qrc:/Tavrel/App/ActiveVipCarousel.qml"),
                                   {{"memberships", QVariantList{card(100, "黄金会员")}}});
        QVERIFY(one);
        QCOMPARE(one->implicitHeight(), 84.0); // the row alone: no indicator
        QVERIFY(shown(test::findText(one, QStringLiteral("到期：2027-01-01"))));
        QQuickItem* three = qml.load(QStringLiteral("qrc:/Tavrel/App/ActiveVipCarousel.qml"),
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
};

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
