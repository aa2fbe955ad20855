// The request entry points a page's click reaches, clicked as a user's double click: the second
// click of the gesture starts nothing, also after the first click's request failed at once (the
// controller looks idle again by then), and a click of the next gesture starts one. The window's
// gesture guard numbers the gestures (a busy program may deliver the second click late), so the
// clicks here are delivered as the window would, under its gesture numbers. Against the service
// stand-in (requests counted in its log) and a loopback listener for the connectivity checks.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <set>

#include "app/core/qml/qml_scope.h"
#include "app/core/session/auth_service.h"
#include "app/core/session/user_info_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/feature/account/notifier/my_account_page_controller.h"
#include "app/feature/account/notifier/settings_page_controller.h"
#include "app/feature/announcement/notifier/announcement_page_controller.h"
#include "app/feature/face_b/notifier/app_drawer_controller.h"
#include "app/feature/feedback/notifier/feedback_list_page_controller.h"
#include "app/feature/float_ball/notifier/float_ball_controller.h"
#include "base/platform/url_launcher.h"
#include "base/time/container_clock.h"
#include "app/feature/free_member/notifier/free_member_notifier.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/notifier/network_info_controller.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_updates_qml.h"
#include "app/feature/vip/notifier/order_list_page_controller.h"
#include "app/feature/vip/notifier/vip_page_controller.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/stand_in_container.h"

using namespace tavrel;
using tavrel::face_b::AppDrawerController;
using Json = nlohmann::ordered_json;

namespace {

/// One entry point as a test clicks it.
struct Entry {
    std::function<void()> click;
    /// The click's work has ended (the request answered).
    std::function<bool()> ended;
    /// A click has just started work: the page shows it as under way.
    std::function<bool()> started;
    /// What went out so far: requests in the stand-in's log, or connections taken.
    std::function<int()> sent;
};

/// A refusal from the service in one answer: the request fails at once.
Json refusal(const std::string& path)
{
    return Json{{"path", path}, {"status", 200}, {"body", {{"errCode", 1001}, {"msg", "稍后再试"}}}};
}

} // namespace

class TestRequestGates : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    QTcpServer m_listener;
    int m_accepted = 0;
    int m_nextUser = 9301;
    quint64 m_gesture = 7000;
    std::unique_ptr<di::Container> m_c;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_controller;
    /// The system's browser and mail program: what they were asked to open.
    std::shared_ptr<test::FakeUrlLauncher> m_launcher;
    /// A watch a row keeps on a provider while it runs.
    di::Subscription m_watch;

    /// A container over the stand-in, signed in as a fresh user; the connectivity checks' first
    /// target is the loopback listener.
    void signIn()
    {
        BuildSettings settings = m_backend.settings();
        settings.toolEndpoints[QString::fromLatin1(tools::kConnectivityGlobalEndpoint)] =
            QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort());
        test::StandInContainerOptions options;
        options.extra.push_back(buildSettingsProvider.overrideWithValue(settings));
        m_launcher = std::make_shared<test::FakeUrlLauncher>();
        options.extra.push_back(platform::urlLauncherProvider.overrideWithValue(m_launcher));
        m_c = test::makeStandInContainer(m_backend, std::move(options));
        const int uid = m_nextUser++;
        test::await(m_c->notifier(AuthService::accessToken)->update(m_backend.issueToken(uid)));
        test::await(m_c->notifier(AuthService::userId)->update(QString::number(uid)));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        qml::setContainer(m_engine.get(), m_c.get());
    }

    /// A controller of the test's, over its container.
    template <class Controller>
    Controller* owned()
    {
        auto made = std::make_unique<Controller>();
        Controller* controller = made.get();
        m_controller = std::move(made);
        controller->setContainer(m_c.get());
        return controller;
    }

    /// A controller made as its page makes it (QML finds the container).
    QObject* fromQml(const QByteArray& type)
    {
        QQmlComponent component(m_engine.get());
        component.setData("import Tavrel.App\n" + type + " {}\n", QUrl());
        m_controller.reset(component.create());
        if (!m_controller) qWarning() << component.errorString();
        return m_controller.get();
    }

    Entry freeMemberClaim()
    {
        // The dialog keeps the offer alive while it shows, as the home page does before it.
        QObject* dialog = fromQml("FreeMemberClaimController");
        test::await(m_c->notifier(freeMemberNotifierProvider)->checkStatus());
        if (!std::holds_alternative<FreeMemberEligible>(m_c->read(freeMemberNotifierProvider)))
            qWarning() << "no offer to claim:" << free_member::toString(m_c->read(freeMemberNotifierProvider));
        const std::string path = "/api/free_member_claim";
        m_backend.failNext(refusal(path));
        return {[dialog] { QMetaObject::invokeMethod(dialog, "claim"); },
                [this] { return !std::holds_alternative<FreeMemberClaiming>(m_c->read(freeMemberNotifierProvider)); },
                [this] { return std::holds_alternative<FreeMemberClaiming>(m_c->read(freeMemberNotifierProvider)); },
                [this, path] { return m_backend.count(path); }};
    }

    Entry membershipReload()
    {
        const std::string path = "/api/vip_types";
        // The page opens on the error view, and its "重新加载" fails at once again.
        Json twice = refusal(path);
        twice["times"] = 2;
        m_backend.failNext(twice);
        auto* ctl = owned<vip::VipPageController>();
        using View = vip::VipPageController::View;
        if (!QTest::qWaitFor([ctl] { return ctl->view() == View::Error; }, 15000)) qWarning() << "no error view";
        return {[ctl] { QMetaObject::invokeMethod(ctl, "retry"); }, [ctl] { return ctl->view() != View::Loading; },
                [ctl] { return ctl->view() == View::Loading; }, [this, path] { return m_backend.count(path); }};
    }

    Entry connectivityCheck()
    {
        auto* ctl = owned<tools::NetworkInfoController>();
        using Status = tools::ToolPageController::Status;
        if (!QTest::qWaitFor([ctl] { return ctl->status() == Status::Ready && !ctl->loading(); }, 30000))
            qWarning() << "the page did not load";
        const auto state = [ctl] { return ctl->connectivity().value(0).toMap().value("state").toInt(); };
        using Check = tools::NetworkInfoController::CheckState;
        return {[ctl] { QMetaObject::invokeMethod(ctl, "testItem", Q_ARG(int, 0)); },
                [state] { return state() != int(Check::CheckTesting); },
                [state] { return state() == int(Check::CheckTesting); }, [this] { return m_accepted; }};
    }

    Entry drawerShare()
    {
        auto* ctl = owned<AppDrawerController>();
        const std::string path = "/api/invite_info";
        m_backend.failNext(refusal(path));
        return {[ctl] { QMetaObject::invokeMethod(ctl, "share"); }, [ctl] { return !ctl->isSharing(); },
                [ctl] { return ctl->isSharing(); }, [this, path] { return m_backend.count(path); }};
    }

    Entry drawerVersionCheck()
    {
        auto* ctl = owned<AppDrawerController>();
        const std::string path = "/api/update_version";
        m_backend.failNext(refusal(path));
        const auto checking = [this] {
            return m_c->read(version_update::versionCheckStatusProvider)
                == version_update::VersionCheckStatus::checking;
        };
        return {[ctl] { QMetaObject::invokeMethod(ctl, "checkVersion"); }, [checking] { return !checking(); }, checking,
                [this, path] { return m_backend.count(path); }};
    }

    Entry versionUpdatesCheck()
    {
        auto made = std::make_unique<version_update::VersionUpdates>(*m_c);
        auto* updates = made.get();
        m_controller = std::move(made);
        const std::string path = "/api/update_version";
        m_backend.failNext(refusal(path));
        const auto checking = [updates] { return updates->status() == QStringLiteral("checking"); };
        return {[updates] { QMetaObject::invokeMethod(updates, "manualCheck", Q_ARG(QObject*, updates)); },
                [checking] { return !checking(); }, checking, [this, path] { return m_backend.count(path); }};
    }

    /// A click whose work ends before it returns (the system's browser asked, a choice made): it
    /// started when something went out during it.
    static Entry instant(std::function<void()> act, std::function<int()> sent)
    {
        auto before = std::make_shared<int>(0);
        return {[act, sent, before] {
                    *before = sent();
                    act();
                },
                [] { return true; }, [sent, before] { return sent() > *before; }, sent};
    }

    int launched() const { return int(m_launcher->launched.size()); }

    Entry floatBallTap()
    {
        auto made = std::make_unique<float_ball::FloatBallController>();
        auto* ball = made.get();
        m_controller = std::move(made);
        ball->attach(m_c.get(), clockOf(m_c.get()));
        ball->setBallWidth(64);
        ball->setBallHeight(64);
        ball->setAreaWidth(400);
        ball->setAreaHeight(740);
        ball->setUrl(QStringLiteral("https://promo.tavrel.test/ball"));
        ball->setOpenType(QStringLiteral("browser"));
        return instant([ball] { QMetaObject::invokeMethod(ball, "tapped"); }, [this] { return launched(); });
    }

    Entry drawerContact()
    {
        QObject* contacts = fromQml("DrawerContactInfoController");
        if (!QTest::qWaitFor([contacts] { return !contacts->property("rows").toList().isEmpty(); }, 15000))
            qWarning() << "no contact rows";
        return instant([contacts] { QMetaObject::invokeMethod(contacts, "activate", Q_ARG(int, 0)); },
                       [this] { return launched(); });
    }

    Entry outboundMode()
    {
        QObject* mode = fromQml("OutboundModeModel");
        auto changes = std::make_shared<int>(0);
        m_watch = m_c->listen(vpn::outboundModeNotifierProvider, [changes](const vpn::OutboundMode&) { ++*changes; });
        // Each click takes the other segment: a second click of the gesture would change it back.
        return instant(
            [mode] {
                QMetaObject::invokeMethod(mode, "choose", Q_ARG(int, 1 - mode->property("selectedIndex").toInt()));
            },
            [changes] { return *changes; });
    }

    Entry deviceRevoke()
    {
        auto* ctl = owned<account::MyAccountPageController>();
        // The confirm dialog answered 踢出 at once: what is counted is what the click starts.
        const auto asked = std::make_shared<int>(0);
        ctl->setQuestion([asked](QString, QString, QString, QString) -> QCoro::Task<widgets::ConfirmResult> {
            ++*asked;
            co_return true;
        });
        const std::string path = "/api/revoke_device";
        m_backend.failNext(refusal(path));
        return {[ctl] { QMetaObject::invokeMethod(ctl, "revokeDevice", Q_ARG(qint64, 4242), Q_ARG(QString, "PC")); },
                [ctl] { return !ctl->revoking(); }, [ctl] { return ctl->revoking(); },
                [this, path] { return m_backend.count(path); }};
    }

    /// A list page's controller of the test's, once its first load has failed: the error view,
    /// whose "重新加载" or pull (`method`) fails at once again.
    template <class Controller>
    Entry listPage(const std::string& path, const char* method)
    {
        Json twice = refusal(path);
        twice["times"] = 2;
        m_backend.failNext(twice);
        auto* ctl = owned<Controller>();
        using View = widgets::ListPageView::Value;
        if (!QTest::qWaitFor([ctl] { return ctl->view() == View::Error; }, 15000)) qWarning() << "no error view";
        return {[ctl, method] { QMetaObject::invokeMethod(ctl, method); },
                [ctl] { return ctl->view() != View::Loading; }, [ctl] { return ctl->view() == View::Loading; },
                [this, path] { return m_backend.count(path); }};
    }

    Entry feedbackReload() { return listPage<feedback::FeedbackListPageController>("/api/feedback_list", "load"); }
    Entry announcementsPull()
    {
        return listPage<announcement::AnnouncementPageController>("/api/bulletin_list", "refresh");
    }
    Entry ordersRetry() { return listPage<vip::OrderListPageController>("/api/order_list", "refresh"); }

    Entry accountUserRefresh()
    {
        QObject* model = fromQml("UserDisplayModel");
        const std::string path = "/api/get_userinfo";
        const auto loading = [this] { return m_c->read(userInfoNotifierProvider).isLoading(); };
        if (!QTest::qWaitFor([loading] { return !loading(); }, 15000)) qWarning() << "the user did not load";
        m_backend.failNext(refusal(path));
        return {[model] { QMetaObject::invokeMethod(model, "refresh"); }, [loading] { return !loading(); }, loading,
                [this, path] { return m_backend.count(path); }};
    }

private slots:
    void initTestCase()
    {
        qml::registerTypes();
        QVERIFY(m_backend.start());
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
                ++m_accepted;
                socket->close();
                socket->deleteLater();
            }
        });
    }
    void init() { m_backend.reset(); }
    void cleanup()
    {
        m_watch.reset();
        m_controller.reset();
        m_engine.reset();
        m_c.reset();
    }

    void oneRequestPerGesture_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("free membership 立即领取") << "claim";
        QTest::newRow("membership 重新加载") << "reload";
        QTest::newRow("network info 点击测试") << "check";
        QTest::newRow("drawer 分享") << "share";
        QTest::newRow("drawer version chip") << "version";
        QTest::newRow("检查更新 of the version checks") << "updates";
        QTest::newRow("float ball tap") << "ball";
        QTest::newRow("drawer contact row") << "contact";
        QTest::newRow("outbound mode switch") << "mode";
        QTest::newRow("my account 踢出") << "revoke";
        QTest::newRow("feedback list 重新加载") << "feedback";
        QTest::newRow("announcements pull") << "announcements";
        QTest::newRow("order list 重试") << "orders";
        QTest::newRow("account user refresh") << "user";
    }
    void oneRequestPerGesture()
    {
        QFETCH(QString, entry);
        signIn();
        // One entry point a line, as the rows above: the table grows a row at a time.
        // clang-format off
        const std::map<QString, Entry (TestRequestGates::*)()> entries = {
            {"claim", &TestRequestGates::freeMemberClaim},
            {"reload", &TestRequestGates::membershipReload},
            {"check", &TestRequestGates::connectivityCheck},
            {"share", &TestRequestGates::drawerShare},
            {"version", &TestRequestGates::drawerVersionCheck},
            {"updates", &TestRequestGates::versionUpdatesCheck},
            {"ball", &TestRequestGates::floatBallTap},
            {"contact", &TestRequestGates::drawerContact},
            {"mode", &TestRequestGates::outboundMode},
            {"revoke", &TestRequestGates::deviceRevoke},
            {"feedback", &TestRequestGates::feedbackReload},
            {"announcements", &TestRequestGates::announcementsPull},
            {"orders", &TestRequestGates::ordersRetry},
            {"user", &TestRequestGates::accountUserRefresh}};
        // clang-format on
        const Entry e = (this->*entries.at(entry))();
        QVERIFY(m_controller);
        const int before = e.sent();
        {
            const widgets::DeliveringGesture doubleClick(++m_gesture);
            e.click();
            QVERIFY2(e.started(), "the first click starts");
            QVERIFY(QTest::qWaitFor([&] { return e.ended() && e.sent() == before + 1; }, 15000));
            e.click();
            QVERIFY2(!e.started(), "the double click's second click, after a quick end, starts nothing");
        }
        {
            const widgets::DeliveringGesture next(++m_gesture);
            e.click();
            QVERIFY2(e.started(), "the next gesture starts again");
        }
        QVERIFY(QTest::qWaitFor([&] { return e.ended() && e.sent() >= before + 2; }, 15000));
        QCOMPARE(e.sent(), before + 2);
    }

    // The ways the user ends the session (退出账号 on the settings page and in the drawer, and
    // the settings page's 注销账号 question that leads to the closing page) start one ending at a
    // time: the second click of a double click asks nothing more, also once the first sign-out
    // has ended (its service call refused at once), and a sign-out asked for from the other place
    // while one runs asks nothing and sends nothing. One `login_out` per sign-out.
    void oneSessionEndingAtATime_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sameGesture");
        QTest::newRow("settings 退出账号 double click") << "settings-logout"
                                                        << "settings-logout" << true;
        QTest::newRow("drawer 退出账号 double click") << "drawer-logout"
                                                      << "drawer-logout" << true;
        QTest::newRow("settings 注销账号 double click") << "settings-close"
                                                        << "settings-close" << true;
        QTest::newRow("settings sign-out, then the drawer's") << "settings-logout"
                                                              << "drawer-logout" << false;
        QTest::newRow("drawer sign-out, then the settings page's") << "drawer-logout"
                                                                   << "settings-logout" << false;
        QTest::newRow("closing question up, then the drawer's sign-out") << "settings-close"
                                                                         << "drawer-logout" << false;
    }
    void oneSessionEndingAtATime()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, sameGesture);
        signIn();
        auto* settings = owned<account::SettingsPageController>();
        AppDrawerController drawer;
        drawer.setContainer(m_c.get());
        widgets::BrandDialogs& dialogs = widgets::BrandDialogs::instance();
        QObject host;
        dialogs.attachHost(&host);
        std::set<int> asked;
        const QMetaObject::Connection watch = connect(&dialogs, &widgets::BrandDialogs::currentChanged, this, [&] {
            if (const QVariantMap now = dialogs.current(); !now.isEmpty()) asked.insert(now["id"].toInt());
        });
        const auto click = [&](const QString& which) {
            if (which == "drawer-logout") QMetaObject::invokeMethod(&drawer, "logout");
            else QMetaObject::invokeMethod(settings, which == "settings-close" ? "deleteAccount" : "logout");
        };
        const auto signedIn = [this] { return m_c->read(loginStateProvider); };
        const std::string path = "/api/login_out";
        const int before = m_backend.count(path);
        // Refused at once for the double click; slow while the other place is clicked.
        Json answer = refusal(path);
        if (!sameGesture) answer["delayMs"] = 3000;
        m_backend.failNext(answer);

        const quint64 gesture = ++m_gesture;
        {
            const widgets::DeliveringGesture press(gesture);
            click(first);
        }
        QCOMPARE(int(asked.size()), 1);
        const int question = *asked.begin();
        const bool closing = first == "settings-close";
        if (closing && !sameGesture) {
            // While the closing question is up.
            const widgets::DeliveringGesture press(++m_gesture);
            click(second);
        }
        dialogs.answer(question, true);
        if (sameGesture) {
            // The first action has ended: signed out (its service call refused), or the question
            // answered.
            QVERIFY(QTest::qWaitFor([&] { return closing || (!signedIn() && m_backend.count(path) == before + 1); },
                                    15000));
            const widgets::DeliveringGesture press(gesture);
            click(second);
        } else if (!closing) {
            QVERIFY(QTest::qWaitFor([&] { return m_backend.count(path) == before + 1; }, 15000));
            QVERIFY2(signedIn(), "the sign-out is still under way");
            const widgets::DeliveringGesture press(++m_gesture);
            click(second);
        }
        QVERIFY(QTest::qWaitFor([&] { return closing || !signedIn(); }, 15000));
        // A second question asked meanwhile would show now: each shows as the one before goes.
        const QVariantMap left = dialogs.current();
        disconnect(watch);
        dialogs.detachHost(&host);
        QVERIFY2(left.isEmpty(), qPrintable(left.value("title").toString()));
        QCOMPARE(int(asked.size()), 1);
        QCOMPARE(m_backend.count(path), before + (closing ? 0 : 1));
    }

    // A pull or "重新加载" while a list page's load runs (its first one here, slow) starts no
    // second load: the pull's indicator ends when the running load does.
    void aPullWhileALoadRunsWaitsForIt_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("feedback list") << "feedback";
        QTest::newRow("announcements") << "announcements";
        QTest::newRow("order list") << "orders";
    }
    void aPullWhileALoadRunsWaitsForIt()
    {
        QFETCH(QString, page);
        signIn();
        const std::map<QString, std::pair<std::string, std::function<QObject*()>>> pages = {
            {"feedback", {"/api/feedback_list", [this] { return owned<feedback::FeedbackListPageController>(); }}},
            {"announcements",
             {"/api/bulletin_list", [this] { return owned<announcement::AnnouncementPageController>(); }}},
            {"orders", {"/api/order_list", [this] { return owned<vip::OrderListPageController>(); }}}};
        const auto& [path, make] = pages.at(page);
        m_backend.failNext(Json{{"path", path}, {"status", 0}, {"delayMs", 1500}});
        QObject* ctl = make();
        using View = widgets::ListPageView::Value;
        const auto view = [ctl] { return ctl->property("view").value<View>(); };
        QVERIFY(QTest::qWaitFor([&] { return m_backend.count(path) == 1; }, 15000));
        QCOMPARE(view(), View::Loading);
        QSignalSpy finished(ctl, SIGNAL(refreshFinished()));
        {
            const widgets::DeliveringGesture pull(++m_gesture);
            QMetaObject::invokeMethod(ctl, "refresh");
        }
        QCOMPARE(finished.size(), 0);
        {
            const widgets::DeliveringGesture click(++m_gesture);
            // The list pages' "重新加载"; the order list's "重试" is its pull.
            if (ctl->metaObject()->indexOfMethod("load()") >= 0) QMetaObject::invokeMethod(ctl, "load");
        }
        QVERIFY(QTest::qWaitFor([&] { return view() != View::Loading && !finished.isEmpty(); }, 15000));
        QVERIFY(view() == View::List || view() == View::Empty);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_backend.count(path), 1);
    }
};

QTEST_MAIN(TestRequestGates)
#include "tst_request_gates_e2e.moc"
