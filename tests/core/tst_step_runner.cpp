#include <QTest>

#include "base/bootstrap/step_runner.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

namespace {

QCoro::Task<int> slowValue(Clock& clock, qint64 ms, int value, bool* finished = nullptr)
{
    co_await clock.sleep(Millis(ms));
    if (finished) *finished = true;
    co_return value;
}

QCoro::Task<int> failing(Clock& clock, qint64 ms)
{
    co_await clock.sleep(Millis(ms));
    throw std::runtime_error("disk full");
}

/// Tracks a running coroutine's outcome without an event loop: the fake clock drives it.
template <class T>
struct Tracked {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <class T>
QCoro::Task<> track(QCoro::Task<T> task, Tracked<T>& out)
{
    try {
        out.value = co_await std::move(task);
    } catch (...) {
        out.error = std::current_exception();
    }
    out.done = true;
}

} // namespace

class TestStepRunner : public QObject {
    Q_OBJECT
private slots:
    void stepsRunOneAfterAnotherWithTheirLines()
    {
        test::LogCapture log;
        FakeClock clock;
        StepRunner steps(clock);
        qint64 secondStartedAt = -1;
        auto sequence = [](StepRunner& steps, Clock& clock, qint64& secondStartedAt) -> QCoro::Task<int> {
            const int a = co_await steps.init("first", [&clock] { return slowValue(clock, 120, 1); });
            const int b = co_await steps.init("second", [&clock, &secondStartedAt] {
                secondStartedAt = clock.monotonicMs();
                return slowValue(clock, 30, 2);
            });
            co_return a + b;
        };
        Tracked<int> result;
        auto running = track(sequence(steps, clock, secondStartedAt), result);
        clock.advance(Millis(200));

        QVERIFY(result.done);
        QCOMPARE(*result.value, 3);
        QCOMPARE(secondStartedAt, 120);
        QCOMPARE(log.messages("bootstrap"),
                 (QStringList{"initializing [first]", "[first] initialized in 120ms", "initializing [second]",
                              "[second] initialized in 30ms"}));
        QCOMPARE(log.records()[1].level, logging::LogLevel::Debug);
    }

    void aStepPastItsLimitFailsAtOnceWhileItsWorkGoesOn()
    {
        test::LogCapture log;
        FakeClock clock;
        StepRunner steps(clock);
        bool workFinished = false;
        Tracked<std::optional<int>> result;
        auto running =
            track(steps.safeInit(
                      "api-domain-check", [&] { return slowValue(clock, 8000, 42, &workFinished); }, Millis(5000)),
                  result);

        clock.advance(Millis(4999));
        QVERIFY(!result.done);
        clock.advance(Millis(1));
        QVERIFY(result.done);
        QVERIFY(!result.value->has_value());
        QVERIFY(!workFinished);
        QCOMPARE(log.messages(),
                 (QStringList{"initializing [api-domain-check]", "[api-domain-check] error initializing"}));
        QCOMPARE(log.records()[1].level, logging::LogLevel::Error);
        QVERIFY(log.records()[1].error->find("TimeoutException") != std::string::npos);

        clock.advance(Millis(3000));
        QVERIFY(workFinished);
        QCOMPARE(log.records().size(), size_t(2)); // the late result writes nothing
    }

    void requiredAndOptionalFailures()
    {
        test::LogCapture log;
        FakeClock clock;
        StepRunner steps(clock);

        Tracked<std::optional<int>> optional;
        auto a = track(steps.safeInit("device_id", [&] { return failing(clock, 10); }), optional);
        Tracked<int> required;
        auto b = track(steps.init("preferences", [&] { return failing(clock, 10); }), required);
        clock.advance(Millis(10));

        QVERIFY(optional.done && !optional.error && !optional.value->has_value());
        QVERIFY(required.done && required.error);
        QCOMPARE(QString::fromStdString(describeError(required.error)), QStringLiteral("disk full"));
        QCOMPARE(log.messages(),
                 (QStringList{"initializing [device_id]", "initializing [preferences]",
                              "[device_id] error initializing", "[preferences] error initializing"}));
        QCOMPARE(*log.records()[2].error, std::string("disk full"));
    }
};

QTEST_GUILESS_MAIN(TestStepRunner)
#include "tst_step_runner.moc"
