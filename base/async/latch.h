#pragma once

#include <coroutine>
#include <vector>

namespace tavrel {

/// A one-shot wake-up a coroutine can await. Waiters resume inside fire(), before it
/// returns, so time driven by a fake clock needs no event loop. A resumed waiter may destroy
/// the latch: fire() touches nothing of it after resuming.
class Latch {
public:
    Latch() = default;
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void fire()
    {
        if (m_done) return;
        m_done = true;
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto handle : waiters) handle.resume();
    }
    bool isDone() const { return m_done; }

    /// `co_await latch.wait()` suspends until fire() (at once when already fired).
    auto wait()
    {
        struct Awaiter {
            Latch* latch;
            bool await_ready() const noexcept { return latch->m_done; }
            void await_suspend(std::coroutine_handle<> handle) { latch->m_waiters.push_back(handle); }
            void await_resume() const noexcept { }
        };
        return Awaiter{this};
    }

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace tavrel
