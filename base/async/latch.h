#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <vector>

namespace tavrel {

/// Raised from a wait that the program's end cut short: the code after the wait does not
/// run, the frames waiting unwind and are freed. It is no std::exception, so the handlers that
/// take any error by that base let it pass; a `catch (...)` lets it pass by calling
/// rethrowIfAbandoned() first (a source check, broad_catch_check, finds one that does not).
class WaitAbandoned {
public:
    const char* what() const noexcept { return "the program is ending: the wait was abandoned"; }
};
static_assert(!std::is_base_of_v<std::exception, WaitAbandoned>);

/// The first statement of every `catch (...)` but a clean-up that ends by raising whatever it
/// took on (`throw;`): raises the error in hand on when it is an abandoned wait, so no code
/// after such a wait runs in the handler or below it.
inline void rethrowIfAbandoned()
{
    try {
        throw;
    } catch (const WaitAbandoned&) {
        throw;
    } catch (...) { }
}

class Latch;

namespace detail {
/// The process's list of latches with a coroutine suspended on them (see endPendingWaits).
void rememberWait(Latch* latch);
void forgetWait(Latch* latch);
bool waitsEnded();
} // namespace detail

/// Ends every wait on a Latch still pending (its co_await raises WaitAbandoned, so each
/// suspended coroutine unwinds and its frame goes), and from then on every new wait at once.
/// The program's end calls it after its pages are gone and before the container they read
/// goes: whatever work was still waiting then belongs to nobody, and the event loop that
/// would have resumed it is over. A latch that has fired keeps its value.
void endPendingWaits();

/// A one-shot wake-up a coroutine can await. Waiters resume inside fire(), before it
/// returns, so time driven by a fake clock needs no event loop. A resumed waiter may destroy
/// the latch: fire() touches nothing of it after resuming.
class Latch {
public:
    Latch() = default;
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;
    ~Latch()
    {
        if (m_remembered) detail::forgetWait(this);
    }

    void fire() { release(false); }
    bool isDone() const { return m_done; }

    /// `co_await latch.wait()` suspends until fire() (at once when already fired). Raises
    /// WaitAbandoned when the program's end cuts the wait short.
    auto wait()
    {
        struct Awaiter {
            Latch* latch;
            bool abandoned = false;
            bool await_ready() noexcept
            {
                if (latch->m_done) return true;
                abandoned = detail::waitsEnded();
                return abandoned;
            }
            void await_suspend(std::coroutine_handle<> handle)
            {
                latch->m_waiters.push_back({handle, &abandoned});
                if (!latch->m_remembered) {
                    latch->m_remembered = true;
                    detail::rememberWait(latch);
                }
            }
            // Reads only the awaiter, which lives in the waiting frame: the latch may be gone.
            void await_resume() const
            {
                if (abandoned) throw WaitAbandoned();
            }
        };
        return Awaiter{this};
    }

private:
    friend void endPendingWaits();
    struct Waiter {
        std::coroutine_handle<> handle;
        bool* abandoned;
    };

    void release(bool abandon)
    {
        if (m_done) return;
        m_done = true;
        if (m_remembered) {
            m_remembered = false;
            detail::forgetWait(this);
        }
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (const Waiter& w : waiters) *w.abandoned = abandon;
        for (const Waiter& w : waiters) w.handle.resume();
    }

    bool m_done = false;
    bool m_remembered = false;
    std::vector<Waiter> m_waiters;
};

} // namespace tavrel
