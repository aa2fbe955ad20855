// Membership against the real service stand-in on loopback (TLS verified through its CA): the
// packages, channels and orders as the notifiers load them (the latest of overlapping loads
// wins), one order however fast the purchase is tapped, the payment address check, the
// membership page's choices and refusals, the order list with copying, and the application's
// payment listener (a refresh per created order and one per return of the window).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSignalSpy>
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/bootstrap/ab_switch.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/feature/account/notifier/guest_bind_dialog.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/vip/notifier/desktop_payment_resume_listener.h"
#include "app/feature/vip/notifier/membership_notifiers.h"
#include "app/feature/vip/notifier/order_list_page_controller.h"
#include "app/feature/vip/notifier/vip_page_controller.h"
#include "base/platform/data_protection.h"
#include "base/platform/url_launcher.h"
#include "base/preferences/preference_store.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/fakes.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::vip;
using Json = nlohmann::ordered_json;

namespace {

const QString kDevice = QString(64, QLatin1Char('d'));

using FakeUrlLauncher = test::FakeUrlLauncher;
using test::FakeClipboard;

QString stateName(const ThirdPartyPaymentState& s)
{
    return std::visit(
        overloaded{
            [](const PaymentInitial&) { return QStringLiteral("initial"); },
            [](const PaymentLoadingChannels&) { return QStringLiteral("loadingChannels"); },
            [](const PaymentChannelsLoaded& l) { return QStringLiteral("channelsLoaded(%1)").arg(l.channels.size()); },
            [](const PaymentCreatingOrder&) { return QStringLiteral("creatingOrder"); },
            [](const PaymentOrderCreated&) { return QStringLiteral("orderCreated"); },
            [](const PaymentFailed& f) { return QStringLiteral("failed(%1)").arg(f.message); },
        },
        s);
}

} // namespace

class TestMembershipService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    std::shared_ptr<FakeUrlLauncher> m_launcher;
    int m_nextUser = 9101;

    /// A container over the stand-in, signed in as a fresh guest (a user the store does not know).
    std::unique_ptr<di::Container> session(std::optional<int> userId = std::nullopt)
    {
        const int uid = userId.value_or(m_nextUser++);
        m_launcher = std::make_shared<FakeUrlLauncher>();
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            api::desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system())),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
            platform::urlLauncherProvider.overrideWithValue(std::shared_ptr<platform::UrlLauncher>(m_launcher)),
            isShowingFaceBProvider.overrideWithValue(true),
        });
        c->notifier(deviceIdProvider)->set(kDevice);
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        test::await(c->notifier(AuthService::accessToken)->update(m_backend.issueToken(uid)));
        test::await(c->notifier(AuthService::userId)->update(QString::number(uid)));
        test::await(c->future(api::domainCheckNotifierProvider), 15000);
        return c;
    }

    /// A membership page controller over `c`, with its packages and first channel loaded.
    std::unique_ptr<VipPageController> page(di::Container& c, int group = -1)
    {
        auto controller = std::make_unique<VipPageController>();
        controller->setGroup(group);
        controller->setContainer(&c);
        const bool ready = QTest::qWaitFor(
            [&] {
                return controller->view() != tavrel::vip::VipPageController::View::Loading
                    && controller->channelView() == tavrel::vip::VipPageController::ChannelView::ChannelList;
            },
            10000);
        if (!ready) qWarning() << "page not ready:" << controller->view() << controller->channelView();
        return controller;
    }

    static ThirdPartyPaymentNotifier& payment(di::Container& c)
    {
        return *c.notifier(thirdPartyPaymentNotifierProvider);
    }

    /// A success answer whose data is `data`, held back `delayMs`.
    Json answer(const std::string& path, const Json& data, int delayMs = 0)
    {
        return Json{{"path", path}, {"status", 200}, {"delayMs", delayMs}, {"dataText", data.dump()}};
    }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }
    void cleanup() { ShareService::setClipboard(std::make_shared<platform::QtClipboard>()); }

    void packagesAndChannelsAsServed()
    {
        auto c = session();
        auto packages = c->notifier(packageNotifierProvider);
        test::await(packages->loadPackageList());
        const auto* s = std::get_if<PackageSuccess>(&packages->state());
        QVERIFY(s);
        const auto groups = s->packageData.packageGroups();
        QCOMPARE(int(groups.size()), 3);
        QCOMPARE(groups[0].groupId, 50);
        QCOMPARE(groups[2].name, QStringLiteral("铂金会员"));
        QCOMPARE(groups[0].packages[0].price, QStringLiteral("9.9"));
        QCOMPARE(groups[0].packages[2].price, QStringLiteral("88"));
        QCOMPARE(groups[0].packages[2].breakPrice, QString());
        test::await(payment(*c).loadPaymentChannels());
        QCOMPARE(stateName(payment(*c).state()), QStringLiteral("channelsLoaded(2)"));
    }

    // A reload started while an older one still runs decides the state, whatever arrives last.
    void overlappingLoadsKeepTheLatest()
    {
        auto c = session();
        auto packages = c->notifier(packageNotifierProvider);
        m_backend.failNext(answer("/api/vip_types", Json{{"groups", Json::array()}}, 1500));
        auto older = packages->loadPackageList();
        QVERIFY(m_backend.waitForCount("/api/vip_types", 1));
        test::await(packages->loadPackageList());
        test::await(std::move(older));
        QCOMPARE(std::get<PackageSuccess>(packages->state()).packageData.groups.size(), std::size_t(3));

        m_backend.failNext(answer("/api/pay_channels", Json::array(), 1500));
        auto olderChannels = payment(*c).loadPaymentChannels();
        QVERIFY(m_backend.waitForCount("/api/pay_channels", 1));
        test::await(payment(*c).loadPaymentChannels());
        test::await(std::move(olderChannels));
        QCOMPARE(stateName(payment(*c).state()), QStringLiteral("channelsLoaded(2)"));

        // The order list's first load (at creation) is the older one here.
        test::await(payment(*c).startPayment(payment(*c).channels().front(), 11));
        m_backend.failNext(answer("/api/order_list", Json::array(), 1500));
        di::Subscription keep = c->listen(orderNotifierProvider, [](const auto&) {});
        QVERIFY(m_backend.waitForCount("/api/order_list", 1));
        auto orders = c->notifier(orderNotifierProvider);
        test::await(orders->refresh());
        QTest::qWait(1800);
        QCOMPARE(std::get<OrderSuccess>(orders->state()).orders.size(), std::size_t(1));
    }

    // However fast the purchase comes, one order request: a second call while one is being
    // created returns false at once and sends nothing.
    void oneOrderPerBurstOfTaps()
    {
        auto c = session();
        test::ToastRecorder toasts;
        auto controller = page(*c);
        QCOMPARE(controller->selectedChannelId(), QStringLiteral("alipay"));
        m_backend.failNext(Json{{"path", "/api/pay_client"}, {"status", 0}, {"delayMs", 800}});
        auto first = payment(*c).startPayment(payment(*c).channels().front(), 11);
        QVERIFY(controller->creatingOrder());
        QVERIFY(!test::await(payment(*c).startPayment(payment(*c).channels().front(), 11)));
        for (int i = 0; i < 3; ++i) controller->purchase();
        // The rows are locked meanwhile.
        controller->selectChannel(1);
        QCOMPARE(controller->selectedChannelId(), QStringLiteral("alipay"));
        QVERIFY(test::await(std::move(first)));
        QVERIFY(!controller->creatingOrder());
        QTest::qWait(300);
        QCOMPARE(m_backend.count("/api/pay_client"), 1);
        QCOMPARE(m_launcher->launched.size(), 1);
        QVERIFY2(m_launcher->launched[0].startsWith(m_backend.pages() + "/pages/pay?order_no=TV"),
                 qPrintable(m_launcher->launched[0]));
        QVERIFY(toasts.all().filter("loading").isEmpty());
        // The query names the package before the channel.
        const auto log = m_backend.log();
        for (const auto& e : log)
            if (e["path"] == "/api/pay_client") QVERIFY(e["query"] == Json("vip_id=11&pay_channel_target_id=alipay"));
    }

    void paymentAddressesAreChecked_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("launched");
        const auto order = [](const char* url) { return Json{{"order_id", "X1"}, {"pay_url", url}}; };
        QTest::newRow("file address") << order("file:///etc/passwd") << true << false << "failed(无法打开支付页面)"
                                      << 0;
        QTest::newRow("script address") << order("javascript:alert(1)") << true << false << "failed(无法打开支付页面)"
                                        << 0;
        QTest::newRow("custom scheme") << order("alipays://platformapi/startapp") << true << false
                                       << "failed(无法打开支付页面)" << 0;
        QTest::newRow("no host") << order("https://") << true << false << "failed(无法打开支付页面)" << 0;
        QTest::newRow("empty") << order("") << true << false << "failed(获取支付链接失败)" << 0;
        QTest::newRow("missing") << Json{{"order_id", "X1"}} << true << false << "failed(获取支付链接失败)" << 0;
        QTest::newRow("browser refuses") << order("https://pay.example/x") << false << false
                                         << "failed(无法打开支付页面)" << 1;
        QTest::newRow("launch raises") << order("https://pay.example/x") << true << true
                                       << "failed(打开支付页面失败: no handler)" << 1;
        QTest::newRow("plain http") << order("http://pay.example/x?a=1") << true << false << "failed(无法打开支付页面)"
                                    << 0;
        QTest::newRow("opened") << order("https://pay.example/x?a=1") << true << false << "orderCreated" << 1;
        QTest::newRow("no order data") << Json(nullptr) << true << false << "failed(创建订单失败)" << 0;
    }
    void paymentAddressesAreChecked()
    {
        QFETCH(Json, data);
        QFETCH(bool, answer);
        QFETCH(bool, fail);
        QFETCH(QString, state);
        QFETCH(int, launched);
        auto c = session();
        m_launcher->answer = answer;
        m_launcher->fail = fail;
        QStringList seen;
        di::Subscription watch = c->listen(thirdPartyPaymentNotifierProvider,
                                           [&](const ThirdPartyPaymentState& s) { seen << stateName(s); });
        if (data.is_null())
            m_backend.failNext(Json{{"path", "/api/pay_client"},
                                    {"status", 200},
                                    {"body", Json{{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}});
        else m_backend.failNext(this->answer("/api/pay_client", data));
        const bool opened = test::await(payment(*c).startPayment(PaymentChannel{"alipay", "支付宝"}, 11));
        QCOMPARE(opened, state == "orderCreated");
        QCOMPARE(stateName(payment(*c).state()), state);
        QCOMPARE(m_launcher->launched.size(), launched);
        // Every created order is seen, also one whose page does not open.
        QCOMPARE(seen.contains("orderCreated"), !data.is_null());
    }

    void pageChoosesTheRoutesTierOnce()
    {
        auto c = session();
        auto controller = page(*c, 200);
        QCOMPARE(controller->view(), tavrel::vip::VipPageController::View::Content);
        QCOMPARE(controller->tierIndex(), 2);
        QCOMPARE(controller->packageIndex(), 0);
        QCOMPARE(controller->purchaseLabelText(), QStringLiteral("¥29.90 立即开通 铂金会员 月卡"));
        controller->selectPackage(2);
        QCOMPARE(controller->purchaseLabelText(), QStringLiteral("¥268 立即开通 铂金会员 年卡"));
        // A tap on the tab already lit keeps the package chosen in it.
        controller->selectTier(2);
        QCOMPARE(controller->packageIndex(), 2);
        QCOMPARE(controller->purchaseLabelText(), QStringLiteral("¥268 立即开通 铂金会员 年卡"));
        // Another tier starts on its first package.
        controller->selectTier(0);
        QCOMPARE(controller->packageIndex(), 0);
        QCOMPARE(controller->purchaseLabelText(), QStringLiteral("¥9.90 立即开通 青铜会员 月卡"));
        // A reload keeps the user's tier: the route's group is not applied again.
        controller->selectTier(1);
        controller->retry();
        QVERIFY(
            QTest::qWaitFor([&] { return controller->view() == tavrel::vip::VipPageController::View::Loading; }, 2000)
            || true);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return controller->view() == tavrel::vip::VipPageController::View::Content
                    && controller->channelView() == tavrel::vip::VipPageController::ChannelView::ChannelList
                    && !controller->selectedChannelId().isEmpty();
            },
            10000));
        QCOMPARE(controller->tierIndex(), 1);
        QCOMPARE(controller->selectedChannelId(), QStringLiteral("alipay"));

        // A group no tier has leaves the first tier chosen.
        auto other = page(*c, 300);
        QCOMPARE(other->tierIndex(), 0);
    }

    // The tab, the page's cards and the purchase bar read one chosen tier: opened on a tier by
    // the route, through a pull, and through a reload that lists the tiers in another order. A
    // sideways drag settles on the neighbouring tier only past a quarter of the page.
    void oneChosenTier()
    {
        auto c = session();
        auto controller = page(*c, 100);
        const auto shown = [&] {
            const QVariantMap tier = controller->tier();
            return QStringLiteral("%1 %2 %3 | %4")
                .arg(controller->tierIndex())
                .arg(tier["groupId"].toLongLong())
                .arg(tier["packages"].toList().value(0).toMap()["priceText"].toString())
                .arg(controller->purchaseLabelText());
        };
        QCOMPARE(shown(), QStringLiteral("1 100 ¥19.90 | ¥19.90 立即开通 黄金会员 月卡"));
        QSignalSpy finished(controller.get(), &VipPageController::refreshFinished);
        controller->refresh();
        QVERIFY(finished.wait(10000));
        QCOMPARE(shown(), QStringLiteral("1 100 ¥19.90 | ¥19.90 立即开通 黄金会员 月卡"));

        const auto tierData = [](qint64 group, const char* name, qint64 id, const char* price) {
            return Json{{"group_id", group},
                        {"name", name},
                        {"packages", Json::array({Json{{"id", id}, {"name", "月卡"}, {"price", price}}})}};
        };
        m_backend.failNext(
            answer("/api/vip_types",
                   Json{{"groups",
                         Json::array({tierData(200, "铂金会员", 31, "29.90"), tierData(50, "青铜会员", 11, "9.90"),
                                      tierData(100, "黄金会员", 21, "19.90")})}}));
        controller->retry();
        QVERIFY(QTest::qWaitFor([&] { return controller->view() == VipPageController::View::Content; }, 10000));
        QCOMPARE(shown(), QStringLiteral("2 100 ¥19.90 | ¥19.90 立即开通 黄金会员 月卡"));

        // Leftwards past a quarter: the next tier; less, or past the last tier: no change.
        controller->settleSwipe(-30, 400);
        QCOMPARE(controller->tierIndex(), 2);
        controller->settleSwipe(-120, 400);
        QCOMPARE(controller->tierIndex(), 2);
        controller->settleSwipe(120, 400);
        QCOMPARE(shown(), QStringLiteral("1 50 ¥9.90 | ¥9.90 立即开通 青铜会员 月卡"));
        controller->settleSwipe(-101, 400);
        QCOMPARE(controller->tierIndex(), 2);
    }

    void purchasesRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<Json>("packages");
        QTest::addColumn<Json>("channels");
        QTest::addColumn<QString>("message");
        const Json onePackage{
            {"groups", Json::array({Json{{"group_id", 100}, {"packages", Json::array({Json{{"id", 21}}})}}})}};
        QTest::newRow("package id 0")
            << Json{{"groups", Json::array({Json{{"group_id", 100}, {"packages", Json::array({Json{{"id", 0}}})}}})}}
            << Json() << "套餐ID无效";
        QTest::newRow("in-app channel") << onePackage << Json::array({Json{{"id", "iap"}, {"type", 3}}})
                                        << "桌面端暂不支持应用内购买，请选择其他支付方式";
        QTest::newRow("no channel") << onePackage << Json::array() << "请选择支付方式";
    }
    void purchasesRefusedBeforeAnyRequest()
    {
        QFETCH(Json, packages);
        QFETCH(Json, channels);
        QFETCH(QString, message);
        auto c = session();
        test::ToastRecorder toasts;
        m_backend.failNext(answer("/api/vip_types", packages));
        if (!channels.is_null()) m_backend.failNext(answer("/api/pay_channels", channels));
        auto controller = page(*c);
        test::await(controller->purchaseTask());
        QCOMPARE(toasts.errors(), QStringList{message});
        QCOMPARE(m_backend.count("/api/pay_client"), 0);
    }

    // A second purchase of the same package on the same channel while its order of a moment
    // ago is unpaid creates nothing: the pending order's page opens again and the toast names
    // it. Once the order is paid, or on another channel, a purchase creates a new order; when
    // the order list cannot be read the pending order still counts as unpaid.
    void secondPurchaseShowsThePendingOrder()
    {
        auto c = session();
        test::ToastRecorder toasts;
        auto controller = page(*c);
        test::await(controller->purchaseTask());
        QCOMPARE(m_backend.count("/api/pay_client"), 1);
        QCOMPARE(m_launcher->launched.size(), 1);
        const QString order = std::get<PaymentOrderCreated>(payment(*c).state()).response.order;

        test::await(controller->purchaseTask());
        QCOMPARE(m_backend.count("/api/pay_client"), 1);
        QCOMPARE(m_launcher->launched.size(), 2);
        QCOMPARE(m_launcher->launched[1], m_launcher->launched[0]);
        QCOMPARE(stateName(payment(*c).state()), QStringLiteral("orderCreated"));
        QVERIFY(std::get<PaymentOrderCreated>(payment(*c).state()).reopened);
        QVERIFY2(toasts.all().contains(QStringLiteral("info: ") + pendingOrderMessage(order)),
                 qPrintable(toasts.all().join('\n')));

        m_backend.failNext(Json{{"path", "/api/order_list"}, {"status", 500}});
        test::await(controller->purchaseTask());
        QCOMPARE(m_backend.count("/api/pay_client"), 1);
        QCOMPARE(m_launcher->launched.size(), 3);

        // Another channel is another order.
        controller->selectChannel(1);
        test::await(controller->purchaseTask());
        QCOMPARE(m_backend.count("/api/pay_client"), 2);

        // Paid: the next purchase of the package is a new order.
        controller->selectChannel(0);
        QVERIFY(m_backend.control("/control/order/pay", Json{{"orderNo", order.toStdString()}})["paid"] == Json(true));
        test::await(controller->purchaseTask());
        QCOMPARE(m_backend.count("/api/pay_client"), 3);
        QVERIFY(!std::get<PaymentOrderCreated>(payment(*c).state()).reopened);
    }

    // A pull on the membership page reloads the user beside the packages: an order paid in the
    // browser shows as membership without a restart. The user's package and payment channel
    // stay chosen; a channel the new list no longer offers gives way to the first one.
    void pullReloadsTheUser()
    {
        auto c = session();
        di::Subscription user = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return !c->read(userInfoNotifierProvider).isLoading(); }, 10000));
        auto controller = page(*c);
        controller->selectPackage(1);
        controller->selectChannel(1);
        const QString chosen = controller->selectedChannelId();
        QVERIFY(!chosen.isEmpty() && chosen != QStringLiteral("alipay"));
        const auto pull = [&] {
            const int channelLoads = m_backend.count("/api/pay_channels");
            QSignalSpy finished(controller.get(), &VipPageController::refreshFinished);
            controller->refresh();
            QVERIFY(finished.wait(10000));
            QVERIFY(m_backend.waitForCount("/api/pay_channels", channelLoads + 1));
            QVERIFY(QTest::qWaitFor([&] { return std::holds_alternative<PaymentChannelsLoaded>(payment(*c).state()); },
                                    10000));
        };
        const int before = m_backend.count("/api/get_userinfo");
        pull();
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", before + 1));
        QCOMPARE(controller->packageIndex(), 1);
        QCOMPARE(controller->selectedChannelId(), chosen);

        m_backend.failNext(answer("/api/pay_channels", Json::array({Json{{"id", "alipay"}, {"type", 1}}})));
        pull();
        QCOMPARE(controller->selectedChannelId(), QStringLiteral("alipay"));
    }

    // At the window's width every price and struck list price lies inside its card, on every
    // tier (the gold and platinum list prices are the longest).
    void pricesFitTheirCards()
    {
        auto c = session();
        test::QmlFixture qml(*c);
        QQuickItem* vip = qml.load(QStringLiteral("qrc:/Tavrel/App/VipPage.qml"));
        QVERIFY(vip);
        auto* controller = vip->findChild<VipPageController*>();
        QVERIFY(controller);
        QVERIFY(QTest::qWaitFor([&] { return controller->view() == tavrel::vip::VipPageController::View::Content; },
                                10000));
        for (int tier = 0; tier < 3; ++tier) {
            controller->selectTier(tier);
            QTest::qWait(600);
            const auto prices = test::findItems(vip, [vip](QQuickItem* i) {
                return (i->objectName() == "vipPrice" || i->objectName() == "vipBreakPrice")
                    && test::visibleWithin(i, vip) && !i->property("text").toString().isEmpty();
            });
            QVERIFY(prices.size() >= 5);
            for (QQuickItem* price : prices) {
                QQuickItem* card = price;
                while (card && card->objectName() != "vipPackageCard") card = card->parentItem();
                QVERIFY(card);
                const QRectF box = price->mapRectToItem(card, QRectF(0, 0, price->width(), price->height()));
                QVERIFY2(box.left() >= 0 && box.right() <= card->width() - 1,
                         qPrintable(QStringLiteral("%1 on tier %2: %3 … %4 of %5")
                                        .arg(price->property("text").toString())
                                        .arg(tier)
                                        .arg(box.left())
                                        .arg(box.right())
                                        .arg(card->width())));
            }
        }
    }

    // Closing the page while its order is created leaves no loading toast behind.
    void closingThePageMidOrderHidesItsToast()
    {
        auto c = session();
        test::ToastRecorder toasts;
        auto controller = page(*c);
        m_backend.failNext(Json{{"path", "/api/pay_client"}, {"status", 0}, {"delayMs", 600}});
        controller->purchase();
        QCOMPARE(toasts.onScreen(), QStringList{kCreatingOrderMessage});
        controller.reset();
        QVERIFY(QTest::qWaitFor([&] { return payment(*c).state().index() == 4; }, 5000));
        QVERIFY(toasts.onScreen().isEmpty());
    }

    void orderListPaidAndCopied()
    {
        auto c = session();
        test::ToastRecorder toasts;
        auto clipboard = std::make_shared<FakeClipboard>();
        ShareService::setClipboard(clipboard);
        QVERIFY(test::await(payment(*c).startPayment(PaymentChannel{"wechat", "微信支付"}, 21)));
        const QString number = std::get<PaymentOrderCreated>(payment(*c).state()).response.order;

        // The home page watches the current user for the whole run.
        di::Subscription user = c->listen(userInfoNotifierProvider, [](const auto&) {});
        OrderListPageController list;
        list.setContainer(c.get());
        QVERIFY(QTest::qWaitFor([&] { return list.view() == tavrel::widgets::ListPageView::Value::List; }, 10000));
        QCOMPARE(list.orders().size(), 1);
        auto card = list.orders()[0].toMap();
        QCOMPARE(card["orderId"].toString(), number);
        QCOMPARE(card["statusText"].toString(), QStringLiteral("未支付"));
        QCOMPARE(card["amount"].toString(), QStringLiteral("¥19.90"));
        QCOMPARE(card["name"].toString(), QStringLiteral("黄金会员 月卡"));

        // Paid in the browser: a pull shows it, and the user (with the membership) loads again.
        const int userLoads = m_backend.count("/api/get_userinfo");
        QVERIFY(m_backend.control("/control/order/pay", Json{{"orderNo", number.toStdString()}})["paid"] == Json(true));
        {
            // A visit while the last visit's page is still leaving loads the list anew.
            OrderListPageController again;
            again.setContainer(c.get());
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return again.view() == tavrel::widgets::ListPageView::Value::List
                        && again.orders()[0].toMap()["statusText"].toString() == QStringLiteral("已支付");
                },
                10000));
        }
        QSignalSpy finished(&list, &OrderListPageController::refreshFinished);
        list.refresh();
        QVERIFY(finished.wait(10000));
        QCOMPARE(list.orders()[0].toMap()["statusText"].toString(), QStringLiteral("已支付"));
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", userLoads + 1));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto user = c->read(userInfoNotifierProvider).valueOrNull();
                return user && *user && (*user)->vipInfoForGroup(100) && (*user)->vipInfoForGroup(100)->isActive == 1;
            },
            10000));

        list.copyOrderId(0);
        QVERIFY(QTest::qWaitFor([&] { return !toasts.all().isEmpty(); }, 2000));
        QCOMPARE(clipboard->text, number);
        QCOMPARE(toasts.last(), QStringLiteral("success: 已复制订单号"));
        clipboard->fail = true;
        QCOMPARE(test::await(list.copyTask(number)), false);
        QCOMPARE(toasts.last(), QStringLiteral("error: 复制失败"));
    }

    // The stand-in's payment page shows the order and pays it, as a provider's page would.
    void paymentPagePaysTheOrder()
    {
        auto c = session();
        QVERIFY(test::await(payment(*c).startPayment(PaymentChannel{"alipay", "支付宝"}, 12)));
        const QUrl page(m_launcher->launched.first());
        QNetworkAccessManager nam;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_backend.caFile()));
        const auto fetch = [&](bool post) {
            QNetworkRequest request(page);
            request.setSslConfiguration(tls);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            QNetworkReply* reply = post ? nam.post(request, QByteArray()) : nam.get(request);
            const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
            const QString body = done ? QString::fromUtf8(reply->readAll()) : QString();
            reply->deleteLater();
            return body;
        };
        const QString before = fetch(false);
        QVERIFY2(before.contains(QStringLiteral("未支付")) && before.contains(QStringLiteral("确认支付")),
                 qPrintable(before));
        QVERIFY(fetch(true).contains(QStringLiteral("支付成功")));
        QVERIFY(fetch(false).contains(QStringLiteral("已支付")));
        // Paying again changes nothing.
        const QString order = std::get<PaymentOrderCreated>(payment(*c).state()).response.order;
        QVERIFY(m_backend.control("/control/order/pay", Json{{"orderNo", order.toStdString()}})["paid"] == Json(false));
    }

    // Both pages with content, as the route shows them: laid out without a warning.
    void pagesShowTheirContentCleanly()
    {
        auto c = session();
        QVERIFY(test::await(payment(*c).startPayment(PaymentChannel{"alipay", "支付宝"}, 11)));
        test::WarningCapture warnings;
        test::QmlFixture qml(*c);
        QQuickItem* vip = qml.load(QStringLiteral("qrc:/Tavrel/App/VipPage.qml"), {{"group", 100}});
        QVERIFY(vip);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !test::findItems(vip, [](QQuickItem* i) {
                            return i->property("text").toString() == QStringLiteral("¥19.90 立即开通 黄金会员 月卡");
                        }).isEmpty();
            },
            10000));
        QTest::qWait(200);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        QQuickItem* orders = qml.load(QStringLiteral("qrc:/Tavrel/App/OrderListPage.qml"));
        QVERIFY(orders);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !test::findItems(orders, [](QQuickItem* i) {
                            return i->property("text").toString() == QStringLiteral("未支付");
                        }).isEmpty();
            },
            10000));
        QTest::qWait(200);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The root's listener: a refresh (and the guest's binding offer) per created order, and one
    // more refresh only on the first return of the window after it.
    void listenerRefreshesOncePerReturn()
    {
        auto c = session();
        // The home page watches the current user for the whole run.
        di::Subscription user = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return !c->read(userInfoNotifierProvider).isLoading(); }, 10000));
        DesktopPaymentResumeListener listener;
        listener.setContainer(c.get());
        listener.setWindowActive(true);
        listener.setWindowActive(false);
        listener.setWindowActive(true);
        QTest::qWait(300);
        const int before = m_backend.count("/api/get_userinfo");
        QVERIFY(!listener.awaitingReturn());

        QVERIFY(test::await(payment(*c).startPayment(PaymentChannel{"alipay", "支付宝"}, 31)));
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", before + 1));
        // The user is a guest: the binding dialog is offered.
        QVERIFY(QTest::qWaitFor([&] { return c->read(account::guestBindDialogProvider); }, 10000));
        QVERIFY(listener.awaitingReturn());

        listener.setWindowActive(false);
        QTest::qWait(300);
        QCOMPARE(m_backend.count("/api/get_userinfo"), before + 1);
        listener.setWindowActive(true);
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", before + 2));
        listener.setWindowActive(false);
        listener.setWindowActive(true);
        QTest::qWait(500);
        QCOMPARE(m_backend.count("/api/get_userinfo"), before + 2);
    }
};

QTEST_MAIN(TestMembershipService)
#include "tst_membership_service.moc"
