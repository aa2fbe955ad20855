#pragma once

// The HTTP tester's records and the rules it applies to what it sends, receives and stores:
// header merge, request body encoding, response decoding and re-indenting, redirect
// credentials and the redaction of what goes into the history. Needs nothing beyond base.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"
#include "engine/http/http_limits.h"

namespace tavrel::tools {

enum class HttpMethod { get, post, put, delete_, head, options, patch };

inline constexpr HttpMethod kHttpMethods[] = {HttpMethod::get,     HttpMethod::post, HttpMethod::put,
                                              HttpMethod::delete_, HttpMethod::head, HttpMethod::options,
                                              HttpMethod::patch};

/// "GET", "POST", ...: the JSON value and the label.
QString httpMethodName(HttpMethod method);
std::optional<HttpMethod> httpMethodFromName(const QString& name);
/// Whether the method sends the request's body (POST, PUT, PATCH).
bool httpMethodSendsBody(HttpMethod method);

/// Header name and value pairs in order.
using HeaderPairs = std::vector<std::pair<QString, QString>>;

/// What the user asked for.
struct HttpTestRequest {
    QString url;
    HttpMethod method = HttpMethod::get;
    HeaderPairs headers; ///< in the order added
    std::optional<QString> body;
    qint64 timeout = 30; ///< seconds

    static HttpTestRequest fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const HttpTestRequest&) const = default;
};

/// What came back; `error` set only on a failure.
struct HttpTestResult {
    qint64 statusCode = 0;
    QString statusMessage;
    HeaderPairs headers; ///< lower-case name → value, in order received; repeated headers joined by ","
    QString body;
    qint64 responseTime = 0;
    qint64 contentLength = 0;
    WallTime timestamp;
    std::optional<QString> error;

    static HttpTestResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const HttpTestResult&) const = default;
};

/// One history entry.
struct HttpTestHistory {
    QString id;
    HttpTestRequest request;
    std::optional<HttpTestResult> result;
    WallTime createdAt;

    static HttpTestHistory fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const HttpTestHistory&) const = default;
};

/// The most body bytes the tester reads from one answer; past it the request ends with
/// `bodyTooLargeText()`.
inline constexpr qint64 kHttpTestBodyLimit = engine::http::kToolBodyLimit;
/// The most characters of a request or response body kept in the history.
inline constexpr qsizetype kHttpHistoryBodyChars = 64 * 1024;
/// The most redirects followed in a row.
inline constexpr int kHttpTestMaxRedirects = engine::http::kToolLimits.maxRedirects;
/// What a header value or an address's user info is replaced with in the history.
inline constexpr const char* kRedacted = "[已隐藏]";

/// "响应正文超过 5 MB 上限，已停止读取".
QString bodyTooLargeText();

/// The headers as sent: names compared without case, the later value of two such names kept
/// at the first one's place (under the later spelling).
HeaderPairs mergeHeaders(const HeaderPairs& headers);

/// The value of header `name` (any case) in `headers`; none when absent.
std::optional<QString> headerValue(const HeaderPairs& headers, const QString& name);

/// The Content-Type to send with a body: text/plain; charset=utf-8 when none is given; a text/*
/// or XML type without a charset gets "; charset=utf-8"; any other goes as written.
QString contentTypeForBody(const std::optional<QString>& given);

/// The body's bytes in the charset its Content-Type names (UTF-8 when none or unknown).
/// Fails when a character cannot be written in that charset.
std::expected<QByteArray, QString> encodeRequestBody(const QString& body, const QString& contentType);

/// The response's headers as the result keeps them: names lower-cased, values of a repeated
/// name stripped of trailing blanks and joined by ",".
HeaderPairs responseHeaders(const std::vector<std::pair<QByteArray, QByteArray>>& raw);

/// `body` re-indented by two spaces when `contentType` contains "application/json" and the
/// body is valid JSON; unchanged otherwise. Tokens keep their text (numbers and escapes as
/// received); only the white space between them changes.
QString formatBody(const QString& body, const std::optional<QString>& contentType);

/// `json` laid out with two spaces per level, each member and element on a line of its own,
/// ": " after a name, empty objects and arrays as {} and []. Works on any prefix of a JSON text
/// (the preview of a long answer): it never parses, it only follows strings and brackets.
QString reindentJson(QStringView text);

/// How much of an answer's body the result sheet shows: its first 64 KiB.
inline constexpr qsizetype kHttpPreviewBytes = 64 * 1024;

/// The text the result sheet shows of a body: the whole, re-indented when JSON (`formatBody`),
/// or, past `previewBytes`, the text of its first `previewBytes` bytes (re-indented when the
/// whole body is valid JSON). The whole body is still checked to decode.
struct HttpBodyPreview {
    QString text;
    bool truncated = false;
    qint64 bytes = 0; ///< the body's size as received
};
std::expected<HttpBodyPreview, QString> previewHttpBody(const QByteArray& body, const QByteArray& contentType,
                                                        qsizetype previewBytes = kHttpPreviewBytes);

/// Whether an address is one the tester sends to: http or https with a valid host. The failure
/// says in Chinese what is wrong with it.
std::expected<QUrl, QString> testUrlOf(const QString& text);

/// Whether going from `from` to `to` leaves the origin (scheme, host or port differs).
bool crossesOrigin(const QUrl& from, const QUrl& to);
/// Whether a redirect from `from` to `to` leaves https for plain http (never followed).
bool downgrades(const QUrl& from, const QUrl& to);
/// "已拒绝从 https 重定向到 http 地址: <to>": why a downgrade was not followed.
QString downgradeRefusedText(const QUrl& to);
/// Whether `name` is a header whose value is a credential: its name holds token, key, auth,
/// cookie, session, secret or password (any case).
bool isCredentialHeader(const QString& name);
/// What a redirect to another origin carries of the headers the user typed: only Accept,
/// Accept-Language, Content-Type and User-Agent.
HeaderPairs headersForOtherOrigin(const HeaderPairs& headers);

/// The request as the history keeps it: header names kept, the values of credential headers and
/// the address's user info replaced by `kRedacted`, the body capped.
HttpTestRequest redactedForHistory(HttpTestRequest request);
/// The result as the history keeps it: credential header values (Set-Cookie, session ids, …)
/// redacted, the body capped.
HttpTestResult redactedForHistory(HttpTestResult result);

} // namespace tavrel::tools
