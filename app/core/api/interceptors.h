#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/http_types.h"
#include "app/core/api/response_reading.h"
#include "engine/http/retry_rule.h"
#include "base/time/clock.h"

namespace tavrel::api {

// ---- The retry rule -------------------------------------------------------------------

/// At most this many retries follow the first attempt (the engine package's client shares the rule).
inline constexpr int kMaxRetries = engine::http::kMaxRetries;
/// Failure statuses worth another attempt.
bool isRetryableStatus(int status);
/// Whether a failure may be retried at all (status, kind and cause).
bool isRetryable(const HttpFailure& failure);

/// What sending a request twice would do on the service: decided by what the request does,
/// not by its method.
enum class RequestEffect {
    /// Reads, or sets what a repeat sets again (sign-in, a notice marked read): repeating is harmless.
    repeatable,
    /// Creates, charges or uses up something (an order, a claim, feedback, an account, a
    /// connection report, an SMS code): a repeat could do it twice.
    oneShot,
};
/// The effect of `method` on `path`; a path not known here is judged by its method (only GET reads).
RequestEffect requestEffect(const QByteArray& method, const QString& path);

/// Whether the failure is one of a request sent on a stale kept-alive connection that has not
/// been repeated yet: whatever its effect, it is sent once more at once, on a fresh connection.
bool isStaleConnectionRetry(const HttpFailure& failure);
/// The wait before the next attempt, or none when the failure ends the request. `retriesSoFar`
/// counts the retries already made. A one-shot request is repeated only when it cannot have
/// reached the service.
std::optional<Millis> retryDelay(const HttpFailure& failure, int retriesSoFar);

// ---- Signing --------------------------------------------------------------------------

/// What the signature covers besides the timestamp.
struct SignatureInputs {
    QString adChannel;
    QString appKey;
    QString deviceId;
    QString platform;
    QString secret;
};
/// Lower-case hex MD5 of ad channel, app key, device id, platform, timestamp and secret,
/// leaving out the blank ones and joining the rest untrimmed.
QByteArray requestSignature(const SignatureInputs& inputs, const QByteArray& timestamp);

// ---- Log lines ------------------------------------------------------------------------

QString requestStartedLine(const HttpRequest& request);
QString requestCompletedLine(const HttpRequest& request, int status, std::optional<qint64> elapsedMs);
QString requestFailedLine(const HttpFailure& failure, std::optional<qint64> elapsedMs);
/// The debug line of a request its caller gave up: not a failure.
QString requestCancelledLine(const HttpRequest& request, std::optional<qint64> elapsedMs);
/// The "cause=" part of a failure line.
QString failureCauseText(const HttpFailure& failure);

// ---- The chain ------------------------------------------------------------------------

/// One step every request, answer and failure passes, in the chain's order.
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual void onRequest(HttpRequest&) { }
    virtual void onResponse(const HttpRequest&, HttpResponse&) { }
    /// A value ends the chain with that outcome; none passes the failure on to the next step.
    virtual QCoro::Task<std::optional<HttpOutcome>> onError(const HttpFailure&) { co_return std::nullopt; }
};

/// Sends a request through the whole chain again (used by the retry step).
using Refetch = std::function<QCoro::Task<HttpOutcome>(HttpRequest)>;
/// Waits `delay`; false when the client closed meanwhile.
using Pause = std::function<QCoro::Task<bool>(Millis delay)>;

/// 1. Repeats retryable failures after 1, 2 and 3 s, through the whole chain.
class RetryInterceptor final : public Interceptor {
public:
    RetryInterceptor(Refetch refetch, Pause pause) : m_refetch(std::move(refetch)), m_pause(std::move(pause)) { }
    QCoro::Task<std::optional<HttpOutcome>> onError(const HttpFailure& failure) override;

private:
    Refetch m_refetch;
    Pause m_pause;
};

/// 2. Removes every X-App-Installation-Id header: the client sends no installation id.
class InstallationIdInterceptor final : public Interceptor {
public:
    void onRequest(HttpRequest& request) override;
};

/// 3. Sets X-App-Ts and X-App-Sg.
class SigningInterceptor final : public Interceptor {
public:
    SigningInterceptor(SignatureInputs inputs, Clock& clock) : m_inputs(std::move(inputs)), m_clock(&clock) { }
    void onRequest(HttpRequest& request) override;

private:
    SignatureInputs m_inputs;
    Clock* m_clock;
};

/// 4. Decrypts "data" of 200 answers; a failure is noted in the developer log and the answer
/// passes unchanged.
class DecryptionInterceptor final : public Interceptor {
public:
    explicit DecryptionInterceptor(QByteArray key) : m_key(std::move(key)) { }
    void onResponse(const HttpRequest& request, HttpResponse& response) override;

private:
    QByteArray m_key;
};

/// Signs the user out at most once in any 5 s, for one client.
class TokenExpiryGuard : public std::enable_shared_from_this<TokenExpiryGuard> {
public:
    /// Signs the user out; `message` is the service's text of the answer that said so.
    using SignOut = std::function<QCoro::Task<>(QString message)>;
    static constexpr Millis kQuietPeriod{5000};

    TokenExpiryGuard(Clock& clock, SignOut signOut) : m_clock(&clock), m_signOut(std::move(signOut)) { }
    /// Looks at an answer once the current work is done; errCode 3 signs out unless one is under way.
    void check(ResponseBody body);
    /// Runs the check now (the interceptor defers it to the event loop).
    QCoro::Task<> checkNow(ResponseBody body);
    bool handling() const { return m_handling; }

private:
    Clock* m_clock;
    SignOut m_signOut;
    bool m_handling = false;
    std::unique_ptr<TimerHandle> m_clear;
};

/// 5. Hands every answer to the guard, after passing it on.
class TokenExpiryInterceptor final : public Interceptor {
public:
    explicit TokenExpiryInterceptor(std::shared_ptr<TokenExpiryGuard> guard) : m_guard(std::move(guard)) { }
    void onResponse(const HttpRequest& request, HttpResponse& response) override;

private:
    std::shared_ptr<TokenExpiryGuard> m_guard;
};

/// 6. One line per request, answer and failure on the `app` logger; never the query.
class LoggingInterceptor final : public Interceptor {
public:
    explicit LoggingInterceptor(Clock& clock) : m_clock(&clock) { }
    void onRequest(HttpRequest& request) override;
    void onResponse(const HttpRequest& request, HttpResponse& response) override;
    QCoro::Task<std::optional<HttpOutcome>> onError(const HttpFailure& failure) override;

private:
    std::optional<qint64> elapsed(const HttpRequest& request) const;
    Clock* m_clock;
};

} // namespace tavrel::api
