#include "interceptors.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <array>
#include <memory>

#include "app/core/api/response_model.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::api {

Q_LOGGING_CATEGORY(lcApiCrypto, "tavrel.api.crypto")

// ---- The retry rule -------------------------------------------------------------------

bool isRetryableStatus(int status)
{
    return engine::http::isRetryableStatus(status);
}

bool isRetryable(const HttpFailure& failure)
{
    switch (failure.kind) {
    case HttpFailureKind::cancel: return false;
    case HttpFailureKind::badResponse:
        return !failure.response || failure.response->status <= 0 || isRetryableStatus(failure.response->status);
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::connectionError:
    case HttpFailureKind::unknown: break;
    }
    switch (failure.cause.type) {
    // The same answer would come again: too big, trickling past the overall limit (a repeat
    // would only hold the caller for minutes), or a redirect that is not followed.
    case FailureCause::Type::redirect:
    case FailureCause::Type::format:
    case FailureCause::Type::tooLarge:
    case FailureCause::Type::deadline: return false;
    case FailureCause::Type::none:
    case FailureCause::Type::socket:
    case FailureCause::Type::tls:
    case FailureCause::Type::http:
    case FailureCause::Type::other: return true;
    }
    return true;
}

RequestEffect requestEffect(const QByteArray& method, const QString& path)
{
    using enum RequestEffect;
    // Every path of the service whose effect its method does not tell, or tells wrongly.
    static const QHash<QString, RequestEffect> kKnown{
        {QStringLiteral("/api/node_list"), repeatable}, // POST, reads a line's nodes
        {QStringLiteral("/api/update_version"), repeatable}, // POST, reads the latest version
        {QStringLiteral("/api/login_pwd"), repeatable}, // a second sign-in only signs in again
        {QStringLiteral("/api/bulletin_read"), repeatable},
        {QStringLiteral("/api/pay_client"), oneShot}, // GET, creates an order
        {QStringLiteral("/api/yk_login"), oneShot}, // GET, creates a guest account
        {QStringLiteral("/api/revoke_account"), oneShot}, // GET, closes the account
    };
    if (const auto it = kKnown.constFind(path); it != kKnown.cend()) return *it;
    return method == "GET" || method == "HEAD" ? repeatable : oneShot;
}

bool isStaleConnectionRetry(const HttpFailure& failure)
{
    return failure.kind != HttpFailureKind::cancel && failure.staleConnection
        && !failure.request.staleConnectionRetried;
}

std::optional<Millis> retryDelay(const HttpFailure& failure, int retriesSoFar)
{
    // Nothing was received on a connection the server had already given up: whatever the
    // request does, it did not happen yet.
    if (isStaleConnectionRetry(failure)) return Millis(0);
    if (retriesSoFar >= kMaxRetries || !isRetryable(failure)) return std::nullopt;
    if (requestEffect(failure.request.method, failure.request.url.path()) == RequestEffect::oneShot
        && !failure.neverSent)
        return std::nullopt;
    return engine::http::retryWait(retriesSoFar);
}

QCoro::Task<std::optional<HttpOutcome>> RetryInterceptor::onError(const HttpFailure& failure)
{
    const auto delay = retryDelay(failure, failure.request.retryAttempt);
    if (!delay) co_return std::nullopt;
    HttpRequest again = failure.request;
    if (isStaleConnectionRetry(failure)) again.staleConnectionRetried = true;
    else again.retryAttempt += 1;
    // Copies: the client may be gone by the time the wait ends.
    Refetch refetch = m_refetch;
    if (delay->count() > 0 && !co_await m_pause(*delay)) {
        HttpFailure cancelled = failure;
        cancelled.kind = HttpFailureKind::cancel;
        cancelled.response.reset();
        cancelled.cause = {};
        cancelled.message = QStringLiteral("The request was cancelled");
        co_return HttpOutcome(std::unexpected(cancelled));
    }
    // Named first: g++ 12 destroys a temporary of a statement holding co_await twice.
    HttpOutcome outcome = co_await refetch(std::move(again));
    co_return std::optional<HttpOutcome>(std::move(outcome));
}

// ---- Installation id and signing --------------------------------------------------------

void InstallationIdInterceptor::onRequest(HttpRequest& request)
{
    request.removeHeader("X-App-Installation-Id");
}

QByteArray requestSignature(const SignatureInputs& in, const QByteArray& timestamp)
{
    QByteArray joined;
    for (const QByteArray& part : {in.adChannel.toUtf8(), in.appKey.toUtf8(), in.deviceId.toUtf8(),
                                   in.platform.toUtf8(), timestamp, in.secret.toUtf8()})
        if (!part.trimmed().isEmpty()) joined += part;
    return QCryptographicHash::hash(joined, QCryptographicHash::Md5).toHex();
}

void SigningInterceptor::onRequest(HttpRequest& request)
{
    const QByteArray ts = QByteArray::number(m_clock->epochMs());
    request.setHeader("X-App-Ts", ts);
    request.setHeader("X-App-Sg", requestSignature(m_inputs, ts));
}

// ---- Decryption -----------------------------------------------------------------------

void DecryptionInterceptor::onResponse(const HttpRequest&, HttpResponse& response)
{
    if (response.status != 200) return;
    if (const auto done = decryptResponseBody(response.body, m_key); !done) {
        // A developer's note, not an application log line; the answer goes on as it came.
        qCWarning(lcApiCrypto).noquote() << "AES decrypt failed: " + done.error();
    }
}

// ---- Token expiry ---------------------------------------------------------------------

void TokenExpiryGuard::check(ResponseBody body)
{
    // The answer goes to its caller first; the check runs once the current work is done.
    std::weak_ptr<TokenExpiryGuard> weak = weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, body = std::move(body)]() mutable {
            if (auto self = weak.lock()) self->checkNow(std::move(body));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> TokenExpiryGuard::checkNow(ResponseBody body)
{
    auto self = shared_from_this();
    EnvelopeHead head;
    try {
        const Json envelope = bodyAsJson(std::move(body));
        if (!envelope.is_object()) co_return;
        head = EnvelopeHead::read(envelope);
    } catch (...) {
        rethrowIfAbandoned();
        co_return; // not an envelope: nothing to check
    }
    if (head.errCode != 3 || m_handling) co_return;
    m_handling = true;
    try {
        if (m_signOut) co_await m_signOut(head.msg);
    } catch (...) {
        rethrowIfAbandoned();
        // Signing out is best effort; the mark still clears on time.
    }
    std::weak_ptr<TokenExpiryGuard> weak = self;
    m_clear = m_clock->schedule(kQuietPeriod, [weak] {
        if (auto guard = weak.lock()) guard->m_handling = false;
    });
}

void TokenExpiryInterceptor::onResponse(const HttpRequest&, HttpResponse& response)
{
    // The check runs later, when the caller may hold the body: it keeps only what it reads. A
    // text is shared, not copied; of a decoded envelope only "errCode" and "msg" are kept.
    const auto* decoded = std::get_if<Json>(&response.body);
    if (!decoded) {
        m_guard->check(response.body);
        return;
    }
    if (!decoded->is_object()) return;
    Json head = Json::object();
    for (const char* key : {"errCode", "msg"})
        if (const auto it = decoded->find(key); it != decoded->end()) head[key] = *it;
    m_guard->check(ResponseBody(std::move(head)));
}

// ---- Logging --------------------------------------------------------------------------

QString requestStartedLine(const HttpRequest& request)
{
    return QStringLiteral("[Network] request started: ") + QString::fromLatin1(request.method) + u' '
        + targetOf(request.url);
}

namespace {
QString elapsedText(std::optional<qint64> ms)
{
    return ms ? QString::number(*ms) : QStringLiteral("null");
}

QString collapsed(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString out = QString(text).replace(space, QStringLiteral(" ")).trimmed();
    if (out.size() > 240) out = out.left(240) + QStringLiteral("...");
    return out;
}
} // namespace

QString requestCompletedLine(const HttpRequest& request, int status, std::optional<qint64> elapsedMs)
{
    return QStringLiteral("[Network] request completed: ") + QString::fromLatin1(request.method) + u' '
        + targetOf(request.url) + QStringLiteral(" status=") + QString::number(status) + QStringLiteral(" elapsedMs=")
        + elapsedText(elapsedMs);
}

QString requestCancelledLine(const HttpRequest& request, std::optional<qint64> elapsedMs)
{
    return QStringLiteral("[Network] request cancelled: ") + QString::fromLatin1(request.method) + u' '
        + targetOf(request.url) + QStringLiteral(" elapsedMs=") + elapsedText(elapsedMs);
}

QString failureCauseText(const HttpFailure& f)
{
    const FailureCause& c = f.cause;
    switch (c.type) {
    case FailureCause::Type::none: return QStringLiteral("none");
    case FailureCause::Type::socket:
        return QStringLiteral("SocketException(code=%1, message=%2, address=%3, port=%4)")
            .arg(c.osError ? QString::number(*c.osError) : QStringLiteral("-"),
                 c.message.isEmpty() ? f.message : c.message, c.address.isEmpty() ? QStringLiteral("-") : c.address,
                 c.port ? QString::number(*c.port) : QStringLiteral("-"));
    case FailureCause::Type::tls:
    case FailureCause::Type::http:
    case FailureCause::Type::redirect: return collapsed(c.message);
    case FailureCause::Type::format:
    case FailureCause::Type::tooLarge:
    case FailureCause::Type::deadline:
    case FailureCause::Type::other: return f.causeTypeName();
    }
    return QStringLiteral("none");
}

QString requestFailedLine(const HttpFailure& f, std::optional<qint64> elapsedMs)
{
    return QStringLiteral("[Network] request failed: ") + QString::fromLatin1(f.request.method) + u' '
        + targetOf(f.request.url) + QStringLiteral(" type=") + failureKindName(f.kind) + QStringLiteral(" status=")
        + (f.response ? QString::number(f.response->status) : QStringLiteral("-")) + QStringLiteral(" elapsedMs=")
        + elapsedText(elapsedMs) + QStringLiteral(" cause=") + failureCauseText(f);
}

std::optional<qint64> LoggingInterceptor::elapsed(const HttpRequest& request) const
{
    if (!request.startedAt) return std::nullopt;
    return m_clock->epochMs() - *request.startedAt;
}

void LoggingInterceptor::onRequest(HttpRequest& request)
{
    request.startedAt = m_clock->epochMs();
    logging::Logger::app().info(requestStartedLine(request));
}

void LoggingInterceptor::onResponse(const HttpRequest& request, HttpResponse& response)
{
    logging::Logger::app().info(requestCompletedLine(request, response.status, elapsed(request)));
}

QCoro::Task<std::optional<HttpOutcome>> LoggingInterceptor::onError(const HttpFailure& failure)
{
    // A cancelled request was given up by its caller (a client replaced or closed, a host
    // check already decided): nothing failed.
    if (failure.kind == HttpFailureKind::cancel)
        logging::Logger::app().debug(requestCancelledLine(failure.request, elapsed(failure.request)));
    else logging::Logger::app().error(requestFailedLine(failure, elapsed(failure.request)));
    co_return std::nullopt;
}

} // namespace tavrel::api
