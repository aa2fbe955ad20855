#pragma once

#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tavrel::test {

/// Ends a test run whose main thread has stopped turning its event loop for `limit`: a call
/// that never returns (a library waiting on a child process that never answers, a lock) then
/// fails at once with a line that says so, instead of running out the test runner's clock with
/// nothing to show. Every wait of the tests turns the event loop, so only a real stall trips it.
/// Made on the main thread once its application object exists; lives for the whole run.
class StallWatchdog {
public:
    explicit StallWatchdog(std::chrono::seconds limit) : m_limit(limit)
    {
        m_beat.setInterval(500);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_lastBeat = Clock::now().time_since_epoch().count(); });
        m_beat.start();
        m_watcher = std::thread([this] { watch(); });
    }
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;
    ~StallWatchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watcher.join();
    }

private:
    using Clock = std::chrono::steady_clock;

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; })) {
            const auto last = Clock::time_point(Clock::duration(m_lastBeat.load()));
            const auto stalled = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - last);
            if (stalled < m_limit) continue;
            std::fprintf(stderr,
                         "FAIL!  : the test's main thread has not returned to its event loop for %lld s "
                         "(a call that never returns); the run ends here\n",
                         static_cast<long long>(stalled.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    std::chrono::seconds m_limit;
    QTimer m_beat;
    std::atomic<Clock::rep> m_lastBeat{Clock::now().time_since_epoch().count()};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watcher;
};

} // namespace tavrel::test
