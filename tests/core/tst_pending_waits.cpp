// The program's end cuts every pending wait short: each coroutine suspended on a latch (a delay
// of the clock, a reply, a dialog) unwinds from its wait with WaitAbandoned, the code after the
// wait does not run (broad handlers let it pass), its frame and the frames awaiting it are freed, and a wait begun while
// unwinding ends at once. Nothing a cut-short wait had tied to its frame (a connection to a
// notifier) outlives the frame. The end is once per process, so one test walks through it in
// order.

#include <QTest>
#include <memory>

#include "base/async/latch.h"
#include "base/di/container.h"
#include "base/time/clock.h"

using namespace tavrel;

namespace {

/// Says when the frame that holds it is freed.
struct Sentinel {
    bool* freed;
    ~Sentinel() { *freed = true; }
};

QCoro::Task<> sleeper(Clock& clock, bool* freed, bool* ranOn)
{
    Sentinel s{freed};
    co_await clock.sleep(Millis(60'000));
    *ranOn = true;
}

QCoro::Task<> caller(QCoro::Task<> inner, bool* freed, std::exception_ptr* error)
{
    Sentinel s{freed};
    try {
        co_await std::move(inner);
    } catch (...) {
        *error = std::current_exception();
    }
}

/// A delay in the two broad handlers the program's code uses; counts what ran after the wait.
QCoro::Task<> broadlyCaught(Clock& clock, int* ranOn)
{
    try {
        try {
            co_await clock.sleep(Millis(60'000));
        } catch (const std::exception&) {
            ++*ranOn;
        }
        ++*ranOn;
        co_await clock.sleep(Millis(60'000));
    } catch (...) {
        rethrowIfAbandoned();
        ++*ranOn;
    }
    ++*ranOn;
}

/// Waits on a latch its owner holds; the first to resume drops the owner (and the latch).
QCoro::Task<> sharer(std::shared_ptr<std::unique_ptr<Latch>> owner, int* abandoned)
{
    Latch& latch = **owner;
    try {
        co_await latch.wait();
    } catch (const WaitAbandoned&) {
        ++*abandoned;
    }
    owner->reset();
}

/// Catches the end and waits again.
QCoro::Task<> stubborn(Latch& latch, int* abandoned, bool* ranOn)
{
    try {
        co_await latch.wait();
    } catch (const WaitAbandoned&) {
        ++*abandoned;
    }
    Latch again;
    try {
        co_await again.wait();
        *ranOn = true;
    } catch (const WaitAbandoned&) {
        ++*abandoned;
    }
}

QCoro::Task<> firedWait(Latch& latch, bool* resumed)
{
    co_await latch.wait();
    *resumed = true;
}

/// A value that comes when `g_slowGate` fires.
Latch* g_slowGate = nullptr;
const di::FutureProvider<QString> slowProvider("slowProvider", [](di::Ref) -> QCoro::Task<QString> {
    co_await g_slowGate->wait();
    co_return QStringLiteral("late");
});

QCoro::Task<> readSlow(di::Container& c, std::exception_ptr* error)
{
    try {
        co_await c.future(slowProvider);
    } catch (...) {
        *error = std::current_exception();
    }
}

bool isAbandoned(const std::exception_ptr& error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WaitAbandoned&) {
        return true;
    } catch (...) { }
    return false;
}

} // namespace

class TestPendingWaits : public QObject {
    Q_OBJECT

private slots:
    void theEndUnwindsEveryPendingWait()
    {
        FakeClock clock;
        // A delay awaited by a caller, and one nobody awaits (started and let go).
        bool innerFreed = false, outerFreed = false, ranOn = false;
        std::exception_ptr callerSaw;
        caller(sleeper(clock, &innerFreed, &ranOn), &outerFreed, &callerSaw);
        bool detachedFreed = false, detachedRanOn = false;
        {
            auto dropped = sleeper(clock, &detachedFreed, &detachedRanOn);
        }
        // Two waiters on one latch; the first to resume frees it.
        auto owner = std::make_shared<std::unique_ptr<Latch>>(std::make_unique<Latch>());
        int sharedAbandoned = 0;
        sharer(owner, &sharedAbandoned);
        sharer(owner, &sharedAbandoned);
        // One that catches the end and waits again; and a latch that fired before the end.
        Latch stubbornLatch;
        int stubbornAbandoned = 0;
        bool stubbornRanOn = false;
        stubborn(stubbornLatch, &stubbornAbandoned, &stubbornRanOn);
        Latch fired;
        fired.fire();
        // A reader of a value still loading: its wait goes first, then the loading itself
        // fails, which tells the notifier's listeners (the reader's wait no longer among them).
        Latch slowGate;
        g_slowGate = &slowGate;
        auto container = std::make_unique<di::Container>();
        std::exception_ptr readerSaw;
        readSlow(*container, &readerSaw);
        // One that takes errors by std::exception and by `catch (...)`, as the program's code does.
        int broadRanOn = 0;
        broadlyCaught(clock, &broadRanOn);
        QCOMPARE(clock.pending(), 3);
        QVERIFY(!innerFreed && !outerFreed && !detachedFreed);

        endPendingWaits();

        QVERIFY(innerFreed && outerFreed && detachedFreed);
        QVERIFY(!ranOn && !detachedRanOn);
        QVERIFY(isAbandoned(callerSaw));
        QCOMPARE(clock.pending(), 0); // the delays' timers went with their frames
        QCOMPARE(sharedAbandoned, 2);
        QVERIFY(!*owner);
        QCOMPARE(stubbornAbandoned, 2);
        QVERIFY(!stubbornRanOn);
        QCOMPARE(broadRanOn, 0);
        QVERIFY(isAbandoned(readerSaw));
        // The loading's own frame unwinds too: it sets no value, not even a failure.
        QVERIFY(container->read(slowProvider).isLoading());
        container.reset();

        // After the end: a new wait ends at once, a fired latch still gives its value, and
        // nothing is left for a later end.
        bool lateFreed = false, lateRanOn = false;
        sleeper(clock, &lateFreed, &lateRanOn);
        QVERIFY(lateFreed && !lateRanOn);
        QCOMPARE(clock.pending(), 0);
        bool resumed = false;
        firedWait(fired, &resumed);
        QVERIFY(resumed);
        endPendingWaits();
    }
};

QTEST_GUILESS_MAIN(TestPendingWaits)
#include "tst_pending_waits.moc"
