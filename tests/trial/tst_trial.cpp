// The trial offer: what the service says decides every state; the pages' claim action, its
// toasts and the success page follow only a grant the service confirmed.
#include <QTest>

#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/feature/trial/data/trial_grant_source.h"
#include "app/feature/trial/notifier/trial_notifier.h"
#include "app/feature/trial/notifier/trial_page_controller.h"
#include "base/time/container_clock.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::trial;
using free_member::FreeMemberClaimResult;
using free_member::FreeMemberClaimStatus;

namespace {

/// The service's gift as a test scripts it: answers after `delay` on the clock; counts claims.
class ScriptedGrants final : public TrialGrantSource {
public:
    explicit ScriptedGrants(Clock& clock) : m_clock(&clock) { }

    api::Result<FreeMemberClaimStatus> offer{FreeMemberClaimStatus{true, 4320}};
    api::Result<FreeMemberClaimResult> claimAnswer{FreeMemberClaimResult{true, 4320, 0}};
    Millis delay{0};
    int statusCalls = 0;
    int claimCalls = 0;
    /// Once granted, the service refuses: what the stand-in and the real service do.
    bool refuseAfterGrant = true;

    QCoro::Task<api::Result<FreeMemberClaimStatus>> status() override
    {
        ++statusCalls;
        if (delay.count() > 0) co_await m_clock->sleep(delay);
        co_return api::Result<FreeMemberClaimStatus>(statusAnswer());
    }
    QCoro::Task<api::Result<FreeMemberClaimResult>> claim() override
    {
        ++claimCalls;
        if (delay.count() > 0) co_await m_clock->sleep(delay);
        const api::Result<FreeMemberClaimResult> answer = claimAnswer;
        if (answer && answer->claimed && refuseAfterGrant) {
            granted = true;
            claimAnswer = FreeMemberClaimResult{false, 0, 0};
        }
        co_return api::Result<FreeMemberClaimResult>(answer);
    }

    bool granted = false;

private:
    api::Result<FreeMemberClaimStatus> statusAnswer() const
    {
        if (granted) return FreeMemberClaimStatus{false, 0};
        return offer;
    }
    Clock* m_clock;
};

api::ResponseFailure transportFailure()
{
    return api::ResponseFailure::unexpected(QStringLiteral("connection refused"));
}

} // namespace

class TestTrial : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    std::shared_ptr<ScriptedGrants> m_grants;
    std::shared_ptr<Router> m_router;
    std::unique_ptr<di::Container> m_c;

    QString stateText() { return toString(m_c->read(trialNotifierProvider)); }

private slots:
    void init()
    {
        m_grants = std::make_shared<ScriptedGrants>(m_clock);
        m_router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
        m_c = std::make_unique<di::Container>(std::vector<di::Override>{
            clockProvider.overrideWithValue(&m_clock),
            trialGrantSourceProvider.overrideWithValue(std::shared_ptr<TrialGrantSource>(m_grants)),
            appRouterProvider.overrideWithValue(m_router),
        });
        useClockOf(*m_c);
    }
    void cleanup()
    {
        // Let every wait end before the clock's owner goes.
        m_clock.advance(Millis(10'000));
        QCoreApplication::processEvents();
        m_c.reset();
        m_router.reset();
        m_grants.reset();
    }

    // The status arrives 500 ms after the notifier was made; the service's answer picks the state.
    void statusCheck_data()
    {
        QTest::addColumn<int>("canClaim");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three days") << 1 << 4320 << false << "TrialState.available(daysRemaining: 3, isNewUser: true)";
        QTest::newRow("thirty minutes") << 1 << 30 << false
                                        << "TrialState.available(daysRemaining: 0, isNewUser: true)";
        QTest::newRow("already given") << 0 << 0 << false << "TrialState.expired()";
        QTest::newRow("service down") << 1 << 30 << true
                                      << "TrialState.error(message: 检查试用状态失败: connection refused)";
    }
    void statusCheck()
    {
        QFETCH(int, canClaim);
        QFETCH(int, minutes);
        QFETCH(bool, fails);
        QFETCH(QString, expected);
        m_grants->offer = fails ? api::Result<FreeMemberClaimStatus>(std::unexpected(transportFailure()))
                                : api::Result<FreeMemberClaimStatus>(FreeMemberClaimStatus{canClaim != 0, minutes});
        auto keep = m_c->listen(trialNotifierProvider, [](const TrialState&) {});
        m_clock.advance(Millis(499));
        QCoreApplication::processEvents();
        QCOMPARE(stateText(), QStringLiteral("TrialState.initial()"));
        QCOMPARE(m_grants->statusCalls, 0);
        m_clock.advance(Millis(1));
        QCoreApplication::processEvents();
        QCOMPARE(m_grants->statusCalls, 1);
        QCOMPARE(stateText(), expected);
    }

    // What the page shows under its claim button comes from the service's answer: the button's
    // word, the line beneath and whether the button is faded, before the answer and after each kind.
    void claimButtonFollowsTheAnswer_data()
    {
        QTest::addColumn<int>("answer"); // 0 offered, 1 not this account's, 2 check failed, 3 none yet
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("offered") << 0 << "立即领取"
                                 << "每个账号仅可领取一次" << false;
        QTest::newRow("claimed before or a member") << 1 << "不可领取" << kTrialUnavailableText << true;
        QTest::newRow("check failed") << 2 << "不可领取"
                                      << "检查试用状态失败: connection refused" << true;
        QTest::newRow("still checking") << 3 << "不可领取" << kTrialCheckingText << true;
    }
    void claimButtonFollowsTheAnswer()
    {
        QFETCH(int, answer);
        QFETCH(QString, label);
        QFETCH(QString, note);
        QFETCH(bool, dimmed);
        m_grants->offer = answer == 2 ? api::Result<FreeMemberClaimStatus>(std::unexpected(transportFailure()))
                                      : api::Result<FreeMemberClaimStatus>(FreeMemberClaimStatus{answer != 1, 30});
        TrialPageController page;
        page.setContainer(m_c.get());
        if (answer != 3) m_clock.advance(Millis(500));
        QCoreApplication::processEvents();
        QCOMPARE(page.claimLabel(), label);
        QCOMPARE(page.claimNote(), note);
        QCOMPARE(page.claimDimmed(), dimmed);
    }

    // A claim: loading at once, the request after 2 s, the outcome 2.5 s after the call; only a
    // grant the service confirmed is a success, with the service's own duration and expiry.
    void claimOutcomes_data()
    {
        QTest::addColumn<int>("answer"); // 0 granted, 1 refused, 2 failed
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        QTest::newRow("granted") << 0 << true << "claimed";
        QTest::newRow("refused") << 1 << false << "TrialState.expired()";
        QTest::newRow("failed") << 2 << false << "TrialState.available(daysRemaining: 3, isNewUser: true)";
    }
    void claimOutcomes()
    {
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QString, after);
        const qint64 expireAt = 1'900'000'000;
        if (answer == 0) m_grants->claimAnswer = FreeMemberClaimResult{true, 4320, expireAt};
        if (answer == 1) m_grants->claimAnswer = FreeMemberClaimResult{false, 0, 0};
        if (answer == 2) m_grants->claimAnswer = std::unexpected(transportFailure());
        auto keep = m_c->listen(trialNotifierProvider, [](const TrialState&) {});
        m_clock.advance(Millis(500));
        QCoreApplication::processEvents();

        auto notifier = m_c->notifier(trialNotifierProvider);
        const QDateTime called = QDateTime::fromMSecsSinceEpoch(m_clock.epochMs());
        test::Started<bool> claim(notifier->claimTrial());
        QCOMPARE(stateText(), QStringLiteral("TrialState.loading()"));
        // A second claim while one runs sends nothing.
        QCOMPARE(test::runOnClock(notifier->claimTrial(), m_clock), false);
        m_clock.advance(Millis(1999));
        QCOMPARE(m_grants->claimCalls, 0);
        m_clock.advance(Millis(1));
        QCOMPARE(m_grants->claimCalls, 1);
        m_clock.advance(Millis(499));
        QCoreApplication::processEvents();
        QVERIFY(!claim.done());
        m_clock.advance(Millis(1));
        QCoreApplication::processEvents();
        QVERIFY(claim.done());
        QCOMPARE(claim.take(), result);
        if (answer == 0) {
            const TrialState state = m_c->read(trialNotifierProvider);
            const auto* claimed = std::get_if<TrialClaimed>(&state);
            QVERIFY(claimed);
            QCOMPARE(claimed->durationMinutes, 4320);
            QCOMPARE(claimed->daysRemaining, 3);
            QCOMPARE(claimed->claimedAt, called.addMSecs(2000));
            QCOMPARE(claimed->expiresAt, QDateTime::fromSecsSinceEpoch(expireAt));
            QCOMPARE(m_c->read(lastTrialGrantProvider)->durationMinutes, 4320);
        } else {
            QCOMPARE(stateText(), after);
            QVERIFY(!m_c->read(lastTrialGrantProvider).has_value());
        }
    }

    // Before the offer stands, and after a grant, a claim sends nothing.
    void claimOnlyFromAvailable()
    {
        auto keep = m_c->listen(trialNotifierProvider, [](const TrialState&) {});
        auto notifier = m_c->notifier(trialNotifierProvider);
        QCOMPARE(test::runOnClock(notifier->claimTrial(), m_clock, {.step = Millis(1), .maxSteps = 10}), false);
        QCOMPARE(m_grants->claimCalls, 0);
        m_clock.advance(Millis(500));
        QCoreApplication::processEvents();
        QCOMPARE(test::runOnClock(notifier->claimTrial(), m_clock), true);
        QCOMPARE(test::runOnClock(notifier->claimTrial(), m_clock), false);
        QCOMPARE(m_grants->claimCalls, 1);
    }

    // The page: loading toast, the granted duration, the success page a second later; a second
    // visit asks the service again and a second claim is refused by it, not by this side.
    void pageClaimsThroughTheService()
    {
        m_grants->claimAnswer = FreeMemberClaimResult{true, 30, 0};
        m_grants->offer = FreeMemberClaimStatus{true, 30};
        test::ToastRecorder toasts;
        {
            TrialPageController page;
            page.setContainer(m_c.get());
            m_clock.advance(Millis(500));
            QCoreApplication::processEvents();
            QCOMPARE(page.offerTitle(), QStringLiteral("30分钟VIP会员体验"));
            QCOMPARE(page.validityText(), QStringLiteral("领取后30分钟内有效"));
            page.claimTrial();
            QVERIFY(page.claiming());
            page.claimTrial(); // ignored while claiming
            QVERIFY(test::advanceUntil(m_clock, [&] { return !page.claiming(); }));
            QCOMPARE(toasts.all(),
                     (QStringList{QStringLiteral("loading: 正在领取..."),
                                  QStringLiteral("success: 恭喜！30分钟VIP会员已到账")}));
            QCOMPARE(m_router->location(), QStringLiteral("/"));
            m_clock.advance(Millis(1000));
            QCoreApplication::processEvents();
            QCOMPARE(m_router->location(), QStringLiteral("/trial-success"));

            TrialSuccessPageController success;
            success.setContainer(m_c.get());
            QVERIFY(success.granted());
            QCOMPARE(success.message(), QStringLiteral("恭喜您获得30分钟VIP会员体验特权"));
            QCOMPARE(success.remainingText(), QStringLiteral("剩余时长：30分钟"));
        }
        QCoreApplication::processEvents();
        QVERIFY(!m_c->exists(trialNotifierProvider));

        // A new visit: the service offered the gift but now refuses the claim: the page says that
        // the gift is not this account's, not "try again", and offers no further claim.
        toasts.clear();
        m_grants->granted = false;
        m_grants->offer = FreeMemberClaimStatus{true, 30};
        m_grants->refuseAfterGrant = false;
        TrialPageController again;
        again.setContainer(m_c.get());
        m_clock.advance(Millis(500));
        QCoreApplication::processEvents();
        again.claimTrial();
        QVERIFY(test::advanceUntil(m_clock, [&] { return !again.claiming(); }));
        QCOMPARE(m_grants->claimCalls, 2);
        QCOMPARE(
            toasts.all(),
            (QStringList{QStringLiteral("loading: 正在领取..."), QStringLiteral("error: ") + kTrialUnavailableText}));
        QVERIFY(!again.canClaim());
        m_clock.advance(Millis(2000));
        QCoreApplication::processEvents();
        QCOMPARE(m_router->stack().size(), std::size_t(2));
    }

    // A visit that comes while the last visit's page is still leaving (its exit still runs, so
    // it is not deleted yet) asks the service again: it shows what the service says now, not
    // the gift the last visit saw.
    void aVisitWhileTheLastPageLeavesAsksAgain()
    {
        m_grants->offer = FreeMemberClaimStatus{true, 30};
        auto leaving = std::make_unique<TrialPageController>();
        leaving->setContainer(m_c.get());
        m_clock.advance(Millis(500));
        QCoreApplication::processEvents();
        QCOMPARE(m_grants->statusCalls, 1);
        QCOMPARE(leaving->offerTitle(), QStringLiteral("30分钟VIP会员体验"));

        m_grants->offer = FreeMemberClaimStatus{false, 0};
        TrialPageController coming;
        coming.setContainer(m_c.get());
        leaving.reset();
        m_clock.advance(Millis(500));
        QCoreApplication::processEvents();
        QCOMPARE(m_grants->statusCalls, 2);
        QCOMPARE(coming.offerTitle(), QStringLiteral("VIP会员体验"));

        // An account that claimed before (or a member): the page says so, and a tap sends nothing
        // and reports no failed claim.
        QVERIFY(!coming.canClaim());
        QCOMPARE(coming.claimBlock(), kTrialUnavailableText);
        test::ToastRecorder toasts;
        const int claims = m_grants->claimCalls;
        coming.claimTrial();
        QVERIFY(!coming.claiming());
        m_clock.advance(Millis(3000));
        QCoreApplication::processEvents();
        QCOMPARE(m_grants->claimCalls, claims);
        QCOMPARE(toasts.all(), QStringList{QStringLiteral("info: ") + kTrialUnavailableText});
    }

    // The success page opened with no grant celebrates nothing.
    void successPageWithoutGrant()
    {
        TrialSuccessPageController success;
        success.setContainer(m_c.get());
        QVERIFY(!success.granted());
        QCOMPARE(success.remainingText(), QString());
        QCOMPARE(success.makeConfetti(400).size(), 50);
    }

    void durationTexts_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("days") << 4320 << "3天";
        QTest::newRow("hours") << 120 << "2小时";
        QTest::newRow("minutes") << 30 << "30分钟";
        QTest::newRow("odd") << 1510 << "1510分钟";
        QTest::newRow("negative") << -5 << "0分钟";
    }
    void durationTexts()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(trialDurationText(minutes), text);
    }
};

QTEST_MAIN(TestTrial)
#include "tst_trial.moc"
