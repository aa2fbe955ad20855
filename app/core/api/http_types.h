#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <variant>

#include "base/json/json_reader.h"
#include "base/time/clock.h"
#include "engine/http/http_limits.h"

namespace tavrel::api {

using json::Json;
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

/// The four request methods of the API.
enum class Method { get, post, put, delete_ };

/// "GET", "POST", "PUT", "DELETE".
QByteArray methodName(Method method);

/// An answer body: none, text, or JSON the transport decoded because the answer declared a
/// JSON content type. A decoded JSON string is kept as text, so every step that decodes
/// text treats both alike.
using ResponseBody = std::variant<std::monostate, QString, Json>;

/// The name of the body's kind as error texts print it ("String", "int", "List<dynamic>", …).
QString bodyTypeName(const ResponseBody& body);
/// The JSON content of a body: decoded JSON as is (moved out when the caller gives it up),
/// text parsed. Throws json::JsonError (a format error) when the text is not JSON or nests too
/// deep; an absent body is null.
Json bodyAsJson(ResponseBody body);

using engine::http::kApiBodyLimit;

/// The limits of one request: those of the API client unless the caller sets its own.
using RequestLimits = engine::http::HttpLimits;

/// One request as it goes through the interceptors to the transport.
struct HttpRequest {
    QByteArray method = "GET";
    QUrl url; ///< full address, query included
    HeaderList headers;
    std::optional<QByteArray> body;
    RequestLimits limits = engine::http::kApiLimits;
    /// Redirects are followed (at most `limits.maxRedirects`) unless false: never from https to
    /// plain http, never with another method, and, for a request with headers of its own (every
    /// call of the API client), only within the origin it was sent to. Any other ends the
    /// request with a `redirect` failure, and nothing goes to the address it names.
    bool followRedirects = true;
    /// The transport completes as soon as the answer's head is in and drops the body.
    bool headOnly = false;
    /// False for one-shot requests (see `RequestEffect`): the transport then never sends them
    /// a second time by itself (a dropped connection fails instead; the retry step decides).
    bool resendable = true;
    /// The request reports an end to the service (a connection's stop, the sign-out, the
    /// account's closing): it still goes out while the signed-in session ends, and a switch of
    /// the transport lets it run to its answer instead of cancelling it.
    bool reportsEnd = false;
    /// When the logging step saw the request leave, in ms since the epoch.
    std::optional<qint64> startedAt;
    /// How many retries went before this attempt.
    int retryAttempt = 0;
    /// This attempt repeats one that went out on a stale kept-alive connection.
    bool staleConnectionRetried = false;

    QByteArray header(QByteArrayView name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(QByteArrayView name);
    bool operator==(const HttpRequest&) const = default;
};

/// An HTTP answer of any status.
struct HttpResponse {
    int status = 0;
    HeaderList headers;
    ResponseBody body;

    QByteArray header(QByteArrayView name) const;
    bool operator==(const HttpResponse&) const = default;
};

/// What went wrong in transport, as the failure kinds the client reports.
enum class HttpFailureKind {
    connectionTimeout, ///< no connection within the connect limit
    sendTimeout, ///< sending took too long (no limit is set on sending)
    receiveTimeout, ///< no answer within the receive limit
    badCertificate, ///< the server's certificate was not trusted
    badResponse, ///< an answer whose status is outside 2xx
    cancel, ///< the client was closed or the transport replaced
    connectionError, ///< the connection failed (refused, reset, no such host, TLS)
    unknown, ///< anything else
};

/// "connectionTimeout", "badResponse", … as the log prints them.
QString failureKindName(HttpFailureKind kind);

/// What caused a transport failure, for the log and for the retry rule.
struct FailureCause {
    enum class Type {
        none, ///< no cause beyond the kind (time-outs, bad status, cancellation)
        socket, ///< a socket could not connect or was reset
        tls, ///< the TLS handshake failed
        http, ///< the answer broke the HTTP protocol (a body cut short among others)
        format, ///< an answer could not be parsed
        tooLarge, ///< the answer's body passed the request's size limit
        deadline, ///< the whole answer was not in within the request's overall limit
        redirect, ///< a redirect the transport does not follow (another origin, a changed method)
        other, ///< anything else
    };
    Type type = Type::none;
    QString message; ///< the platform's text, never with the request's query
    std::optional<int> osError;
    QString address;
    std::optional<int> port;
    bool operator==(const FailureCause&) const = default;
};

/// The transport's failure: its kind, the request, the answer when there was one.
/// The message of a request refused, before it went out, because the session is ending.
inline constexpr const char* kSessionEndingRefusal = "The request was refused: the session is ending";

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::unknown;
    HttpRequest request;
    std::optional<HttpResponse> response;
    QString message;
    FailureCause cause;
    /// True only when the request cannot have reached the service: the connection was
    /// refused, the host not found, or the TLS handshake failed.
    bool neverSent = false;
    /// The request went out on a connection kept from an earlier exchange, and that
    /// connection closed before any of an answer came: what a kept-alive connection that the
    /// server dropped while idle does.
    bool staleConnection = false;

    /// The run-time type name of the cause, as redirect failures print it.
    QString causeTypeName() const;
    /// One line for people and logs: kind, method, target (never the query), status, message.
    QString toString() const;
    bool operator==(const HttpFailure&) const = default;
};

/// Scheme, "://", host, ":" port when the address names one, and path: never the query.
QString targetOf(const QUrl& url);

/// Either the answer or the transport's failure.
using HttpOutcome = std::expected<HttpResponse, HttpFailure>;

} // namespace tavrel::api
