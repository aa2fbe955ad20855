// Membership and campaigns against the real service stand-in on loopback (TLS verified through
// its CA): the free-membership states and their guards, the claim dialog, the share
// information and its log lines, the product configuration's single load, and the invitation
// campaign dialog's closing paths.
#include <QQuickItem>
#include <QTest>

#include "tests/support/toast_recorder.h"
#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/session/auth_service.h"
#include "base/preferences/preference_store.h"
#include "app/core/settings/build_settings.h"
#include "app/core/toast/toast.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/free_member/notifier/free_member_notifier.h"
#include "app/feature/invite_binding/notifier/share_link_notifier.h"
#include "app/feature/vip/notifier/product_config.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using Json = nlohmann::ordered_json;
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

const QString kDevice = QString(64, QLatin1Char('c'));

using Toasts = test::ToastRecorder;

void click(QQuickWindow& window, QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

/// A free-membership page holding the claim dialog and a recorder of its closing.
const char* kClaimHost = R"(
import QtQuick
import Tavrel.App
Item {
    property alias dialog: dialog
    FreeMemberClaimDialog { id: dialog; durationMinutes: 30 }
}
)";

const char* kInviteHost = R"(
import QtQuick
import Tavrel.App
Item {
    id: host
    property alias dialog: dialog
    property var calls: []
    property int finishedCount: 0
    property var pendingResolve: null
    property string mode: "sync"
    function record(what) { calls = calls.concat([what]) }
    InviteMemberCampaignDialog {
        id: dialog
        onFinished: host.finishedCount += 1
    }
    Component.onCompleted: {
        dialog.onInvite = function() { host.record(dialog.opened ? "invite while open" : "invite after close") }
        dialog.onNeverPrompt = function() {
            host.record("never")
            if (host.mode === "throw") throw new Error("store failed")
            if (host.mode === "pending") return new Promise(function(resolve, reject) { host.pendingResolve = resolve })
            if (host.mode === "reject") return Promise.reject(new Error("store failed"))
            return undefined
        }
    }
}
)";

} // namespace

class TestCampaignService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_netClock;
    int m_nextUser = 9001;

    /// A container over the stand-in, signed in as a fresh user (each user may claim once).
    std::unique_ptr<di::Container> session(std::optional<int> userId = std::nullopt)
    {
        const int uid = userId.value_or(m_nextUser++);
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            api::desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system())),
            clockProvider.overrideWithValue(&m_netClock),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
        });
        c->notifier(deviceIdProvider)->set(kDevice);
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        test::await(c->notifier(AuthService::accessToken)->update(m_backend.issueToken(uid)));
        test::await(c->notifier(AuthService::userId)->update(QString::number(uid)));
        test::await(c->future(api::domainCheckNotifierProvider), 15000);
        return c;
    }

    /// Runs `task` to its end, moving the network clock on so retries do not wait for real;
    /// the stand-in service answers in real time between the steps.
    template <class T>
    T settle(QCoro::Task<T> task)
    {
        return test::runOnClock(std::move(task), m_netClock, {.step = Millis(100), .realWaitMs = 10, .maxSteps = 1500});
    }

    static QString stateOf(di::Container& c) { return free_member::toString(c.read(freeMemberNotifierProvider)); }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init() { m_backend.reset(); }

    void checkStatus_data()
    {
        QTest::addColumn<Json>("data"); // the status data, or null for the stand-in's own answer
        QTest::addColumn<Json>("rule"); // a failure rule instead
        QTest::addColumn<QString>("state");
        const Json none;
        auto answer = [](Json data) {
            return Json{{"path", "/api/free_member_claim_status"},
                        {"status", 200},
                        {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", data}}}};
        };
        QTest::newRow("offer") << none << none << "FreeMemberState.eligible(durationMinutes: 30)";
        QTest::newRow("minutes missing") << none << answer(Json{{"can_claim", true}})
                                         << "FreeMemberState.eligible(durationMinutes: 0)";
        QTest::newRow("minutes 12.7") << none << answer(Json{{"can_claim", true}, {"duration_minutes", 12.7}})
                                      << "FreeMemberState.eligible(durationMinutes: 12)";
        QTest::newRow("can_claim false") << none << answer(Json{{"can_claim", false}, {"duration_minutes", 30}})
                                         << "FreeMemberState.notEligible()";
        QTest::newRow("can_claim null") << none << answer(Json{{"can_claim", nullptr}, {"duration_minutes", 30}})
                                        << "FreeMemberState.notEligible()";
        QTest::newRow("service refuses") << none
                                         << Json{{"path", "/api/free_member_claim_status"},
                                                 {"status", 200},
                                                 {"body",
                                                  {{"errCode", 1001}, {"msg", "活动未开始"}, {"data", nullptr}}}}
                                         << "FreeMemberState.error(message: 活动未开始)";
        QTest::newRow("transport") << none
                                   << Json{{"path", "/api/free_member_claim_status"},
                                           {"status", 503},
                                           {"body", "Service Unavailable"},
                                           {"times", 6}}
                                   << "FreeMemberState.error(message: 网络请求失败)";
        QTest::newRow("data null") << none << answer(nullptr) << "FreeMemberState.error(message: 未知错误)";
    }
    // Status answers become states; no failure shows a toast.
    void checkStatus()
    {
        QFETCH(Json, rule);
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        QStringList seen;
        auto watch =
            c->listen(freeMemberNotifierProvider, [&](const FreeMemberState& s) { seen << free_member::toString(s); });
        if (!rule.is_null()) m_backend.failNext(rule);
        Toasts toasts;
        settle(c->notifier(freeMemberNotifierProvider)->checkStatus());
        QTEST(stateOf(*c), "state");
        QCOMPARE(seen.first(), QStringLiteral("FreeMemberState.checking()"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(toasts.all(), QStringList());
    }

    void malformedStatusKeepsClientText()
    {
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        m_backend.failNext(Json{{"path", "/api/free_member_claim_status"},
                                {"status", 200},
                                {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", {{"can_claim", "yes"}}}}}});
        settle(c->notifier(freeMemberNotifierProvider)->checkStatus());
        QVERIFY2(stateOf(*c).startsWith(QStringLiteral("FreeMemberState.error(message: 数据处理异常")),
                 qPrintable(stateOf(*c)));
    }

    // The state is the guard: repeats send nothing; only error allows asking again.
    void checkStatusGuards()
    {
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        auto n = c->notifier(freeMemberNotifierProvider);
        const std::string path = "/api/free_member_claim_status";
        m_backend.failNext(Json{{"path", path}, {"status", 200}, {"body", {{"errCode", 1001}, {"msg", "稍后再试"}}}});
        // Two calls at once: one request.
        auto first = n->checkStatus();
        auto second = n->checkStatus();
        settle(std::move(first));
        settle(std::move(second));
        QCOMPARE(m_backend.count(path), 1);
        QCOMPARE(stateOf(*c), QStringLiteral("FreeMemberState.error(message: 稍后再试)"));
        // From error: asks again.
        settle(n->checkStatus());
        QCOMPARE(m_backend.count(path), 2);
        QCOMPARE(stateOf(*c), QStringLiteral("FreeMemberState.eligible(durationMinutes: 30)"));
        // From eligible: nothing.
        settle(n->checkStatus());
        QCOMPARE(m_backend.count(path), 2);
        // Dismissed: not eligible, and no new offer.
        n->dismiss();
        QCOMPARE(stateOf(*c), QStringLiteral("FreeMemberState.notEligible()"));
        settle(n->checkStatus());
        QCOMPARE(m_backend.count(path), 2);
        QCOMPARE(settle(n->claim()), false);
        QCOMPARE(m_backend.count("/api/free_member_claim"), 0);
    }

    // A confirmed claim: claiming, then claimed with the service's result, then the user record
    // is loaded again; a second claim sends nothing.
    void claimConfirmed()
    {
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        auto keepUser = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QStringList seen;
        auto watch =
            c->listen(freeMemberNotifierProvider, [&](const FreeMemberState& s) { seen << free_member::toString(s); });
        auto n = c->notifier(freeMemberNotifierProvider);
        settle(n->checkStatus());
        const int userLoads = m_backend.count("/api/get_userinfo");
        auto claiming = n->claim();
        QCOMPARE(stateOf(*c), QStringLiteral("FreeMemberState.claiming(durationMinutes: 30)"));
        // A second tap while claiming: false at once, no request.
        QCOMPARE(settle(n->claim()), false);
        QCOMPARE(settle(std::move(claiming)), true);
        QVERIFY2(stateOf(*c).startsWith(QStringLiteral("FreeMemberState.claimed(result: FreeMemberClaimResult(claimed: "
                                                       "true, durationMinutes: 30, expireAt: ")),
                 qPrintable(stateOf(*c)));
        QCOMPARE(m_backend.count("/api/free_member_claim"), 1);
        QVERIFY(m_backend.count("/api/get_userinfo") > userLoads);
        // The user record that was loaded again holds the gift: gold, active, ending when the
        // claim said.
        const auto user = c->read(userInfoNotifierProvider).valueOrNull();
        QVERIFY(user && *user);
        const auto& gold = (*user)->info;
        QCOMPARE(gold.size(), std::size_t(1));
        QCOMPARE(gold[0].vipGroup, 100);
        QCOMPARE(gold[0].isActive, 1);
        QVERIFY(stateOf(*c).contains(QStringLiteral("expireAt: %1)").arg(gold[0].expireAt)));
        QCOMPARE(settle(n->claim()), false);
        QCOMPARE(m_backend.count("/api/free_member_claim"), 1);
        QCOMPARE(seen.mid(0, 3),
                 (QStringList{"FreeMemberState.checking()", "FreeMemberState.eligible(durationMinutes: 30)",
                              "FreeMemberState.claiming(durationMinutes: 30)"}));
    }

    void claimOutcomes_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("toasts");
        const std::string path = "/api/free_member_claim";
        QTest::newRow("refused") << Json{{"path", path},
                                         {"status", 200},
                                         {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", {{"claimed", false}}}}}}
                                 << "FreeMemberState.notEligible()" << QStringList{};
        QTest::newRow("error envelope") << Json{{"path", path},
                                                {"status", 200},
                                                {"body",
                                                 {{"errCode", 1009}, {"msg", "今日名额已满"}, {"data", nullptr}}}}
                                        << "FreeMemberState.eligible(durationMinutes: 30)"
                                        << QStringList{"error: 今日名额已满"};
        QTest::newRow("expired session") << Json{{"path", path},
                                                 {"status", 200},
                                                 {"body", {{"errCode", 3}, {"msg", "登录已失效，请重新登录"}}}}
                                         << "FreeMemberState.eligible(durationMinutes: 30)"
                                         << QStringList{QStringLiteral("error: 登录已失效，请重新登录")};
        // Twice: a drop on a kept-alive connection is sent once more on a fresh one.
        QTest::newRow("dropped connection") << Json{{"path", path}, {"drop", true}, {"times", 2}}
                                            << "FreeMemberState.eligible(durationMinutes: 30)" << QStringList{};
        QTest::newRow("data null") << Json{{"path", path},
                                           {"status", 200},
                                           {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}}
                                   << "FreeMemberState.eligible(durationMinutes: 30)" << QStringList{};
    }
    // Failures return to the offer with the same minutes; a refusal ends it.
    void claimOutcomes()
    {
        QFETCH(Json, rule);
        QFETCH(QStringList, toasts);
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        auto n = c->notifier(freeMemberNotifierProvider);
        settle(n->checkStatus());
        m_backend.failNext(rule);
        Toasts shown;
        QCOMPARE(settle(n->claim()), false);
        QTEST(stateOf(*c), "state");
        QCOMPARE(shown.all(), toasts);
    }

    // The dialog: the barrier never closes it; while claiming its buttons and Escape are inert;
    // a confirmed claim closes it and then tells the minutes.
    void claimDialog()
    {
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        auto n = c->notifier(freeMemberNotifierProvider);
        settle(n->checkStatus());
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQmlComponent component(&qml.engine());
        component.setData(kClaimHost, QUrl(QStringLiteral("qrc:/test/ClaimHost.qml")));
        std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(host, qPrintable(component.errorString()));
        host->setParentItem(qml.window().contentItem());
        host->setSize(qml.window().size());
        QObject* dialog = host->property("dialog").value<QObject*>();
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(test::findText(qml.window().contentItem(), QStringLiteral("30 分钟体验会员")));
        QVERIFY(test::findText(qml.window().contentItem(), QStringLiteral("会员礼包")));
        qml.screenshot(QStringLiteral("free_member_claim_dialog"));

        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(dialog->property("visible").toBool());

        // While claiming: the note shows, neither button nor Escape acts.
        n->setState(FreeMemberClaiming{30});
        QTRY_VERIFY(test::findText(qml.window().contentItem(), QStringLiteral("领取中...")));
        auto* claimButton = test::findNamed(qml.window().contentItem(), QStringLiteral("claimButton"));
        click(qml.window(), claimButton);
        qml.window().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&qml.window()));
        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QTest::qWait(50);
        QCOMPARE(m_backend.count("/api/free_member_claim"), 0);
        QVERIFY(dialog->property("visible").toBool());
        QVERIFY(std::holds_alternative<FreeMemberClaiming>(c->read(freeMemberNotifierProvider)));
        n->setState(FreeMemberEligible{30});

        Toasts toasts;
        click(qml.window(), claimButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 15000);
        QCOMPARE(toasts.all(), QStringList{"success: 领取成功，已发放30分钟会员"});
        QVERIFY(std::holds_alternative<FreeMemberClaimed>(c->read(freeMemberNotifierProvider)));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void claimDialogClose_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("close button") << false;
        QTest::newRow("Escape") << true;
    }
    // The close button and Escape turn the offer down and close.
    void claimDialogClose()
    {
        QFETCH(bool, byEscape);
        auto c = session();
        auto keep = c->listen(freeMemberNotifierProvider, [](const auto&) {});
        c->notifier(freeMemberNotifierProvider)->setState(FreeMemberEligible{5});
        test::QmlFixture qml(*c);
        QQmlComponent component(&qml.engine());
        component.setData(kClaimHost, QUrl(QStringLiteral("qrc:/test/ClaimHost.qml")));
        std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY(host);
        host->setParentItem(qml.window().contentItem());
        QObject* dialog = host->property("dialog").value<QObject*>();
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The frame's close button is the last round button under the card.
        const auto roundAreas = test::findItems(qml.window().contentItem(), [](QQuickItem* item) {
            return item->inherits("QQuickMouseArea") && item->parentItem() && item->parentItem()->width() == 34;
        });
        QQuickItem* closeArea = roundAreas.isEmpty() ? nullptr : roundAreas.last();
        if (byEscape) {
            // Keys reach the dialog of the window that has them.
            qml.window().requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&qml.window()));
            QTest::keyClick(&qml.window(), Qt::Key_Escape);
        } else {
            click(qml.window(), closeArea);
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(stateOf(*c), QStringLiteral("FreeMemberState.notEligible()"));
    }

    void shareInfo_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("level");
        const std::string path = "/api/invite_info";
        auto answer = [path](Json data) {
            return Json{{"path", path}, {"status", 200}, {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", data}}}};
        };
        const int info = int(logging::LogLevel::Info), warning = int(logging::LogLevel::Warning),
                  error = int(logging::LogLevel::Error);
        QTest::newRow("sample") << Json() << true << "[Share] invite_info received: hasText=true hasUrl=true" << info;
        QTest::newRow("both blank") << answer(Json{{"share_text", "  "}, {"url", ""}}) << false
                                    << "[Share] invite_info received: hasText=false hasUrl=false" << info;
        QTest::newRow("only url") << answer(Json{{"url", "https://x.test/i"}}) << true
                                  << "[Share] invite_info received: hasText=false hasUrl=true" << info;
        QTest::newRow("api failure") << Json{{"path", path},
                                             {"status", 200},
                                             {"body", {{"errCode", 1003}, {"msg", "无邀请资格"}}}}
                                     << false << "[Share] invite_info failed: api code=1003" << warning;
        QTest::newRow("null data") << answer(nullptr) << false << "[Share] invite_info failed: type=" << error;
        QTest::newRow("wrong type") << answer(Json{{"url", 5}}) << false << "[Share] invite_info failed: api code=-1"
                                    << warning;
        QTest::newRow("transport") << Json{{"path", path},
                                           {"status", 503},
                                           {"body", "Service Unavailable"},
                                           {"times", 6}}
                                   << false << "[Share] invite_info failed: network type=" << warning;
    }
    // The share information is given only when there is something to share; every outcome is
    // one log line without the link or the text.
    void shareInfo()
    {
        QFETCH(Json, rule);
        QFETCH(bool, hasResult);
        QFETCH(QString, line);
        QFETCH(int, level);
        auto c = session();
        if (!rule.is_null()) m_backend.failNext(rule);
        test::LogCapture logs;
        auto n = c->notifier(shareLinkNotifierProvider);
        const auto result = settle(n->getShareInfo());
        QCOMPARE(result.has_value(), hasResult);
        QCOMPARE(n->state(), result);
        const auto& records = logs.records();
        std::vector<logging::LogRecord> share;
        for (const auto& r : records)
            if (QString::fromStdString(r.message).startsWith(QStringLiteral("[Share]"))) share.push_back(r);
        QCOMPARE(share.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(share[0].message), QStringLiteral("[Share] invite_info request started"));
        QVERIFY2(QString::fromStdString(share[1].message).startsWith(line), share[1].message.c_str());
        QCOMPARE(int(share[1].level), level);
        if (result) {
            for (const auto& r : records) {
                const QString m = QString::fromStdString(r.message);
                QVERIFY2(!m.contains(result->url) || result->url.isEmpty(), qPrintable(m));
            }
        }
    }

    // A call keeps the notifier alive although nobody watches it.
    void shareInfoOutlivesItsReader()
    {
        auto c = session();
        auto task = c->notifier(shareLinkNotifierProvider)->getShareInfo();
        c->collectUnused();
        QVERIFY(c->exists(shareLinkNotifierProvider));
        const auto result = settle(std::move(task));
        QVERIFY(result);
        QVERIFY(result->shareText.contains(QStringLiteral("INV")));
    }

    // Loaded once per API client; a failure leaves it empty and is not retried until the
    // client is rebuilt (here by a new token).
    void productConfig()
    {
        auto c = session();
        m_backend.failNext(Json{
            {"path", "/api/product_config"}, {"status", 200}, {"body", {{"errCode", 1001}, {"msg", "配置不可用"}}}});
        Toasts toasts;
        auto keep = c->listen(productConfigNotifierProvider, [](const auto&) {});
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("/api/product_config"), 1, 15000);
        QTRY_COMPARE(toasts.all(), QStringList{"error: 配置不可用"});
        QTest::qWait(100);
        QVERIFY(!c->read(productConfigNotifierProvider));
        QCOMPARE(m_backend.count("/api/product_config"), 1);

        test::await(c->notifier(AuthService::accessToken)->update(m_backend.issueToken(m_nextUser++)));
        QTRY_VERIFY_WITH_TIMEOUT(c->read(productConfigNotifierProvider).has_value(), 15000);
        const ProductConfigModel expected{QStringLiteral("support@tavrel.test"), QStringLiteral("business@tavrel.test"),
                                          QStringLiteral("https://www.tavrel.test/")};
        QCOMPARE(*c->read(productConfigNotifierProvider), expected);
        QCOMPARE(m_backend.count("/api/product_config"), 2);
    }

    // The invitation dialog's four ways out: invite closes first and runs once; never-prompt
    // waits for the wish and stays open when it fails; close button and barrier run nothing.
    void inviteDialog()
    {
        di::Container c;
        test::QmlFixture qml(c);
        test::WarningCapture warnings;
        QQmlComponent component(&qml.engine());
        component.setData(kInviteHost, QUrl(QStringLiteral("qrc:/test/InviteHost.qml")));
        std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(host, qPrintable(component.errorString()));
        host->setParentItem(qml.window().contentItem());
        QObject* dialog = host->property("dialog").value<QObject*>();
        auto open = [&] {
            QMetaObject::invokeMethod(dialog, "open");
            QTRY_VERIFY(dialog->property("opened").toBool());
        };
        auto calls = [&] { return host->property("calls").toStringList(); };
        auto finished = [&] { return host->property("finishedCount").toInt(); };
        QQuickItem* root = qml.window().contentItem();

        open();
        QVERIFY(test::findText(root, QStringLiteral("邀请有礼")));
        qml.screenshot(QStringLiteral("invite_campaign_dialog"));
        // A double click invites once: its second click reaches nothing.
        {
            QQuickItem* invite = test::findNamed(root, QStringLiteral("inviteButton"));
            QVERIFY(invite);
            const QPoint at = invite->mapToScene(QPointF(invite->width() / 2, invite->height() / 2)).toPoint();
            for (int i = 0; i < 2; ++i) QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE(finished(), 1);
        QCOMPARE(calls(), QStringList{"invite after close"});

        // A wish that takes its time keeps the dialog open until it is done.
        host->setProperty("mode", "pending");
        open();
        click(qml.window(), test::findNamed(root, QStringLiteral("neverPromptArea")));
        QTest::qWait(50);
        QVERIFY(dialog->property("visible").toBool());
        QJSValue resolve = host->property("pendingResolve").value<QJSValue>();
        QVERIFY(resolve.isCallable());
        resolve.call();
        QTRY_COMPARE(finished(), 2);

        // A failing wish leaves it open, thrown or rejected.
        for (const char* mode : {"throw", "reject"}) {
            host->setProperty("mode", mode);
            open();
            click(qml.window(), test::findNamed(root, QStringLiteral("neverPromptArea")));
            QTest::qWait(50);
            QVERIFY2(dialog->property("visible").toBool(), mode);
            QMetaObject::invokeMethod(dialog, "close");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        QCOMPARE(finished(), 4);

        // The barrier closes it and runs neither action.
        host->setProperty("calls", QStringList());
        open();
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(finished(), 5);
        QCOMPARE(calls(), QStringList());
        // So does Escape.
        open();
        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QTRY_COMPARE(finished(), 6);
        QCOMPARE(calls(), QStringList());
        QStringList unexpected;
        for (const auto& w : warnings.messages)
            if (!w.contains(QStringLiteral("store failed"))) unexpected << w;
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }
};

QTEST_MAIN(TestCampaignService)
#include "tst_campaign_service.moc"
