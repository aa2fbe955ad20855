#include "clock.h"

#include "base/async/latch.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tavrel {

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(Millis delay, std::function<void()> callback) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [firing = m_firing, callback = std::move(callback)] {
            *firing = true;
            callback();
            *firing = false;
        });
        m_timer->start(int(std::max<qint64>(0, delay.count())));
    }
    // The handle may be dropped from inside its own timeout (a coroutine that resumes and
    // ends there): then the timer, which is still emitting, is freed once control is back in
    // the loop. Otherwise it goes now, so a timer cancelled after the loop's last turn (at
    // exit) is not left behind.
    ~QtTimerHandle() override
    {
        if (*m_firing) {
            m_timer->stop();
            m_timer->deleteLater();
        } else {
            delete m_timer;
        }
    }

private:
    std::shared_ptr<bool> m_firing = std::make_shared<bool>(false);
    QTimer* m_timer;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    WallTime now() const override { return std::chrono::system_clock::now(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<TimerHandle> schedule(Millis delay, std::function<void()> callback) override
    {
        return std::make_unique<QtTimerHandle>(delay, std::move(callback));
    }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

qint64 Clock::epochMs() const
{
    return std::chrono::duration_cast<Millis>(now().time_since_epoch()).count();
}

QCoro::Task<> Clock::sleep(Millis delay)
{
    Latch latch;
    auto handle = schedule(delay, [&latch]() { latch.fire(); });
    co_await latch.wait();
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(WallTime start) : m_now(start)
{ }

namespace {
class FakeTimerHandle final : public TimerHandle {
public:
    using Cancel = std::function<void()>;
    explicit FakeTimerHandle(Cancel cancel) : m_cancel(std::move(cancel)) { }
    ~FakeTimerHandle() override { m_cancel(); }

private:
    Cancel m_cancel;
};
} // namespace

std::unique_ptr<TimerHandle> FakeClock::schedule(Millis delay, std::function<void()> callback)
{
    const auto key = std::make_pair(m_monotonic + std::max<qint64>(0, delay.count()), m_seq++);
    m_queue->emplace(key, Entry{std::move(callback)});
    std::weak_ptr<Queue> weak = m_queue;
    return std::make_unique<FakeTimerHandle>([weak, key]() {
        if (auto queue = weak.lock()) queue->erase(key);
    });
}

void FakeClock::advance(Millis by)
{
    const qint64 target = m_monotonic + by.count();
    while (!m_queue->empty() && m_queue->begin()->first.first <= target) {
        auto node = m_queue->extract(m_queue->begin());
        const qint64 due = node.key().first;
        m_now += Millis(due - m_monotonic);
        m_monotonic = due;
        node.mapped().callback();
    }
    m_now += Millis(target - m_monotonic);
    m_monotonic = target;
}

const di::Provider<Clock*> clockProvider("clockProvider", [](di::Ref&) { return &Clock::system(); });

} // namespace tavrel
