// The home page's decisions over a fake page: the connect-button tap in every state, the
// start-up checks with their waits and guards, the invitation guide, the deferred claim and
// membership-required dialogs, and the user-sync retry.
#include <QSignalSpy>
#include <QTest>

#include "base/async/latch.h"
#include "app/feature/home/notifier/home_controller.h"

using namespace tavrel;
using namespace tavrel::home;
using State = vpn::VpnConnectionState;

Q_DECLARE_METATYPE(tavrel::vpn::VpnConnectionState)

namespace {

/// The page around the logic: a frame queue, a loop-turn queue, the flags the guards read,
/// and a log of every call in order.
struct Page {
    FakeClock clock;
    QStringList calls;
    std::vector<std::function<void()>> frame;
    std::vector<std::function<void()>> turn;
    bool routeCurrent = true;
    bool drawerOpen = false;
    bool versionDialog = false;
    bool autoMode = false;
    bool hasRegion = true;
    bool guideHidden = false;
    bool guideWriteFails = false;
    FreeMemberPhase phase = FreeMemberPhase::other;
    /// When set, the version check waits for it (an update dialog that stays open).
    std::shared_ptr<Latch> versionGate;
    /// What the free-membership check leaves behind.
    std::function<void()> onFreeCheck;
    std::shared_ptr<Latch> refreshGate;
    bool refreshThrows = false;
    std::unique_ptr<HomeController> logic;

    Page() { logic = std::make_unique<HomeController>(deps()); }

    HomeDeps deps()
    {
        HomeDeps d;
        d.clock = &clock;
        d.afterFrame = [this](std::function<void()> fn) { frame.push_back(std::move(fn)); };
        d.nextTurn = [this](std::function<void()> fn) { turn.push_back(std::move(fn)); };
        d.routeCurrent = [this] { return routeCurrent; };
        d.drawerOpen = [this] { return drawerOpen; };
        d.isAutoMode = [this] { return autoMode; };
        d.hasSelectedRegion = [this] { return hasRegion; };
        d.clearOverride = [this] { calls << "clearOverride"; };
        d.connect = [this] { calls << "connect"; };
        d.connectAuto = [this] { calls << "connectAuto"; };
        d.disconnect = [this] { calls << "disconnect"; };
        d.showInfo = [this](QString text) { calls << "info:" + text; };
        d.loadRegions = [this] { calls << "loadRegions"; };
        d.resetConnectionConfig = [this] { calls << "resetConfig"; };
        d.silentCheckForUpdate = [this]() -> QCoro::Task<> {
            calls << "versionCheck";
            if (const auto gate = versionGate) co_await gate->wait();
            calls << "versionCheckDone";
        };
        d.versionDialogVisible = [this] { return versionDialog; };
        d.checkFreeMemberStatus = [this]() -> QCoro::Task<> {
            calls << "freeCheck";
            if (onFreeCheck) onFreeCheck();
            co_return;
        };
        d.freeMemberPhase = [this] { return phase; };
        d.inviteGuideHidden = [this]() -> QCoro::Task<bool> {
            calls << "readGuidePref";
            co_return bool(guideHidden);
        };
        d.hideInviteGuide = [this] {
            calls << "hideGuide";
            if (guideWriteFails) throw std::runtime_error("disk full");
            guideHidden = true;
        };
        d.openInviteDialog = [this] { calls << "inviteDialog"; };
        d.openInvite = [this] { calls << "openInvite"; };
        d.showFreeMemberClaimDialog = [this](int minutes) { calls << QStringLiteral("claimDialog:%1").arg(minutes); };
        d.showPermissionDialog = [this](qint64 code, QString message, std::optional<int> group) {
            calls << QStringLiteral("permissionDialog:%1:%2:%3")
                         .arg(code)
                         .arg(message)
                         .arg(group ? QString::number(*group) : "-");
        };
        d.pushVip = [this](std::optional<int> group) {
            calls << "pushVip:" + (group ? QString::number(*group) : QString("-"));
        };
        d.refreshUser = [this]() -> QCoro::Task<> {
            calls << "refresh";
            if (const auto gate = refreshGate) co_await gate->wait();
            if (refreshThrows) throw std::runtime_error("offline");
        };
        return d;
    }

    void drawFrame()
    {
        auto due = std::move(frame);
        frame.clear();
        for (auto& fn : due) fn();
    }
    void nextTurn()
    {
        auto due = std::move(turn);
        turn.clear();
        for (auto& fn : due) fn();
    }
    void unmount() { logic.reset(); }
};

} // namespace

class TestHomeController : public QObject {
    Q_OBJECT

private slots:
    void tapDecidesByState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("autoMode");
        QTest::addColumn<bool>("hasRegion");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        const QString ask = "info:请先选择服务器";
        // Busy states ignore the tap whatever the selection.
        QTest::newRow("fetching nodes") << State(State::FetchingNodes{}) << true << true << none;
        QTest::newRow("fetching configs") << State(State::FetchingConfigs{}) << false << true << none;
        QTest::newRow("connecting") << State(State::Connecting{}) << true << false << none;
        QTest::newRow("disconnecting") << State(State::Disconnecting{}) << false << false << none;
        // Connected disconnects in either mode.
        QTest::newRow("connected, auto") << State(State::Connected{}) << true << true << QStringList{"disconnect"};
        QTest::newRow("connected, manual, no region")
            << State(State::Connected{}) << false << false << QStringList{"disconnect"};
        // Idle states connect in the stored mode.
        QTest::newRow("initial, auto") << State(State::Initial{}) << true << false << QStringList{"connectAuto"};
        QTest::newRow("disconnected, manual")
            << State(State::Disconnected{}) << false << true << QStringList{"connect"};
        QTest::newRow("disconnected, no region") << State(State::Disconnected{}) << false << false << QStringList{ask};
        // Failures are cleared first, then connect as from idle.
        QTest::newRow("error, auto") << State(State::Error{vpn::failure::Step::nodeFetchFailed}) << true << true
                                     << QStringList{"clearOverride", "connectAuto"};
        QTest::newRow("error, no region") << State(State::Error{vpn::failure::Step::nodeFetchFailed}) << false << false
                                          << QStringList{"clearOverride", ask};
        QTest::newRow("permission, manual")
            << State(State::PermissionError{40043, "m"}) << false << true << QStringList{"clearOverride", "connect"};
    }
    void tapDecidesByState()
    {
        QFETCH(State, state);
        QFETCH(bool, autoMode);
        QFETCH(bool, hasRegion);
        QFETCH(QStringList, calls);
        Page page;
        page.autoMode = autoMode;
        page.hasRegion = hasRegion;
        page.logic->handleToggle(state);
        QCOMPARE(page.calls, calls);
    }

    void startupRunsInOrderWithItsWaits()
    {
        Page page;
        auto running = page.logic->runHomeStartupChecks();
        // Regions and the reset start at once; the version check waits 1 s.
        QCOMPARE(page.calls, (QStringList{"loadRegions", "resetConfig"}));
        page.clock.advance(Millis(999));
        QCOMPARE(page.calls.size(), 2);
        page.clock.advance(Millis(1));
        QCOMPARE(page.calls,
                 (QStringList{"loadRegions", "resetConfig", "versionCheck", "versionCheckDone", "freeCheck"}));
        QVERIFY(running.isReady());
        // The guide runs on after the sequence ended: 1800 ms, then the preference.
        page.clock.advance(Millis(1799));
        QCOMPARE(page.calls.size(), 5);
        page.clock.advance(Millis(1));
        QCOMPARE(page.calls.mid(5), (QStringList{"readGuidePref", "inviteDialog"}));
        QVERIFY(page.logic->inviteDialogOpen());
    }

    void startupWaitsForAnOpenUpdateDialog()
    {
        Page page;
        page.versionGate = std::make_shared<Latch>();
        auto running = page.logic->runHomeStartupChecks();
        page.clock.advance(Millis(1000));
        page.clock.advance(Millis(60'000));
        QVERIFY(!page.calls.contains("freeCheck"));
        page.versionGate->fire();
        QVERIFY(page.calls.contains("freeCheck"));
        page.clock.advance(Millis(10'000));
        QVERIFY(running.isReady());
    }

    // Each row: where the version dialog is found open, or the page leaves.
    void startupStopsEarly_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QStringList>("calls");
        const QStringList begun{"loadRegions", "resetConfig"};
        const QStringList checked = begun + QStringList{"versionCheck", "versionCheckDone"};
        QTest::newRow("gone during the first wait") << "unmountBeforeCheck" << begun;
        QTest::newRow("update dialog still visible after the check") << "dialogAfterCheck" << checked;
        QTest::newRow("gone while the update dialog was open") << "unmountDuringCheck" << checked;
        QTest::newRow("update dialog after the free check") << "dialogAfterFree" << checked + QStringList{"freeCheck"};
    }
    void startupStopsEarly()
    {
        QFETCH(QString, when);
        QFETCH(QStringList, calls);
        Page page;
        if (when == "unmountDuringCheck") page.versionGate = std::make_shared<Latch>();
        if (when == "dialogAfterFree") page.onFreeCheck = [&page] { page.versionDialog = true; };
        auto running = page.logic->runHomeStartupChecks();
        if (when == "unmountBeforeCheck") page.unmount();
        if (when == "dialogAfterCheck") page.versionDialog = true;
        page.clock.advance(Millis(1000));
        if (when == "unmountDuringCheck") {
            page.unmount();
            page.versionGate->fire();
        }
        page.clock.advance(Millis(10'000));
        QVERIFY(running.isReady());
        QCOMPARE(page.calls, calls);
    }

    void versionCheckErrorsAreSwallowed()
    {
        Page page;
        HomeDeps d = page.deps();
        d.silentCheckForUpdate = []() -> QCoro::Task<> {
            throw std::runtime_error("boom");
            co_return;
        };
        page.logic = std::make_unique<HomeController>(d);
        auto running = page.logic->runHomeStartupChecks();
        page.clock.advance(Millis(1000));
        QVERIFY(page.calls.contains("freeCheck"));
        page.clock.advance(Millis(10'000));
        QVERIFY(running.isReady()); // the rest of the checks ran after the failed one
    }

    // Each row sets one condition before the guide's 1800 ms end (or just after its
    // preference was read) and says whether the dialog opens.
    void guideConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("shows");
        QTest::newRow("nothing in the way") << "" << true;
        QTest::newRow("hidden for good") << "hidden" << false;
        QTest::newRow("another page or dialog on top") << "covered" << false;
        QTest::newRow("drawer open") << "drawer" << false;
        QTest::newRow("update dialog") << "version" << false;
        QTest::newRow("free membership checking") << "checking" << false;
        QTest::newRow("free membership eligible") << "eligible" << false;
        QTest::newRow("free membership claiming") << "claiming" << false;
        QTest::newRow("free membership claimed") << "claimed" << true;
        QTest::newRow("page gone") << "unmount" << false;
        QTest::newRow("covered while reading the preference") << "coveredOnRead" << false;
        QTest::newRow("drawer opened while reading the preference") << "drawerOnRead" << false;
    }
    void guideConditions()
    {
        QFETCH(QString, condition);
        QFETCH(bool, shows);
        Page page;
        HomeDeps d = page.deps();
        d.inviteGuideHidden = [&page, condition]() -> QCoro::Task<bool> {
            page.calls << "readGuidePref";
            if (condition == "coveredOnRead") page.routeCurrent = false;
            if (condition == "drawerOnRead") page.drawerOpen = true;
            co_return bool(page.guideHidden);
        };
        page.logic = std::make_unique<HomeController>(d);
        auto guide = page.logic->maybeShowInviteMemberGuide();
        page.guideHidden = condition == "hidden";
        page.routeCurrent = condition != "covered";
        page.drawerOpen = condition == "drawer";
        page.versionDialog = condition == "version";
        if (condition == "checking") page.phase = FreeMemberPhase::checking;
        if (condition == "eligible") page.phase = FreeMemberPhase::eligible;
        if (condition == "claiming") page.phase = FreeMemberPhase::claiming;
        page.clock.advance(Millis(1799));
        QVERIFY(!page.calls.contains("inviteDialog"));
        if (condition == "unmount") page.unmount();
        page.clock.advance(Millis(1));
        QCOMPARE(page.calls.contains("inviteDialog"), shows);
        QVERIFY(guide.isReady() != shows);
    }

    void guideActions()
    {
        Page page;
        auto guide = page.logic->maybeShowInviteMemberGuide();
        page.clock.advance(Millis(1800));
        QVERIFY(page.logic->inviteDialogOpen());

        // "Invite" opens the campaign on the next loop turn, not at once.
        page.logic->inviteDialogInvite();
        QVERIFY(!page.calls.contains("openInvite"));
        // The rest of a double click opens nothing more.
        page.logic->inviteDialogInvite();
        page.nextTurn();
        QCOMPARE(page.calls.count("openInvite"), 1);

        page.logic->inviteDialogNeverPrompt();
        QVERIFY(page.guideHidden);
        page.logic->inviteDialogClosed();
        QVERIFY(guide.isReady());
        QVERIFY(!page.logic->inviteDialogOpen());

        // Offered again after the next start only when not hidden: now it is.
        auto again = page.logic->maybeShowInviteMemberGuide();
        page.clock.advance(Millis(1800));
        QCOMPARE(page.calls.count("inviteDialog"), 1);
    }

    void guideInviteAfterThePageWentOpensNothing()
    {
        Page page;
        auto guide = page.logic->maybeShowInviteMemberGuide();
        page.clock.advance(Millis(1800));
        page.logic->inviteDialogInvite();
        page.unmount();
        QVERIFY(guide.isReady());
        page.nextTurn();
        QVERIFY(!page.calls.contains("openInvite"));
    }

    // A wish that could not be stored is reported (the dialog stays open), not thrown.
    void neverPromptReportsAFailedWrite()
    {
        Page page;
        page.guideWriteFails = true;
        QVERIFY(!page.logic->inviteDialogNeverPrompt());
        QCOMPARE(page.calls, QStringList{"hideGuide"});
        QVERIFY(!page.guideHidden);
        page.guideWriteFails = false;
        QVERIFY(page.logic->inviteDialogNeverPrompt());
        QVERIFY(page.guideHidden);
    }

    // Steps: "E<minutes>" eligible, "C" checking, "N" not eligible, "F" a frame, "covered",
    // "uncovered", "version", "unmount".
    void claimDialog_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("into eligible shows once") << QStringList{"C", "E30", "F"} << QStringList{"claimDialog:30"};
        QTest::newRow("nothing before the frame") << QStringList{"E30"} << QStringList{};
        QTest::newRow("eligible again without leaving shows nothing")
            << QStringList{"E30", "F", "E45", "F"} << QStringList{"claimDialog:30"};
        QTest::newRow("leaving and returning shows again")
            << QStringList{"E30", "F", "N", "E60", "F"} << QStringList{"claimDialog:30", "claimDialog:60"};
        QTest::newRow("covered at the frame: skipped, not offered later")
            << QStringList{"covered", "E30", "F", "uncovered", "F"} << QStringList{};
        QTest::newRow("update dialog at the frame") << QStringList{"version", "E30", "F"} << QStringList{};
        QTest::newRow("page gone before the frame") << QStringList{"E30", "unmount", "F"} << QStringList{};
    }
    void claimDialog()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, dialogs);
        Page page;
        for (const QString& step : steps) {
            if (step == "F") page.drawFrame();
            else if (step == "C" && page.logic) page.logic->onFreeMemberChanged(FreeMemberPhase::checking, 0);
            else if (step == "N" && page.logic) page.logic->onFreeMemberChanged(FreeMemberPhase::other, 0);
            else if (step.startsWith('E') && page.logic)
                page.logic->onFreeMemberChanged(FreeMemberPhase::eligible, step.mid(1).toInt());
            else if (step == "covered") page.routeCurrent = false;
            else if (step == "uncovered") page.routeCurrent = true;
            else if (step == "version") page.versionDialog = true;
            else if (step == "unmount") page.unmount();
        }
        QCOMPARE(page.calls, dialogs);
    }

    void claimDialogNotForTheStateFoundAtStart()
    {
        Page page;
        page.logic->setInitialFreeMemberPhase(FreeMemberPhase::eligible);
        page.logic->onFreeMemberChanged(FreeMemberPhase::eligible, 30);
        page.drawFrame();
        QCOMPARE(page.calls, QStringList{});
    }

    void permissionDialogMapsCodes_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("group");
        QTest::newRow("40041") << qint64(40041) << "-";
        QTest::newRow("40042") << qint64(40042) << "100";
        QTest::newRow("40043") << qint64(40043) << "200";
        QTest::newRow("40044") << qint64(40044) << "50";
        QTest::newRow("40045") << qint64(40045) << "-";
        QTest::newRow("other") << qint64(123) << "-";
    }
    void permissionDialogMapsCodes()
    {
        QFETCH(qint64, code);
        QFETCH(QString, group);
        Page page;
        page.logic->onConnectionChanged(State(State::PermissionError{code, "需要会员"}));
        QCOMPARE(page.calls, QStringList{});
        page.drawFrame();
        QCOMPARE(page.calls, QStringList{QStringLiteral("permissionDialog:%1:需要会员:%2").arg(code).arg(group)});
    }

    void permissionDialogOnlyForRefusalsWhileMounted()
    {
        Page page;
        page.logic->onConnectionChanged(State(State::Error{vpn::failure::Step::nodeFetchFailed}));
        page.logic->onConnectionChanged(State(State::Connected{}));
        page.drawFrame();
        QCOMPARE(page.calls, QStringList{});
        page.logic->onConnectionChanged(State(State::PermissionError{40042, "m"}));
        page.unmount();
        page.drawFrame();
        QCOMPARE(page.calls, QStringList{});
    }

    void upgradeClearsThenOpensTheMembershipPage()
    {
        Page page;
        page.logic->upgradeFromPermissionDialog(200);
        page.logic->upgradeFromPermissionDialog(std::nullopt);
        QCOMPARE(page.calls, (QStringList{"clearOverride", "pushVip:200", "clearOverride", "pushVip:-"}));
    }

    void userSyncRetry()
    {
        Page page;
        page.refreshGate = std::make_shared<Latch>();
        QSignalSpy changes(page.logic.get(), &HomeController::userSyncRetryingChanged);
        auto first = page.logic->handleUserSyncRetry(page.logic->enterUserSyncRetry());
        QVERIFY(page.logic->userSyncRetrying());
        // A second tap while one runs does nothing.
        auto second = page.logic->handleUserSyncRetry(page.logic->enterUserSyncRetry());
        QVERIFY(second.isReady());
        QCOMPARE(page.calls.count("refresh"), 1);
        page.refreshGate->fire();
        QVERIFY(!page.logic->userSyncRetrying());
        QCOMPARE(changes.count(), 2);

        // A failed refresh still clears the mark and can be tried again, by a later gesture: the
        // rest of the double click that met a fast failure sends nothing.
        page.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.refreshGate.reset();
        page.refreshThrows = true;
        auto failing = page.logic->handleUserSyncRetry(page.logic->enterUserSyncRetry());
        QVERIFY(failing.isReady());
        QVERIFY(!page.logic->userSyncRetrying());
        auto sameGesture = page.logic->handleUserSyncRetry(page.logic->enterUserSyncRetry());
        QCOMPARE(page.calls.count("refresh"), 2);
        page.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        auto again = page.logic->handleUserSyncRetry(page.logic->enterUserSyncRetry());
        QCOMPARE(page.calls.count("refresh"), 3);
    }
};

QTEST_GUILESS_MAIN(TestHomeController)
#include "tst_home_controller.moc"
