#pragma once

#include <memory>
#include <vector>

#include "base/time/clock.h"

namespace tavrel::test {

/// A fake clock that also tells which delays were asked for, so a test can wait until the
/// client sits in a retry pause and then run time forward to exactly its end.
class TestClock final : public Clock {
public:
    struct Timer {
        Millis delay;
        qint64 due;
        std::shared_ptr<bool> live;
    };

    WallTime now() const override { return m_fake.now(); }
    qint64 monotonicMs() const override { return m_fake.monotonicMs(); }
    std::unique_ptr<TimerHandle> schedule(Millis delay, std::function<void()> callback) override
    {
        auto live = std::make_shared<bool>(true);
        m_timers.push_back({delay, m_fake.monotonicMs() + delay.count(), live});
        auto inner = m_fake.schedule(delay, [live, callback = std::move(callback)] {
            *live = false;
            callback();
        });
        return std::make_unique<Handle>(std::move(inner), live);
    }

    void advance(Millis by) { m_fake.advance(by); }

    /// Every delay asked for so far, in order.
    std::vector<qint64> delays() const
    {
        std::vector<qint64> out;
        for (const auto& t : m_timers) out.push_back(t.delay.count());
        return out;
    }
    /// Delays asked for that are at most `max` (retry pauses are 1-3 s, transport limits 15 s).
    std::vector<qint64> delaysUpTo(Millis max) const
    {
        std::vector<qint64> out;
        for (const auto& t : m_timers)
            if (t.delay <= max) out.push_back(t.delay.count());
        return out;
    }
    /// The earliest live timer of at most `max`, if any.
    const Timer* nextLive(Millis max) const
    {
        const Timer* best = nullptr;
        for (const auto& t : m_timers)
            if (*t.live && t.delay <= max && (!best || t.due < best->due)) best = &t;
        return best;
    }
    /// Runs time forward to the end of the earliest live timer of at most `max`; false when none.
    bool fireNext(Millis max)
    {
        const Timer* t = nextLive(max);
        if (!t) return false;
        advance(Millis(std::max<qint64>(0, t->due - monotonicMs())));
        return true;
    }

private:
    class Handle final : public TimerHandle {
    public:
        Handle(std::unique_ptr<TimerHandle> inner, std::shared_ptr<bool> live) : m_inner(std::move(inner)), m_live(live)
        { }
        ~Handle() override { *m_live = false; }

    private:
        std::unique_ptr<TimerHandle> m_inner;
        std::shared_ptr<bool> m_live;
    };

    FakeClock m_fake;
    std::vector<Timer> m_timers;
};

} // namespace tavrel::test
