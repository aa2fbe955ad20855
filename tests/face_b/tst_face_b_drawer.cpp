// The main screen's drawer: header lines, badge, version chip and copy views without a server;
// the logout sequence, the share action, the customer-service toast and the manual version
// check against the service stand-in on loopback (TLS verified through its CA); and an
// offscreen run of the main screen with its drawer open.
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/feature/home/notifier/home_controller.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/signed_in_session.h"
#include "app/core/api/http_transport.h"
#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/session/auth_service.h"
#include "base/platform/preference_storage.h"
#include "base/preferences/preference_store.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigator.h"
#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/brand_dialogs.h"
#include "base/time/clock.h"
#include "app/core/session/user_display_info.h"
#include "app/core/session/user_info_notifier.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/customer_service/notifier/customer_service_notifier.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "app/feature/face_b/notifier/app_drawer_controller.h"
#include "app/core/session/sign_out.h"
#include "app/feature/face_b/notifier/app_drawer_logic.h"
#include "app/feature/face_b/notifier/copyable_text_controller.h"
#include "app/feature/node/notifier/server_list_controller.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_folders.h"
#include "tests/support/qml_items.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::face_b;
using version_update::VersionCheckStatus;

namespace {

using ToastLog = test::ToastRecorder;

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

/// An answer to the logout's question.
LogoutConfirm answer(std::optional<bool> value)
{
    return [value]() -> QCoro::Task<std::optional<bool>> { co_return std::optional<bool>(value); };
}

UserInfo user(QString uid, QString tel, std::optional<QString> email = {}, std::optional<QString> invite = {})
{
    UserInfo u;
    u.uid = uid;
    u.tel = tel;
    u.email = email;
    u.inviteCode = invite;
    return u;
}

} // namespace

Q_DECLARE_METATYPE(tavrel::face_b::VersionChipModel)

class TestFaceBDrawer : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;
    std::shared_ptr<FakeClipboard> m_clipboard = std::make_shared<FakeClipboard>();

    /// An application container over the stand-in, signed out.
    std::unique_ptr<di::Container> makeContainer(std::vector<di::Override> extra = {})
    {
        return test::makeStandInContainer(
            m_backend, {.deviceId = QString(64, QLatin1Char('d')), .clock = &m_clock, .extra = std::move(extra)});
    }
    /// The same, signed in with the stand-in's sample account.
    std::unique_ptr<di::Container> signedIn(std::vector<di::Override> extra = {})
    {
        auto c = makeContainer(std::move(extra));
        const auto result = test::await(c->read(auth::authDataRepositoryProvider)
                                            ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                                        15000);
        if (!result) qWarning("sign-in failed");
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
        m_clipboard->texts.clear();
        m_clipboard->fail = false;
    }
    // A home page the test built started its checks on this clock; once the page is gone they
    // run to their end (and stop there) rather than stay suspended past the test.
    void cleanup() { m_clock.advance(home::kVersionCheckDelay + home::kInviteGuideDelay); }

    void headerLinesFollowTheUser_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        // kind: 0 loading, 1 failed, 2 no user, 3 phone and all, 4 no phone
        QTest::newRow("loading") << 0 << QStringList{"加载中...", "", "", "", ""};
        QTest::newRow("failed") << 1 << QStringList{"加载失败", "", "", "", ""};
        QTest::newRow("signed out") << 2 << QStringList{"未登录", "", "", "", ""};
        QTest::newRow("everything") << 3
                                    << QStringList{"138****8000", "ID: 42", "INV42", "手机：138****8000",
                                                   "邮箱：a@b.c"};
        QTest::newRow("no phone") << 4 << QStringList{"ID: 42", "ID: 42", "", "", ""};
    }
    void headerLinesFollowTheUser()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        using S = AsyncValue<std::optional<UserInfo>>;
        const S state = kind == 0 ? S::loading()
            : kind == 1           ? S::error(std::make_exception_ptr(std::runtime_error("x")))
            : kind == 2           ? S::data(std::nullopt)
            : kind == 3           ? S::data(user("42", "13800138000", QStringLiteral("a@b.c"), QStringLiteral("INV42")))
                                  : S::data(user("42", ""));
        const DrawerHeaderLines h = drawerHeaderLines(UserDisplayData::fromState(state));
        QCOMPARE((QStringList{h.name, h.userId, h.inviteCode, h.phone, h.email}), lines);
    }

    void badgeShowsOnlyAKnownPositiveCount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("loading") << 0 << 0 << "";
        QTest::newRow("failed") << 1 << 0 << "";
        QTest::newRow("zero") << 2 << 0 << "";
        QTest::newRow("one") << 2 << 1 << "1";
        QTest::newRow("twelve") << 2 << 12 << "12";
    }
    void badgeShowsOnlyAKnownPositiveCount()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QString, badge);
        const auto v = kind == 0 ? AsyncValue<int>::loading()
            : kind == 1          ? AsyncValue<int>::error(std::make_exception_ptr(std::runtime_error("x")))
                                 : AsyncValue<int>::data(count);
        QCOMPARE(unreadBadgeText(v).value_or(QString()), badge);
    }

    void logoutFailuresAreWorded()
    {
        QCOMPARE(auth::logoutFailureText(api::ResponseFailure::api(500, QStringLiteral("服务器忙"))),
                 std::optional<QString>("服务器忙"));
        QCOMPARE(auth::logoutFailureText(api::ResponseFailure::dioError(api::HttpFailure{})),
                 std::optional<QString>("网络异常"));
        QCOMPARE(auth::logoutFailureText(api::ResponseFailure::unexpected(QStringLiteral("boom"))),
                 std::optional<QString>("退出异常"));
    }

    void versionChipFollowsStatusAndDialog_data()
    {
        using Mark = VersionMark::Value;
        using Tone = VersionTone::Value;
        QTest::addColumn<VersionCheckStatus>("status");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<VersionChipModel>("chip");
        QTest::newRow("idle") << VersionCheckStatus::idle << false
                              << VersionChipModel{Mark::Refresh, "版本 1.2.3 dev", Tone::Idle, true};
        QTest::newRow("checking") << VersionCheckStatus::checking << false
                                  << VersionChipModel{Mark::Loading, "正在检查更新...", Tone::Busy, false};
        QTest::newRow("latest") << VersionCheckStatus::latest << false
                                << VersionChipModel{Mark::Check, "已是最新版本", Tone::Busy, true};
        QTest::newRow("available, dialog up")
            << VersionCheckStatus::available << true << VersionChipModel{Mark::Update, "发现新版本", Tone::Busy, false};
        QTest::newRow("error") << VersionCheckStatus::error << false
                               << VersionChipModel{Mark::Error, "检查失败，点此重试", Tone::Error, true};
        QTest::newRow("idle, dialog up") << VersionCheckStatus::idle << true
                                         << VersionChipModel{Mark::Refresh, "版本 1.2.3 dev", Tone::Idle, false};
    }
    void versionChipFollowsStatusAndDialog()
    {
        QFETCH(VersionCheckStatus, status);
        QFETCH(bool, dialog);
        QFETCH(VersionChipModel, chip);
        QCOMPARE(versionChipModel(status, dialog, QStringLiteral("1.2.3 dev")), chip);
    }

    // Each row's key names its entry, and the entry says what a tap opens; a key no row has
    // does nothing.
    void rowsOpenTheirPages_data()
    {
        using K = DrawerTap::Kind;
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("target");
        QTest::newRow("vip") << "vip" << int(K::push) << "/vip";
        QTest::newRow("regions") << "regions" << int(K::pushPage) << "ServerListPage";
        QTest::newRow("invite") << "invite" << int(K::openInvite) << "";
        QTest::newRow("support") << "support" << int(K::customerService) << "";
        QTest::newRow("announcement") << "announcement" << int(K::push) << "/announcement";
        QTest::newRow("feedback") << "feedback" << int(K::push) << "/feedback";
        QTest::newRow("share") << "share" << int(K::share) << "";
    }
    void rowsOpenTheirPages()
    {
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QString, target);
        const auto entry = drawerEntryOf(key);
        QVERIFY(entry);
        QCOMPARE(drawerTap(*entry), (DrawerTap{DrawerTap::Kind(kind), target}));
    }
    void rowsAreTheDrawersSevenInThreeGroups()
    {
        QStringList keys;
        for (const auto& group : drawerRows()) {
            keys << QStringLiteral("|");
            for (const DrawerRow& row : group) keys << row.key;
        }
        QCOMPARE(keys.join(' '), QStringLiteral("| vip regions invite | support announcement feedback | share"));
        QVERIFY(!drawerEntryOf(QStringLiteral("menu")));
    }

    // A location row closes the drawer before its page opens; an unknown key does neither.
    void aLocationRowClosesTheDrawerThenOpensItsPage()
    {
        auto router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
        auto c = makeContainer({appRouterProvider.overrideWithValue(router)});
        AppDrawerController controller;
        controller.setContainer(c.get());
        QStringList steps;
        connect(&controller, &AppDrawerController::closeRequested, this,
                [&] { steps << QStringLiteral("close at ") + router->location(); });
        connect(router.get(), &Router::pushed, this,
                [&](const QVariantMap&) { steps << QStringLiteral("open ") + router->location(); });
        controller.activate(QStringLiteral("nothing"));
        QCOMPARE(steps, QStringList());
        controller.activate(QStringLiteral("feedback"));
        QCOMPARE(steps, (QStringList{"close at /", "open /feedback"}));
        steps.clear();
        controller.openAccount();
        QCOMPARE(steps, (QStringList{"close at /feedback", "open /my-account"}));
    }

    // The id line copies the bare id; "已复制" lasts 2 s from each tap, and the first tap's
    // reset still comes first. A failing clipboard shows no "已复制" but the copy failure.
    void copyShowsCopiedForTwoSecondsPerTap()
    {
        FakeClock clock;
        di::Container c({clockProvider.overrideWithValue(&clock)});
        CopyableTextController id;
        id.setContainer(&c);
        id.setText(QStringLiteral("ID: 42"));
        id.setUserId(true);
        QCOMPARE(id.hint(), QStringLiteral("点击复制"));
        id.copy();
        QCOMPARE(m_clipboard->texts, QStringList{"42"});
        QVERIFY(id.copied());
        QCOMPARE(id.hint(), QStringLiteral("已复制"));
        clock.advance(Millis(1000));
        id.copy();
        QCOMPARE(m_clipboard->texts.size(), 2);
        clock.advance(Millis(1000));
        QVERIFY(!id.copied());
        id.copy();
        QVERIFY(id.copied());
        clock.advance(Millis(1000));
        QVERIFY(!id.copied());
        clock.advance(Millis(2000));
        QVERIFY(!id.copied());

        CopyableTextController invite;
        invite.setContainer(&c);
        invite.setText(QStringLiteral("INV42"));
        m_clipboard->fail = true;
        ToastLog toasts;
        invite.copy();
        QVERIFY(!invite.copied());
        QCOMPARE(invite.hint(), QStringLiteral("点击复制"));
        QCOMPARE(toasts.errors(), QStringList{QStringLiteral("复制失败")});
        QCOMPARE(bareUserId(QStringLiteral("ID: ID: 7")), QStringLiteral("ID: 7"));
        QCOMPARE(invite.clipboardText(), QStringLiteral("INV42"));
    }

    // The whole sequence by the service's answer: the session ends in every case, and the last
    // toast tells whether the service was reached. It runs to its end after the drawer went. A
    // data folder that cannot be written keeps the saved sign-in: the session still ends (the
    // sign-in page follows the login state) and the toast says what stayed behind: the settings
    // file by its path where the folder itself can be written.
    void logoutEndsTheSessionInEveryCase_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<QString>("toast");
        QTest::newRow("reached") << "ok" << false << false << "+success: 已退出登录";
        QTest::newRow("refused") << "refused" << false << false << "+error: 已退出登录（离线）：服务器忙";
        QTest::newRow("unreachable") << "down" << false << false << "+error: 已退出登录（离线）：网络异常";
        QTest::newRow("folder unwritable")
            << "ok" << true << false << QStringLiteral("+error: 已退出登录\n") + auth::kSavedSignInKeptText;
        QTest::newRow("folder unwritable, offline")
            << "down" << true << false
            << QStringLiteral("+error: 已退出登录（离线）：网络异常\n") + auth::kSavedSignInKeptText;
        // %1: the settings file's path.
        QTest::newRow("settings file unwritable")
            << "ok" << true << true
            << QStringLiteral("+error: 已退出登录\n保存的登录信息无法删除（设置文件无法写入：%1）");
    }
    void logoutEndsTheSessionInEveryCase()
    {
        QFETCH(QString, service);
        QFETCH(bool, unwritable);
        QFETCH(bool, settingsFile);
        QFETCH(QString, toast);
        QTemporaryDir folder;
        auto recording = std::make_shared<test::RecordingStore>();
        auto onDisk = std::make_shared<platform::FilePreferenceStore>(
            std::make_shared<test::FakeApplicationFolders>(folder.path()));
        const std::shared_ptr<PreferenceStore> store =
            settingsFile ? std::shared_ptr<PreferenceStore>(onDisk) : std::shared_ptr<PreferenceStore>(recording);
        auto c = signedIn({preferenceStorageProvider.overrideWithValue(store)});
        QVERIFY(c->read(loginStateProvider));
        const auto keepUser = c->listen(userInfoNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return c->read(userInfoNotifierProvider).valueOrNull().has_value(); }, 15000));
        if (service == "refused")
            m_backend.failNext({{"path", "/api/login_out"},
                                {"status", 200},
                                {"body", {{"errCode", 500}, {"msg", "服务器忙"}, {"data", nullptr}}}});
        if (service == "down") m_backend.failNext({{"path", "/api/login_out"}, {"drop", true}, {"times", 20}});
        recording->refuseWrites = unwritable && !settingsFile;
        if (settingsFile) {
            // A folder that can be written, a settings file that cannot be replaced.
            QVERIFY(QFile::remove(onDisk->filePath()));
            QVERIFY(QDir().mkpath(onDisk->filePath()));
            toast = toast.arg(QDir::toNativeSeparators(onDisk->filePath()));
        }

        ToastLog toasts;
        auto drawer = std::make_unique<QObject>();
        QStringList steps;
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await runLogout(drawer.get(), c.get(), answer(true), [&] {
                steps << QStringLiteral("close");
                // The drawer goes at once, long before the service answers.
                drawer.reset();
            });
            done = true;
        };
        auto task = run();
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
        QCOMPARE(steps, QStringList{"close"});
        QCOMPARE(toasts.events().first(), QStringLiteral("+loading: 正在退出..."));
        QVERIFY(toasts.events().contains(QStringLiteral("-正在退出...")));
        QCOMPARE(toasts.events().last(), toast);
        QVERIFY(!c->read(AuthService::accessToken));
        QVERIFY(!c->read(AuthService::userId));
        QVERIFY(!c->read(AuthService::localUserInfoProvider));
        QVERIFY(!c->read(loginStateProvider));
        QCOMPARE(store->get(QStringLiteral("auth_token")).has_value(), unwritable);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto v = c->read(userInfoNotifierProvider).valueOrNull();
                return v && !v->has_value();
            },
            5000));
    }

    // Cancelled or dismissed: nothing changes and the drawer stays.
    void aLogoutNotConfirmedChangesNothing_data()
    {
        QTest::addColumn<int>("reply");
        QTest::newRow("再想想") << 0;
        QTest::newRow("dismissed") << -1;
    }
    void aLogoutNotConfirmedChangesNothing()
    {
        QFETCH(int, reply);
        auto c = signedIn();
        ToastLog toasts;
        QObject drawer;
        bool closed = false;
        test::await(runLogout(&drawer, c.get(), answer(reply < 0 ? std::nullopt : std::optional<bool>(false)),
                              [&] { closed = true; }));
        QVERIFY(!closed);
        QVERIFY(toasts.events().isEmpty());
        QVERIFY(c->read(loginStateProvider));
        QCOMPARE(m_backend.count("/api/login_out"), 0);
    }

    // The controller asks the brand dialog with the logout's texts.
    void theControllerAsksTheBrandQuestion()
    {
        auto c = signedIn();
        QObject host;
        widgets::BrandDialogs::instance().attachHost(&host);
        AppDrawerController controller;
        controller.setContainer(c.get());
        QSignalSpy close(&controller, &AppDrawerController::closeRequested);
        controller.logout();
        const QVariantMap q = widgets::BrandDialogs::instance().current();
        QCOMPARE(q["title"].toString(), QStringLiteral("确认退出登录"));
        QCOMPARE(q["message"].toString(), QStringLiteral("退出后将清理当前设备的登录状态，已购买权益不会受到影响。"));
        QCOMPARE(q["confirmText"].toString(), QStringLiteral("确认退出"));
        QCOMPARE(q["cancelText"].toString(), QStringLiteral("再想想"));
        ToastLog toasts;
        widgets::BrandDialogs::instance().answer(q["id"].toInt(), true);
        QVERIFY(QTest::qWaitFor([&] { return !c->read(loginStateProvider); }, 15000));
        QCOMPARE(close.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return toasts.last() == "success: 已退出登录"; }, 15000));
        widgets::BrandDialogs::instance().detachHost(&host);
    }

    // Share: a loading entry that ignores taps, the payload on the clipboard, the drawer closed
    // at the end; nothing to share gives its own toast and still closes.
    void shareCopiesTheInvitationAndClosesAtTheEnd()
    {
        auto c = signedIn();
        AppDrawerController controller;
        controller.setContainer(c.get());
        QSignalSpy close(&controller, &AppDrawerController::closeRequested);
        ToastLog toasts;
        controller.share();
        QVERIFY(controller.isSharing());
        controller.share();
        QVERIFY(QTest::qWaitFor([&] { return !controller.isSharing(); }, 15000));
        QCOMPARE(m_backend.count("/api/invite_info"), 1);
        QCOMPARE(close.count(), 1);
        QCOMPARE(m_clipboard->texts.size(), 1);
        QVERIFY(m_clipboard->texts.first().contains(QStringLiteral("https://www.tavrel.test/invite?code=INV")));
        QCOMPARE(toasts.last(), QStringLiteral("success: 分享内容已复制到剪贴板"));

        m_backend.failNext({{"path", "/api/invite_info"},
                            {"status", 200},
                            {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", {{"share_text", ""}, {"url", ""}}}}}});
        test::await(controller.shareTask(), 15000);
        QCOMPARE(toasts.last(), QStringLiteral("error: 获取分享信息失败，请稍后重试"));
        QCOMPARE(close.count(), 2);
        QVERIFY(!controller.isSharing());
    }

    // A drawer that went while the invitation loads shares nothing and says nothing.
    void shareAfterTheDrawerWentDoesNothing()
    {
        auto c = signedIn();
        auto controller = std::make_unique<AppDrawerController>();
        controller->setContainer(c.get());
        ToastLog toasts;
        controller->share();
        controller.reset();
        QVERIFY(m_backend.waitForCount("/api/invite_info", 1));
        QTest::qWait(300);
        QVERIFY(m_clipboard->texts.isEmpty());
        QVERIFY(toasts.events().isEmpty());
    }

    // Without a user id the drawer closes, "请先登录" shows and stays although the state goes
    // back to idle, and the next tap says it again.
    void customerServiceFailureToastSurvivesTheReset()
    {
        auto c = makeContainer();
        CustomerServiceToastListener listener;
        listener.setContainer(c.get());
        AppDrawerController controller;
        controller.setContainer(c.get());
        QSignalSpy close(&controller, &AppDrawerController::closeRequested);
        ToastLog toasts;
        for (int round = 1; round <= 2; ++round) {
            test::await(controller.customerServiceTask(), 15000);
            QCOMPARE(close.count(), round);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return std::holds_alternative<customer_service::CustomerServiceIdle>(
                        c->read(customer_service::customerServiceNotifierProvider));
                },
                2000));
            QTest::qWait(20);
            QCOMPARE(toasts.events().last(), QStringLiteral("+error: 请先登录"));
        }
        const auto router = c->read(appRouterProvider);
        QCOMPARE(router->stack().size(), size_t(1));
    }

    // A tap while checking or while the update dialog shows starts nothing; otherwise the
    // check starts.
    void versionTapChecksOnlyWhenIdle()
    {
        auto c = makeContainer();
        AppDrawerController controller;
        controller.setContainer(c.get());
        QVERIFY(controller.versionVisible());
        QCOMPARE(controller.versionLabel(),
                 QStringLiteral("版本 ") + c->read(appInfoProvider).valueOrNull()->presentVersion());
        const auto status = c->notifier(version_update::versionCheckStatusProvider);
        const auto dialog = c->notifier(version_update::versionUpdateDialogVisibleProvider);

        status->set(VersionCheckStatus::checking);
        QVERIFY(!controller.versionEnabled());
        QStringList seen;
        auto keep = c->listen(version_update::versionCheckStatusProvider,
                              [&](const VersionCheckStatus& s) { seen << version_update::statusName(s); });
        test::await(controller.checkVersionTask(), 5000);
        QTest::qWait(300);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(',')));

        keep.reset();
        status->set(VersionCheckStatus::idle);
        dialog->set(true);
        QVERIFY(!controller.versionEnabled());
        keep = c->listen(version_update::versionCheckStatusProvider,
                         [&](const VersionCheckStatus& s) { seen << version_update::statusName(s); });
        test::await(controller.checkVersionTask(), 5000);
        QTest::qWait(300);
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(',')));

        dialog->set(false);
        QVERIFY(controller.versionEnabled());
        controller.checkVersion();
        QVERIFY(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 15000));
        QCOMPARE(seen.first(), QStringLiteral("checking"));
        QVERIFY(!controller.versionEnabled());
        QCOMPARE(controller.versionLabel(), QStringLiteral("正在检查更新..."));
    }

    // A notification that brings the same user, status or count publishes nothing, so the
    // membership carousel keeps the card it shows; a real change goes out once.
    void theDrawerPublishesOnlyRealChanges()
    {
        auto c = signedIn();
        AppDrawerController controller;
        controller.setContainer(c.get());
        QVERIFY(QTest::qWaitFor([&] { return controller.memberships().size() == 2; }, 15000));
        QTest::qWait(100);
        const QMetaObject* meta = controller.metaObject();
        const QMetaMethod notify = meta->property(meta->indexOfProperty("memberships")).notifySignal();
        QSignalSpy memberships(&controller, QByteArray("2") + notify.methodSignature());
        QSignalSpy header(&controller, &AppDrawerController::headerChanged);
        QSignalSpy version(&controller, &AppDrawerController::versionChanged);
        c->invalidate(userDisplayInfoProvider);
        c->invalidate(version_update::versionCheckStatusProvider);
        QTest::qWait(100);
        QCOMPARE(memberships.count(), 0);
        QCOMPARE(header.count(), 0);
        QCOMPARE(version.count(), 0);

        c->notifier(version_update::versionUpdateDialogVisibleProvider)->set(true);
        QCOMPARE(version.count(), 1);
        QVERIFY(!controller.versionEnabled());
        QCOMPARE(memberships.count(), 0);
    }

    // The main screen offscreen with its drawer open, signed in: every entry, the header, the
    // logout button, the badge; no QML warning.
    void mainScreenLoadsWithItsDrawer()
    {
        m_backend.control(QStringLiteral("/control/support/unread"), {{"count", 12}});
        auto c = signedIn();
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*c);
            QQuickItem* screen = qml.load(QStringLiteral("qrc:/Tavrel/App/FaceBMainScreen.qml"));
            QVERIFY(screen);
            auto* drawer = screen->findChild<QObject*>(QStringLiteral("app-drawer"));
            QVERIFY(drawer);
            QMetaObject::invokeMethod(drawer, "open");
            QQuickItem* root = qml.window().contentItem();
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("退出登录")); }, 5000));
            for (const char* text :
                 {"会员中心", "地区列表", "邀请绑定", "在线客服", "系统公告", "问题反馈", "分享给好友"})
                QVERIFY2(test::findShownText(root, QString::fromUtf8(text)), text);
            // The user record arrives after the drawer opened.
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("138****8000")); }, 15000));
            QVERIFY(test::findShownText(root, QStringLiteral("点击复制")));
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("12")); }, 15000));
            QVERIFY(QTest::qWaitFor([&] { return drawer->property("position").toReal() >= 1.0; }, 3000));
            qml.screenshot(QStringLiteral("face_b_drawer"));
            QMetaObject::invokeMethod(drawer, "close");
            QTest::qWait(400);
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // At the window's 400 x 740, with memberships and contact rows shown, every row of the
    // drawer lies whole above its bottom block; in a lower window the rows scroll with the
    // mouse wheel.
    void everyRowShowsAndTheRowsScrollByWheel()
    {
        auto c = signedIn();
        test::QmlFixture qml(*c);
        QQuickItem* screen = qml.load(QStringLiteral("qrc:/Tavrel/App/FaceBMainScreen.qml"));
        QVERIFY(screen);
        auto* drawer = screen->findChild<QObject*>(QStringLiteral("app-drawer"));
        QMetaObject::invokeMethod(drawer, "open");
        QQuickItem* root = qml.window().contentItem();
        // Memberships and contact rows take their room once loaded.
        QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("铂金会员")); }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("客服邮箱")); }, 15000));
        QVERIFY(QTest::qWaitFor([&] { return drawer->property("position").toReal() >= 1.0; }, 3000));
        QTest::qWait(50);
        QQuickItem* rows = test::findNamed(root, QStringLiteral("drawer-rows"));
        QQuickItem* last = test::findNamed(root, QStringLiteral("menu-share"));
        QQuickItem* contacts = test::findNamed(root, QStringLiteral("drawer-contacts"));
        QVERIFY(rows && last && contacts);
        const auto bottomOf = [](QQuickItem* i) { return i->mapToScene(QPointF(0, i->height())).y(); };
        QVERIFY2(
            bottomOf(last) <= bottomOf(rows) + 0.5,
            qPrintable(
                QStringLiteral("the last row ends at %1, its view at %2").arg(bottomOf(last)).arg(bottomOf(rows))));
        QVERIFY(bottomOf(rows) <= contacts->mapToScene(QPointF(0, 0)).y() + 0.5);

        // A lower window: the rows no longer fit, and the wheel brings the last one up.
        qml.window().resize(400, 520);
        screen->setSize(QSizeF(400, 520));
        QVERIFY(QTest::qWaitFor([&] { return rows->property("contentHeight").toReal() > rows->height(); }, 3000));
        const QPoint at = rows->mapToScene(QPointF(rows->width() / 2, rows->height() / 2)).toPoint();
        for (int i = 0; i < 10; ++i) {
            QWheelEvent wheel(at, qml.window().mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&qml.window(), &wheel);
        }
        QVERIFY(QTest::qWaitFor([&] { return bottomOf(last) <= bottomOf(rows) + 0.5; }, 3000));
        QMetaObject::invokeMethod(drawer, "close");
        QVERIFY(QTest::qWaitFor([&] { return !drawer->property("visible").toBool(); }, 3000));
    }

    // By clicks over the open drawer, as the window holds it: the update dialog of the version
    // chip and the logout question show above the drawer and take the clicks; "稍后更新" leaves
    // the drawer open, "确认退出" signs out.
    void dialogsFromTheDrawerShowAboveIt()
    {
        // No free-membership offer gets in the way.
        m_backend.failNext({{"path", "/api/free_member_claim_status"},
                            {"status", 200},
                            {"body", {{"errCode", 500}, {"msg", "busy"}, {"data", nullptr}}},
                            {"times", 20}});
        m_backend.control(QStringLiteral("/control/support/update"), {{"preset", "available"}});
        // The check sends the running version.
        const QString version = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
        auto c = signedIn();
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*c);
            QQuickItem* screen = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    FaceBMainScreen { anchors.fill: parent }
    WindowLayers { anchors.fill: parent }
    VersionUpdateDialogHost { anchors.fill: parent }
}
)");
            QVERIFY(screen);
            // After the window's own toast layer, which takes the toasts while it lives.
            ToastLog toasts;
            QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
            QQuickItem* root = qml.window().contentItem();
            auto* drawer = screen->findChild<QObject*>(QStringLiteral("app-drawer"));
            QVERIFY(drawer);
            const auto clickAt = [&](QQuickItem* item) {
                QVERIFY(item);
                QTest::qWait(400); // the dialog's or drawer's entry
                const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
            };
            const auto drawerOpen = [&] { return drawer->property("visible").toBool(); };

            // The home page's own check offers the update first, a second after its first frame
            // on the container's clock; it is put off.
            QVERIFY(test::advanceUntil(m_clock,
                                       [&] { return test::findShownText(root, QStringLiteral("稍后更新")) != nullptr; },
                                       {.step = Millis(250), .realWaitMs = 100, .maxSteps = 150}));
            clickAt(test::findShownText(root, QStringLiteral("稍后更新")));
            QVERIFY(QTest::qWaitFor([&] { return !test::findShownText(root, QStringLiteral("稍后更新")); }, 3000));

            QMetaObject::invokeMethod(drawer, "open");
            QVERIFY(QTest::qWaitFor([&] { return drawer->property("position").toReal() >= 1.0; }, 3000));
            clickAt(test::findNamed(root, QStringLiteral("version-chip")));
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("稍后更新")); }, 15000));
            qml.screenshot(QStringLiteral("face_b_drawer_update"));
            clickAt(test::findShownText(root, QStringLiteral("稍后更新")));
            QVERIFY(QTest::qWaitFor([&] { return !test::findShownText(root, QStringLiteral("稍后更新")); }, 3000));
            QVERIFY(drawerOpen());

            clickAt(test::findShownText(root, QStringLiteral("退出登录")));
            QVERIFY(QTest::qWaitFor([&] { return test::findShownText(root, QStringLiteral("确认退出")); }, 3000));
            qml.screenshot(QStringLiteral("face_b_drawer_logout"));
            clickAt(test::findShownText(root, QStringLiteral("确认退出")));
            QVERIFY(QTest::qWaitFor([&] { return !c->read(loginStateProvider); }, 15000));
            QVERIFY(QTest::qWaitFor([&] { return toasts.last() == "success: 已退出登录"; }, 15000));
            QVERIFY(QTest::qWaitFor([&] { return !drawerOpen(); }, 3000));
        }
        QCoreApplication::setApplicationVersion(version);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // A drawer that went while its logout question showed (a tap beside it, Escape): the
    // confirmed logout still runs to its end, with nothing left to close.
    void aConfirmedLogoutOutlivesTheDrawer()
    {
        auto c = signedIn();
        ToastLog toasts;
        auto drawer = std::make_unique<QObject>();
        bool closed = false;
        auto confirm = [&drawer]() -> QCoro::Task<std::optional<bool>> {
            drawer.reset();
            co_return true;
        };
        test::await(runLogout(drawer.get(), c.get(), confirm, [&] { closed = true; }), 15000);
        QVERIFY(!closed);
        QVERIFY(!c->read(loginStateProvider));
        QCOMPARE(m_backend.count("/api/login_out"), 1);
        QCOMPARE(toasts.last(), QStringLiteral("success: 已退出登录"));
    }

    // The region entry closes the drawer and pushes the region list as a plain page over "/".
    void theRegionEntryPushesThePlainPage()
    {
        RouterConfig config;
        config.initialLocation = QStringLiteral("/");
        config.routes = {RouteDef{QStringLiteral("/"),
                                  QStringLiteral("Main"),
                                  QStringLiteral("FaceBMainScreen"),
                                  TransitionType::fadeIn,
                                  false,
                                  {}}};
        const auto shared = std::make_shared<Router>(config);
        Router& router = *shared;
        auto c = signedIn({appRouterProvider.overrideWithValue(shared)});
        test::WarningCapture warnings;
        {
            test::QmlFixture qml(*c);
            auto* navigator = qml.engine().singletonInstance<Navigator*>(qmlTypeId("Tavrel.App", 1, 0, "Navigator"));
            QVERIFY(navigator);
            navigator->setRouter(&router);
            QQuickItem* screen = qml.load(QStringLiteral("qrc:/Tavrel/App/FaceBMainScreen.qml"));
            QVERIFY(screen);
            auto* drawer = screen->findChild<QObject*>(QStringLiteral("app-drawer"));
            QMetaObject::invokeMethod(drawer, "open");
            QObject* tile = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    tile = test::findNamed(qml.window().contentItem(), QStringLiteral("menu-regions"));
                    return tile != nullptr;
                },
                5000));
            QMetaObject::invokeMethod(tile, "activated");
            QCOMPARE(router.stack().size(), size_t(2));
            QCOMPARE(router.stack().back().plain->page, QStringLiteral("ServerListPage"));
            QCOMPARE(router.location(), QStringLiteral("/"));
            // The drawer closes, and its contents go with it.
            QVERIFY(QTest::qWaitFor([&] { return !drawer->property("visible").toBool(); }, 3000));
            QVERIFY(QTest::qWaitFor(
                [&] { return !test::findNamed(qml.window().contentItem(), QStringLiteral("menu-regions")); }, 3000));
            router.pop(QVariant::fromValue(node::ServerSelectResult{}));
            navigator->setRouter(nullptr);
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // While the session ends the window's barrier lies over the page and the drawer, by clicks
    // as the window holds them: the menu button opens no drawer, a row of an open drawer pushes
    // no page, Escape leaves it; with the ending the barrier goes by itself and the same
    // clicks act again.
    void theSessionEndBarrierFollowsTheEnding()
    {
        RouterConfig config;
        config.initialLocation = QStringLiteral("/");
        config.routes = {RouteDef{QStringLiteral("/"),
                                  QStringLiteral("Main"),
                                  QStringLiteral("FaceBMainScreen"),
                                  TransitionType::fadeIn,
                                  false,
                                  {}}};
        const auto shared = std::make_shared<Router>(config);
        Router& router = *shared;
        auto c = signedIn({appRouterProvider.overrideWithValue(shared)});
        test::QmlFixture qml(*c);
        auto* navigator = qml.engine().singletonInstance<Navigator*>(qmlTypeId("Tavrel.App", 1, 0, "Navigator"));
        QVERIFY(navigator);
        navigator->setRouter(&router);
        QQuickItem* screen = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    FaceBMainScreen { anchors.fill: parent }
    WindowLayers { anchors.fill: parent }
}
)");
        QVERIFY(screen);
        qml.window().resize(400, 640);
        screen->setSize(QSizeF(400, 640));
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QQuickItem* root = qml.window().contentItem();
        auto* drawer = screen->findChild<QObject*>(QStringLiteral("app-drawer"));
        auto* barrier = screen->findChild<QObject*>(QStringLiteral("sessionEndBarrier"));
        QVERIFY(drawer && barrier);
        const auto drawerOpen = [&] { return drawer->property("visible").toBool(); };
        const auto barrierUp = [&] { return barrier->property("opened").toBool(); };
        const auto barrierGone = [&] { return !barrier->property("visible").toBool(); };
        QQuickItem* menu = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The header's first icon button, "菜单".
                const QList<QQuickItem*> menus = test::findItems(screen, [](QQuickItem* i) {
                    return QString::fromLatin1(i->metaObject()->className()).startsWith(u"HeaderIconButton");
                });
                menu = menus.isEmpty() ? nullptr : menus.first();
                return menu && menu->isVisible() && menu->width() > 0;
            },
            5000));
        const auto click = [&](QQuickItem* item) {
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
            QCoreApplication::processEvents();
        };
        QVERIFY(barrierGone());

        auto ending = c->read(api::sessionEndingProvider)->begin();
        QVERIFY(QTest::qWaitFor(barrierUp, 3000));
        click(menu);
        QVERIFY(!drawerOpen());

        // A drawer open as the ending begins: its rows and Escape reach nothing.
        ending.release();
        QVERIFY(QTest::qWaitFor(barrierGone, 3000));
        click(menu);
        QVERIFY(QTest::qWaitFor([&] { return drawer->property("position").toReal() >= 1.0; }, 3000));
        QQuickItem* regions = nullptr;
        QVERIFY(
            QTest::qWaitFor([&] { return (regions = test::findNamed(root, QStringLiteral("menu-regions"))); }, 5000));
        ending = c->read(api::sessionEndingProvider)->begin();
        QVERIFY(QTest::qWaitFor(barrierUp, 3000));
        click(regions);
        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(router.stack().size(), size_t(1));
        QVERIFY(drawerOpen());

        ending.release();
        QVERIFY(QTest::qWaitFor(barrierGone, 3000));
        click(regions);
        QVERIFY(QTest::qWaitFor([&] { return router.stack().size() == size_t(2); }, 3000));
        router.pop(QVariant::fromValue(node::ServerSelectResult{}));
        navigator->setRouter(nullptr);
    }
};

QTEST_MAIN(TestFaceBDrawer)
#include "tst_face_b_drawer.moc"
