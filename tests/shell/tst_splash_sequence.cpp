#include <QTest>

#include "base/async/latch.h"
#include "app/feature/splash/notifier/splash_sequence.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::splash;

namespace {

/// A gate whose first check ends when the test says, with the verdict the test gives.
class FakeGate final : public SplashGate {
public:
    GateState verdict = GateState::ok;
    bool holdCheck = false;
    bool failCheck = false;
    int checks = 0;
    int retries = 0;
    Latch checkDone;

    QCoro::Task<> ensure() override
    {
        ++checks;
        if (holdCheck) co_await checkDone.wait();
        if (failCheck) {
            failCheck = false;
            throw std::runtime_error("connectivity query failed");
        }
        set(verdict);
    }
    GateState state() const override { return m_state; }
    QCoro::Task<> retry() override
    {
        ++retries;
        co_return;
    }
    void set(GateState s)
    {
        m_state = s;
        emit stateChanged();
    }

private:
    GateState m_state = GateState::checking;
};

struct CountingFrame final : FirstFrame {
    int releases = 0;
    void release() override { ++releases; }
};

/// One run of the sequence on a fake clock, with everything it touches recorded.
struct Fixture {
    FakeClock clock;
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    std::shared_ptr<CountingFrame> frame = std::make_shared<CountingFrame>();
    bool loggedIn = false;
    bool faceA = false;
    int reports = 0;
    int hides = 0;
    bool done = false;
    std::unique_ptr<QObject> page = std::make_unique<QObject>();

    void start()
    {
        SplashSequenceDeps deps{
            &clock, gate, frame, [this] { return loggedIn; }, [this] { ++reports; }, [this] { ++hides; }, faceA};
        run(QPointer<QObject>(page.get()), std::move(deps));
    }

private:
    QCoro::Task<> run(QPointer<QObject> p, SplashSequenceDeps deps)
    {
        co_await runSplashSequence(p, std::move(deps));
        done = true;
    }
};

} // namespace

class TestSplashSequence : public QObject {
    Q_OBJECT
private slots:
    void networkAtOnce()
    {
        test::LogCapture log;
        Fixture f;
        f.start();
        // Released right after the check, then 1.5 s on screen.
        QCOMPARE(f.frame->releases, 1);
        f.clock.advance(Millis(1499));
        QCOMPARE(f.hides, 0);
        f.clock.advance(Millis(1));
        QCOMPARE(f.hides, 1);
        QVERIFY(f.done);
        QCOMPARE(f.reports, 0); // signed out: no device report
        QCOMPARE(log.messages("app"),
                 (QStringList{QStringLiteral("🚀 B面启动页初始化..."),
                              QStringLiteral("✅ B面启动页初始化完成，隐藏 splash...")}));
    }

    // Face A's page: its own lines, its frame out after the first check even when blocked
    // (the overlay with "重试" shows), and no device report even when signed in.
    void faceAOfflineThenOnline()
    {
        test::LogCapture log;
        Fixture f;
        f.faceA = true;
        f.loggedIn = true;
        f.gate->verdict = GateState::blocked;
        f.start();
        QCOMPARE(f.frame->releases, 1);
        f.clock.advance(Millis(5000));
        QCOMPARE(f.hides, 0);
        f.gate->set(GateState::ok);
        f.clock.advance(Millis(300 + 1500));
        QCOMPARE(f.hides, 1);
        QCOMPARE(f.reports, 0);
        QCOMPARE(log.messages("app"),
                 (QStringList{QStringLiteral("🚀 A面启动页初始化..."),
                              QStringLiteral("✅ A面启动页初始化完成，隐藏 splash...")}));
    }

    void signedInStartsTheDeviceReport()
    {
        Fixture f;
        f.loggedIn = true;
        f.start();
        f.clock.advance(Millis(1500));
        QCOMPARE(f.reports, 1);
        QCOMPARE(f.hides, 1);
    }

    void blockedThenOpens()
    {
        Fixture f;
        f.gate->verdict = GateState::blocked;
        f.start();
        // The frame goes out after the first check even though the network is down, so the
        // no-network overlay is on screen.
        QCOMPARE(f.frame->releases, 1);
        f.clock.advance(Millis(60'000));
        QCOMPARE(f.hides, 0);
        QVERIFY(!f.done);

        // The gate opens between two polls: seen at the next 300 ms poll, then 1.5 s more.
        f.clock.advance(Millis(100));
        f.gate->set(GateState::ok);
        f.clock.advance(Millis(199));
        f.clock.advance(Millis(1)); // the poll at 300 ms sees it
        f.clock.advance(Millis(1499));
        QCOMPARE(f.hides, 0);
        f.clock.advance(Millis(1));
        QCOMPARE(f.hides, 1);
        QCOMPARE(f.frame->releases, 1);
    }

    void slowFirstCheckHoldsTheFrame()
    {
        Fixture f;
        f.gate->holdCheck = true;
        f.start();
        f.clock.advance(Millis(10'000));
        QCOMPARE(f.frame->releases, 0);
        f.gate->checkDone.fire();
        QCOMPARE(f.frame->releases, 1);
        f.clock.advance(Millis(1500));
        QCOMPARE(f.hides, 1);
    }

    void pageGoneWhileBlocked()
    {
        Fixture f;
        f.gate->verdict = GateState::blocked;
        f.start();
        f.clock.advance(Millis(900));
        f.page.reset();
        f.clock.advance(Millis(300));
        QVERIFY(f.done);
        f.gate->set(GateState::ok);
        f.clock.advance(Millis(5000));
        QCOMPARE(f.hides, 0);
    }

    void pageGoneDuringTheLastWait()
    {
        test::LogCapture log;
        Fixture f;
        f.loggedIn = true;
        f.start();
        f.clock.advance(Millis(700));
        f.page.reset();
        f.clock.advance(Millis(800));
        QVERIFY(f.done);
        QCOMPARE(f.hides, 0);
        QCOMPARE(f.reports, 0);
        QVERIFY(log.messages("app").contains(QStringLiteral("⚠️ Widget 已被 dispose，跳过隐藏 splash")));
    }

    void failedCheckIsTriedAgain()
    {
        test::LogCapture log;
        Fixture f;
        f.gate->failCheck = true;
        f.start();
        // The failure is logged and the screen shows while the check waits to run again.
        QCOMPARE(f.frame->releases, 1);
        QCOMPARE(f.gate->checks, 1);
        QVERIFY(log.messages("app").contains(QStringLiteral("splash: network check failed")));
        f.clock.advance(Millis(3000));
        QCOMPARE(f.gate->checks, 2);
        f.clock.advance(Millis(1500));
        QCOMPARE(f.hides, 1);
    }
};

QTEST_GUILESS_MAIN(TestSplashSequence)
#include "tst_splash_sequence.moc"
