// The account pages' controllers against the service stand-in on loopback (TLS verified through
// its CA): copying the bare id, the device list with its sign-out of another device, the two
// closing pages' outcomes (success, refusal, transport failure, page gone) and the settings
// page's sign-out with every API host down.
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_data_repository.h"
#include "app/core/session/sign_out.h"
#include "base/async/latch.h"
#include "app/core/session/pending_session_end.h"
#include "app/feature/account/notifier/account_closing_controllers.h"
#include "app/feature/account/notifier/change_password_page_controller.h"
#include "app/feature/face_b/notifier/app_drawer_logic.h"
#include "app/feature/account/notifier/my_account_page_controller.h"
#include "app/feature/account/notifier/settings_page_controller.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "base/platform/data_protection.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/await.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::account;

namespace {

const QString kDeviceA = QString(64, QLatin1Char('a'));
const QString kDeviceB = QString(64, QLatin1Char('b'));

/// Remembers what was written; can be told to fail.
class FakeClipboard final : public platform::Clipboard {
public:
    QStringList texts;
    bool fail = false;
    QCoro::Task<> setText(QString text) override
    {
        if (fail) throw platform::PlatformError(QStringLiteral("x"), QStringLiteral("no clipboard"));
        texts << text;
        co_return;
    }
};

/// A question answered with `value`; counts how often it was asked and keeps the last message.
struct Answer {
    widgets::ConfirmResult value;
    int asked = 0;
    QStringList last;
    AccountPageQuestion question()
    {
        return [this](QString title, QString message, QString confirm,
                      QString cancel) -> QCoro::Task<widgets::ConfirmResult> {
            ++asked;
            last = {title, message, confirm, cancel};
            co_return value;
        };
    }
};

} // namespace

class TestAccountPagesService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    std::shared_ptr<FakeClipboard> m_clipboard = std::make_shared<FakeClipboard>();

    /// An application container over the stand-in on device `deviceId`, signed out.
    std::unique_ptr<di::Container> makeContainer(const QString& deviceId = kDeviceA)
    {
        return test::makeStandInContainer(m_backend, {.deviceId = deviceId});
    }
    /// The same, signed in with the stand-in's sample account.
    std::unique_ptr<di::Container> signedIn(const QString& deviceId = kDeviceA)
    {
        auto c = makeContainer(deviceId);
        const auto result = test::await(c->read(auth::authDataRepositoryProvider)
                                            ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                                        15000);
        if (!result) qWarning("sign-in failed");
        return c;
    }
    /// Signed in on `deviceId` and reported there, so the account lists that device.
    std::unique_ptr<di::Container> reportedDevice(const QString& deviceId)
    {
        auto c = signedIn(deviceId);
        test::await(c->notifier(device::deviceReportNotifierProvider)->reportIfNeeded(true), 15000);
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        ShareService::setClipboard(m_clipboard);
    }
    void init()
    {
        m_backend.reset();
        // A closed account or a device added by an earlier case does not reach the next.
        m_backend.control(QStringLiteral("/control/account/restore"));
        m_clipboard->texts.clear();
        m_clipboard->fail = false;
    }

    // The id row copies the bare id; "已复制" only once the clipboard took it.
    void copyingPutsTheShownValueOnTheClipboard()
    {
        auto c = signedIn();
        MyAccountPageController page;
        page.setContainer(c.get());
        QVERIFY(QTest::qWaitFor([&] { return page.infoRows().first().toMap().value("value") == "1001"; }, 15000));
        QCOMPARE(page.name(), QStringLiteral("138****8000"));
        QCOMPARE(page.avatarLetter(), QStringLiteral("1"));
        test::ToastRecorder toasts;
        test::await(page.copyTask(page.infoRows().first().toMap().value("value").toString()));
        QCOMPARE(m_clipboard->texts, QStringList{"1001"});
        QCOMPARE(toasts.last(), QStringLiteral("success: 已复制"));
        m_clipboard->fail = true;
        test::await(page.copyTask(QStringLiteral("1001")));
        QCOMPARE(toasts.errors(), QStringList{"复制失败"});
    }

    // Two devices: this one (no "踢出") and another; a declined question sends nothing, a
    // confirmed one signs the other device out and the list loads again with one row.
    void signingAnotherDeviceOut()
    {
        auto other = reportedDevice(kDeviceB);
        auto c = reportedDevice(kDeviceA);
        MyAccountPageController page;
        page.setContainer(c.get());
        QCOMPARE(page.deviceView(), tavrel::widgets::ListPageView::Value::Loading);
        QVERIFY(page.devicesLoading());
        QVERIFY(QTest::qWaitFor([&] { return page.deviceRows().size() == 2; }, 15000));
        QCOMPARE(page.deviceView(), tavrel::widgets::ListPageView::Value::List);
        const auto rows = page.deviceRows();
        const auto otherRow = std::find_if(rows.begin(), rows.end(), [](const DeviceRow& r) { return !r.isSelf; });
        QVERIFY(otherRow != rows.end());

        test::ToastRecorder toasts;
        Answer no{false};
        page.setQuestion(no.question());
        test::await(page.revokeDeviceTask(otherRow->id, otherRow->name));
        QCOMPARE(no.asked, 1);
        QCOMPARE(no.last, (QStringList{"确认踢出设备", revokeDeviceQuestion(otherRow->name), "踢出", "取消"}));
        Answer dismissed{std::nullopt};
        page.setQuestion(dismissed.question());
        test::await(page.revokeDeviceTask(otherRow->id, otherRow->name));
        QCOMPARE(m_backend.count("/api/revoke_device"), 0);
        QVERIFY(toasts.all().isEmpty());

        Answer yes{true};
        page.setQuestion(yes.question());
        test::await(page.revokeDeviceTask(otherRow->id, otherRow->name), 15000);
        QCOMPARE(toasts.last(), QStringLiteral("success: 已踢出设备"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return page.deviceView() == tavrel::widgets::ListPageView::Value::List && page.deviceRows().size() == 1;
            },
            15000));
        QVERIFY(page.deviceRows().front().isSelf);

        // A device the service does not know: the list stays, the page says so.
        test::await(page.revokeDeviceTask(999999, QStringLiteral("x")), 15000);
        QCOMPARE(toasts.last(), QStringLiteral("error: 踢出失败，请重试"));
        QCOMPARE(page.deviceRows().size(), std::size_t(1));
    }

    // The answer arrives after the page went: no toast.
    void aRevokeAnsweredAfterThePageLeftIsSilent()
    {
        auto c = reportedDevice(kDeviceA);
        auto page = std::make_unique<MyAccountPageController>();
        page->setContainer(c.get());
        QVERIFY(
            QTest::qWaitFor([&] { return page->deviceView() == tavrel::widgets::ListPageView::Value::List; }, 15000));
        test::ToastRecorder toasts;
        Answer yes{true};
        page->setQuestion(yes.question());
        bool done = false;
        auto run = [&](MyAccountPageController* p, qint64 id) -> QCoro::Task<> {
            co_await p->revokeDeviceTask(id, QStringLiteral("Test PC"));
            done = true;
        };
        auto task = run(page.get(), page->deviceRows().front().id);
        page.reset();
        QVERIFY(QTest::qWaitFor([&] { return done; }, 15000));
        QCOMPARE(m_backend.count("/api/revoke_device"), 1);
        QVERIFY(toasts.all().isEmpty());
    }

    // The list fails: "加载失败" with a retry, which loads it again.
    void aFailedListCanBeRetried()
    {
        auto c = signedIn();
        m_backend.failNext({{"path", "/api/device_list"},
                            {"status", 200},
                            {"body", {{"errCode", 500}, {"msg", "服务器忙"}, {"data", nullptr}}}});
        MyAccountPageController page;
        page.setContainer(c.get());
        QVERIFY(
            QTest::qWaitFor([&] { return page.deviceView() == tavrel::widgets::ListPageView::Value::Error; }, 15000));
        page.retryDevices();
        QVERIFY(page.devicesLoading());
        QVERIFY(
            QTest::qWaitFor([&] { return page.deviceView() == tavrel::widgets::ListPageView::Value::Empty; }, 15000));
    }

    // Both closing pages send the cancellation; success ends the session on this device, any
    // failure keeps it and keeps the confirmations; a page gone in between shows no toast.
    void closingOutcomes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("signedOut");
        const QString acknowledged = QStringLiteral("success: 注销申请已提交，我们将在7个工作日内处理");
        QTest::newRow("delete: accepted") << 0 << "ok" << false << acknowledged << true;
        QTest::newRow("delete: refused") << 0 << "refused" << false << "error: 提交失败，请重试" << false;
        QTest::newRow("delete: network down") << 0 << "down" << false << "error: 提交失败，请重试" << false;
        QTest::newRow("delete: page gone, accepted") << 0 << "ok" << true << "" << true;
        QTest::newRow("delete: page gone, refused") << 0 << "refused" << true << "" << false;
        QTest::newRow("logout: accepted") << 1 << "ok" << false << "success: 账号注销成功" << true;
        QTest::newRow("logout: refused") << 1 << "refused" << false << "error: 注销失败：服务器忙" << false;
        QTest::newRow("logout: network down") << 1 << "down" << false << "error: 注销失败：网络错误" << false;
    }
    void closingOutcomes()
    {
        QFETCH(int, page);
        QFETCH(QString, service);
        QFETCH(bool, leave);
        QFETCH(QString, toast);
        QFETCH(bool, signedOut);
        auto c = signedIn();
        QVERIFY(c->read(loginStateProvider));
        if (service == "refused")
            m_backend.failNext({{"path", "/api/revoke_account"},
                                {"status", 200},
                                {"body", {{"errCode", 500}, {"msg", "服务器忙"}, {"data", nullptr}}}});
        if (service == "down") m_backend.failNext({{"path", "/api/revoke_account"}, {"drop", true}, {"times", 20}});

        std::unique_ptr<AccountClosingControllerBase> controller;
        if (page == 0) controller = std::make_unique<AccountDeletePageController>();
        else controller = std::make_unique<LogoutPageController>();
        controller->setContainer(c.get());
        for (int i = 0; i < 3; ++i) controller->toggle(i);
        QVERIFY(controller->canSubmit());

        test::ToastRecorder toasts;
        bool done = false;
        auto run = [&](AccountClosingControllerBase* p) -> QCoro::Task<> {
            co_await p->submitTask();
            done = true;
        };
        auto task = run(controller.get());
        // A second tap while busy is ignored.
        QVERIFY(controller->busy());
        QVERIFY(!controller->canSubmit());
        controller->submit();
        if (leave) controller.reset();
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));

        const QString loading = page == 0 ? QStringLiteral("正在提交申请...") : QStringLiteral("正在注销账号...");
        QCOMPARE(toasts.events().first(), "+loading: " + loading);
        QVERIFY(toasts.events().contains("-" + loading));
        // After the hide only the page's own toast (the client's error toast for a refusal came
        // and went before it).
        const QStringList events = toasts.events();
        QStringList after;
        for (qsizetype i = events.lastIndexOf("-" + loading) + 1; i < events.size(); ++i)
            if (events[i].startsWith('+')) after << events[i].mid(1);
        QCOMPARE(after, toast.isEmpty() ? QStringList() : QStringList{toast});
        QVERIFY(m_backend.count("/api/revoke_account") >= 1);
        // Accepted or not, the closing no longer holds the session's requests back.
        QVERIFY(!c->read(api::sessionEndingProvider)->active());
        QCOMPARE(!c->read(loginStateProvider), signedOut);
        QCOMPARE(!c->read(AuthService::accessToken).has_value(), signedOut);
        // Accepted: the service refuses the account's password sign-in from now on.
        auto fresh = makeContainer(kDeviceB);
        const auto again = test::await(fresh->read(auth::authDataRepositoryProvider)
                                           ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                                       15000);
        QCOMPARE(again.has_value(), !signedOut);
        if (controller) {
            // The confirmations stay ticked: after a failure the user can try again.
            QVERIFY(!controller->busy());
            QVERIFY(controller->canSubmit());
        }
    }

    // "确认退出" with every API host down still signs out here, and says the service was not reached.
    void settingsSignOutWithEveryHostDown()
    {
        auto c = signedIn();
        SettingsPageController page;
        page.setContainer(c.get());
        test::ToastRecorder toasts;
        Answer later{false};
        page.setQuestion(later.question());
        test::await(page.logoutTask());
        QCOMPARE(later.last,
                 (QStringList{"确认退出登录", "退出后将清理当前设备的登录状态，已购买权益不会受到影响。", "确认退出",
                              "再想想"}));
        QVERIFY(c->read(loginStateProvider));
        QVERIFY(toasts.all().isEmpty());

        for (int host = 0; host < 3; ++host) m_backend.hostDown(host);
        Answer yes{true};
        page.setQuestion(yes.question());
        test::await(page.logoutTask(), 60000);
        QCOMPARE(toasts.last(), QStringLiteral("error: 已退出登录（离线）：网络异常"));
        QVERIFY(!c->read(loginStateProvider));
        QVERIFY(!c->read(AuthService::accessToken));
        QCOMPARE(m_backend.count("/api/login_out"), 0);
    }

    // From "确认退出" until the sign-in page nothing of the account going away starts: while
    // its connection ends (slowly here) a request signed with its token is refused unsent, the
    // stop report and the logout still go out, a tunnel the helper did not confirm stopped is
    // said in the last toast, and afterwards requests go out again.
    void theSignOutsWaitStartsNothing_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the tunnel stopped") << true << "success: 已退出登录";
        QTest::newRow("the helper did not confirm the stop")
            << false
            << "error: "
               "已退出登录\n已断开连接，但连接服务没有确认隧道已关闭，隧道可能仍在运行。下次启动应用时会将其关闭；"
               "若仍如此，请将 app.log 发给客服。";
    }
    void theSignOutsWaitStartsNothing()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, toast);
        Latch connectionEnded;
        bool connectionEnding = false;
        const auth::ConnectionEnd end = [&]() -> QCoro::Task<auth::TunnelAtSessionEnd> {
            connectionEnding = true;
            co_await connectionEnded.wait();
            co_return confirmed ? auth::TunnelAtSessionEnd::stopped : auth::TunnelAtSessionEnd::stopUnconfirmed;
        };
        auto c = test::makeStandInContainer(m_backend, {.extra = {auth::connectionEndProvider.overrideWithValue(end)}});
        QVERIFY(test::await(c->read(auth::authDataRepositoryProvider)
                                ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                            15000));
        SettingsPageController page;
        page.setContainer(c.get());
        Answer yes{true};
        page.setQuestion(yes.question());
        test::ToastRecorder toasts;
        auto signingOut = page.logoutTask();
        QVERIFY(QTest::qWaitFor([&] { return connectionEnding; }));
        const auto client = c->read(api::httpClientProvider);
        QVERIFY(!client->settings().token.isEmpty());
        const auto refused = test::await(client->request(QStringLiteral("/api/echo"), api::Method::get));
        QVERIFY(!refused && refused.error().isCancelled());
        QCOMPARE(m_backend.count("/api/echo"), 0);
        connectionEnded.fire();
        test::await(std::move(signingOut), 60000);
        QCOMPARE(toasts.last(), toast);
        QCOMPARE(m_backend.count("/api/login_out"), 1);
        QVERIFY(!c->read(loginStateProvider));
        QVERIFY(!c->read(api::sessionEndingProvider)->active());
        const auto sent =
            test::await(c->read(api::httpClientProvider)->request(QStringLiteral("/api/echo"), api::Method::get));
        QVERIFY(sent || !sent.error().isCancelled());
        QCOMPARE(m_backend.count("/api/echo"), 1);
    }

    // Every way a session ends runs the one sequence: by the time the connection's end is
    // asked for (the first step that waits), the hold is on and, except for a closing (whose
    // refusal would keep the account), the settings file has lost the sign-in and keeps the
    // reports still owed, sealed, with the token; the service's call comes after the
    // connection's end; afterwards the record, the sign-in and the hold are gone.
    void everyEndingRunsTheOneSequence_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("logout");
        for (const char* ending : {"drawer", "settings", "password", "expired", "closing"})
            QTest::newRow(ending) << QString::fromLatin1(ending)
                                  << (QByteArray(ending) != "expired" && QByteArray(ending) != "closing");
    }
    void everyEndingRunsTheOneSequence()
    {
        QFETCH(QString, ending);
        QFETCH(bool, logout);
        const bool closing = ending == "closing";
        Latch connectionEnded;
        bool asked = false;
        bool heldThen = false;
        bool signInOnDisk = true;
        std::optional<auth::PendingSessionEnd> recordThen;
        int serviceCallsThen = -1;
        std::shared_ptr<PreferenceStore> store;
        std::shared_ptr<platform::DataProtection> protection;
        std::unique_ptr<di::Container> c;
        const auth::ConnectionEnd end = [&]() -> QCoro::Task<auth::TunnelAtSessionEnd> {
            asked = true;
            heldThen = c->read(api::sessionEndingProvider)->active();
            signInOnDisk = store->get(QStringLiteral("auth_token")).has_value();
            recordThen = auth::readPendingSessionEnd(*store, *protection);
            serviceCallsThen = m_backend.count("/api/login_out") + m_backend.count("/api/revoke_account");
            co_await connectionEnded.wait();
            co_return auth::TunnelAtSessionEnd::stopped;
        };
        c = test::makeStandInContainer(m_backend, {.extra = {auth::connectionEndProvider.overrideWithValue(end)}});
        QVERIFY(test::await(c->read(auth::authDataRepositoryProvider)
                                ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                            15000));
        store = *c->read(sharedPreferencesProvider).valueOrNull();
        protection = c->read(platform::dataProtectionProvider);
        const QString token = c->read(AuthService::accessToken).value_or(QString());
        QVERIFY(!token.isEmpty());

        test::ToastRecorder toasts;
        Answer yes{true};
        SettingsPageController settings;
        auth::ChangePasswordPageController password;
        LogoutPageController closingPage;
        std::optional<QCoro::Task<>> running;
        // Kept alive while its coroutine runs: the coroutine's captures live in it.
        const api::SignOutAfterExpiry expire = c->read(api::signOutAfterExpiryProvider);
        if (ending == "drawer") {
            running.emplace(
                face_b::runLogout(nullptr, c.get(), []() -> QCoro::Task<std::optional<bool>> { co_return true; }, {}));
        } else if (ending == "settings") {
            settings.setContainer(c.get());
            settings.setQuestion(yes.question());
            running.emplace(settings.logoutTask());
        } else if (ending == "password") {
            password.setContainer(c.get());
            password.setCurrentPassword(QStringLiteral("123456"));
            password.setNewPassword(QStringLiteral("Changed12"));
            password.setConfirmation(QStringLiteral("Changed12"));
            password.submit();
        } else if (ending == "expired") {
            running.emplace(expire(QString()));
        } else {
            closingPage.setContainer(c.get());
            for (int i = 0; i < 3; ++i) closingPage.toggle(i);
            running.emplace(closingPage.submitTask());
        }
        QVERIFY(QTest::qWaitFor([&] { return asked; }, 15000));
        QVERIFY(heldThen);
        QCOMPARE(signInOnDisk, closing);
        if (closing) {
            QVERIFY(!recordThen);
        } else {
            QVERIFY(recordThen);
            QCOMPARE(recordThen->token, token);
            QCOMPARE(recordThen->logout, logout);
            // Sealed as the token is: the stored text does not show it.
            QVERIFY(!store->get(QLatin1String(auth::kPendingSessionEndKey))->toString().contains(token));
        }
        QCOMPARE(serviceCallsThen, 0);
        // The session stays in memory for the reports while they go.
        QVERIFY(c->read(loginStateProvider));
        connectionEnded.fire();
        QVERIFY(QTest::qWaitFor([&] { return !c->read(loginStateProvider); }, 30000));
        if (running) test::await(std::move(*running), 30000);
        QVERIFY(QTest::qWaitFor([&] { return !c->read(api::sessionEndingProvider)->active(); }, 15000));
        QCOMPARE(m_backend.count("/api/login_out"), logout ? 1 : 0);
        QCOMPARE(m_backend.count("/api/revoke_account"), closing ? 1 : 0);
        QVERIFY(!store->get(QLatin1String(auth::kPendingSessionEndKey)));
        QVERIFY(!store->get(QStringLiteral("auth_token")));
        QVERIFY(!store->get(QStringLiteral("user_id")));
    }

    // "注销账号" asks with the closing texts; declined, nothing is sent and nothing opens.
    void settingsDeleteQuestionSendsNothing()
    {
        auto c = signedIn();
        SettingsPageController page;
        page.setContainer(c.get());
        Answer no{false};
        page.setQuestion(no.question());
        test::await(page.deleteAccountTask());
        QCOMPARE(no.last,
                 (QStringList{"注销账号", "注销后您的账户数据将被永久清空，请谨慎操作。", "确认注销", "取消"}));
        QCOMPARE(m_backend.count("/api/revoke_account"), 0);
        QVERIFY(c->read(loginStateProvider));
    }
};

QTEST_MAIN(TestAccountPagesService)
#include "tst_account_pages_service.moc"
