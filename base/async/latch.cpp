#include "latch.h"

#include <algorithm>
#include <mutex>

namespace tavrel {

namespace {
struct PendingWaits {
    std::mutex lock;
    std::vector<Latch*> latches;
    bool ended = false;
};

PendingWaits& pending()
{
    static PendingWaits waits;
    return waits;
}
} // namespace

namespace detail {
void rememberWait(Latch* latch)
{
    PendingWaits& p = pending();
    const std::lock_guard hold(p.lock);
    p.latches.push_back(latch);
}

void forgetWait(Latch* latch)
{
    PendingWaits& p = pending();
    const std::lock_guard hold(p.lock);
    const auto found = std::find(p.latches.rbegin(), p.latches.rend(), latch);
    if (found != p.latches.rend()) p.latches.erase(std::next(found).base());
}

bool waitsEnded()
{
    PendingWaits& p = pending();
    const std::lock_guard hold(p.lock);
    return p.ended;
}
} // namespace detail

void endPendingWaits()
{
    PendingWaits& p = pending();
    {
        const std::lock_guard hold(p.lock);
        p.ended = true;
    }
    // One at a time, the lock released: a waiter that unwinds frees (and forgets) other
    // latches, and one that catches the error and waits again ends at once.
    for (;;) {
        Latch* latch = nullptr;
        {
            const std::lock_guard hold(p.lock);
            if (p.latches.empty()) return;
            latch = p.latches.back();
            p.latches.pop_back();
        }
        latch->m_remembered = false;
        latch->release(true);
    }
}

} // namespace tavrel
