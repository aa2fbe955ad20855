#pragma once

#include <QString>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "base/async/async_value.h"
#include "base/async/timeout.h"
#include "base/time/clock.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel {

/// The value of a step whose operation yields nothing. (Not std::monostate: a task's result
/// slot already uses that for "no result yet".)
struct StepDone {
    bool operator==(const StepDone&) const = default;
};

/// Runs start-up steps one after another with their log lines and time limits.
/// A limit ends the wait, not the work: a step past its limit is logged as failed at once
/// and its operation may still finish in the background.
class StepRunner {
public:
    explicit StepRunner(Clock& clock = Clock::system()) : m_clock(&clock) { }

    /// A step that must succeed: logs, starts the operation, waits, and re-raises its failure.
    /// `makeOperation` returns the task; it is called only after the "initializing" line.
    template <class F, class T = typename std::invoke_result_t<F>::value_type>
    QCoro::Task<T> init(QString name, F makeOperation, std::optional<Millis> timeout = std::nullopt)
    {
        const auto& log = logging::Logger::bootstrap();
        Stopwatch watch(*m_clock);
        log.info("initializing [" + name + "]");
        try {
            if constexpr (std::is_void_v<T>) {
                co_await withTimeout(makeOperation(), timeout, *m_clock);
                log.debug("[" + name + "] initialized in " + QString::number(watch.elapsedMs()) + "ms");
            } else {
                T value = co_await withTimeout(makeOperation(), timeout, *m_clock);
                log.debug("[" + name + "] initialized in " + QString::number(watch.elapsedMs()) + "ms");
                co_return value;
            }
        } catch (...) {
            rethrowIfAbandoned();
            log.error("[" + name + "] error initializing", describeError(std::current_exception()));
            throw;
        }
    }

    /// A step that may fail: its value, or nothing when it failed or timed out.
    template <class F, class T = typename std::invoke_result_t<F>::value_type>
    QCoro::Task<std::optional<std::conditional_t<std::is_void_v<T>, StepDone, T>>>
    safeInit(QString name, F makeOperation, std::optional<Millis> timeout = std::nullopt)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await init(std::move(name), std::move(makeOperation), timeout);
                co_return StepDone{};
            } else {
                co_return co_await init(std::move(name), std::move(makeOperation), timeout);
            }
        } catch (...) {
            rethrowIfAbandoned();
            co_return std::nullopt;
        }
    }

    Clock& clock() const { return *m_clock; }

private:
    Clock* m_clock;
};

} // namespace tavrel
