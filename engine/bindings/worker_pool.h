#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"

namespace tavrel::engine {

/// The process-wide pool that runs blocking engine calls: made at the first job with the
/// pool's default number of threads, kept until the process ends.
QThreadPool& engineWorkerPool();

namespace detail {
template <class R>
struct WorkerOutcome {
    std::optional<R> value;
    std::exception_ptr error;
    Latch done;
};
} // namespace detail

/// Runs `job` on a thread of the engine worker pool and resumes the caller on its own event
/// loop with the job's value, or raises the job's error there.
template <class R>
QCoro::Task<R> runOnWorkerPool(std::function<R()> job)
{
    auto outcome = std::make_shared<detail::WorkerOutcome<R>>();
    // Lives in the caller's thread; only the hand-back below deletes it, so the worker never
    // posts to an object that is already gone.
    auto* relay = new QObject;
    engineWorkerPool().start([job = std::move(job), outcome, relay]() mutable {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace(job());
        } catch (...) {
            rethrowIfAbandoned();
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            relay,
            [relay, outcome, value = std::move(value), error]() mutable {
                relay->deleteLater();
                outcome->value = std::move(value);
                outcome->error = error;
                outcome->done.fire();
            },
            Qt::QueuedConnection);
    });
    co_await outcome->done.wait();
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace tavrel::engine
