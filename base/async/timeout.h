#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/time/clock.h"

namespace tavrel {

/// Raised when a wait passes its limit. The work itself is not cancelled.
class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(qint64 limitMs)
        : std::runtime_error("TimeoutException after 0:00:" + seconds(limitMs) + ": Future not completed"),
          m_limitMs(limitMs)
    { }
    qint64 limitMs() const { return m_limitMs; }

private:
    static std::string seconds(qint64 ms)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02lld.%06lld", (long long)(ms / 1000), (long long)(ms % 1000) * 1000);
        return buf;
    }
    qint64 m_limitMs;
};

namespace detail {
template <class T>
struct Outcome {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool timedOut = false;
    Latch settled;
};

template <class T>
QCoro::Task<> runInto(QCoro::Task<T> op, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(op);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(op));
        }
    } catch (...) {
        rethrowIfAbandoned();
        outcome->error = std::current_exception();
    }
    outcome->settled.fire();
}
} // namespace detail

/// Waits for `op` at most `limit` (no limit when empty). Past the limit it raises TimeoutError
/// while `op` keeps running in the background and its late result is dropped.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> op, std::optional<Millis> limit, Clock& clock)
{
    auto outcome = std::make_shared<detail::Outcome<T>>();
    detail::runInto<T>(std::move(op), outcome);
    std::unique_ptr<TimerHandle> timer;
    if (!outcome->settled.isDone() && limit) {
        std::weak_ptr<detail::Outcome<T>> weak = outcome;
        timer = clock.schedule(*limit, [weak]() {
            if (auto o = weak.lock(); o && !o->settled.isDone()) {
                o->timedOut = true;
                o->settled.fire();
            }
        });
    }
    co_await outcome->settled.wait();
    if (outcome->timedOut) throw TimeoutError(limit->count());
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

} // namespace tavrel
