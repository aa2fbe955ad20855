#pragma once

#include <QString>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>
#include "base/async/latch.h"

namespace tavrel::engine {

/// An operation that yields a failure or a value. Nothing runs when it is made; each run()
/// performs the operation once more.
template <class T, class E>
class DeferredTask {
public:
    using Result = std::expected<T, E>;
    using Run = std::function<QCoro::Task<Result>()>;

    explicit DeferredTask(Run run) : m_run(std::move(run)) { }

    /// Performs the operation. An error the operation raises (not a failure value) is raised
    /// from the returned task.
    QCoro::Task<Result> run() const { return m_run(); }

private:
    Run m_run;
};

/// Thrown to carry a failure value where an error is expected (an AsyncValue's error, a
/// detached action); `failure` is the value itself.
template <class F>
class FailureError : public std::exception {
public:
    explicit FailureError(F failure) : m_failure(std::move(failure)), m_text(text(m_failure.toString())) { }
    const char* what() const noexcept override { return m_text.c_str(); }
    const F& failure() const { return m_failure; }

private:
    static std::string text(const std::string& s) { return s; }
    static std::string text(const QString& s) { return s.toStdString(); }

    F m_failure;
    std::string m_text;
};

/// The failure carried by `error` when it is a FailureError<F>.
template <class F>
std::optional<F> failureOf(const std::exception_ptr& error)
{
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const FailureError<F>& e) {
        return e.failure();
    } catch (...) {
        rethrowIfAbandoned();
        return std::nullopt;
    }
}

} // namespace tavrel::engine
