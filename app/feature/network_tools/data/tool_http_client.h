#pragma once

// The plain HTTP client of the network tools: one exchange at a time with what the tools need
// and the API client does not give (the body's bytes undecoded, the reason phrase, redirects
// left to the caller, a limit on the head only). TLS is verified against the build's
// authorities; every wait is on the injected clock; a body past its cap is refused as it
// arrives.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"
#include "engine/http/http_limits.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel::tools {

struct ToolHttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    /// Until the head (`head`), over the whole exchange (`total`), the body's size and the
    /// redirects `sendFollowingRedirects` follows.
    engine::http::HttpLimits limits = engine::http::kToolLimits;
    /// Completes at the head and drops the body (HEAD).
    bool headOnly = false;
};

struct ToolHttpResponse {
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers; ///< as received, repeated names included
    QByteArray body;

    /// The last value of header `name` (any case); empty when absent.
    QByteArray header(QByteArrayView name) const;
};

struct ToolHttpFailure {
    enum class Kind { network, timeout, tooLarge, cancelled };
    Kind kind = Kind::network;
    QString message; ///< the platform's text, or ours for a limit
};

class ToolHttpClient final : public QObject {
    Q_OBJECT
public:
    ToolHttpClient(QSslConfiguration tls, Clock& clock, QObject* parent = nullptr);
    ~ToolHttpClient() override;

    /// One exchange; redirects are not followed (the caller sees 3xx answers).
    QCoro::Task<std::expected<ToolHttpResponse, ToolHttpFailure>> send(ToolHttpRequest request);
    /// Ends the exchange in flight as `cancelled`.
    void cancel();

private:
    QNetworkAccessManager* m_manager;
    QSslConfiguration m_tls;
    Clock* m_clock;
    QPointer<QNetworkReply> m_reply;
    std::optional<ToolHttpFailure> m_abort;
};

/// Makes a client for one exchange (each exchange has its own, closed when it ends).
using ToolHttpClientFactory = std::function<std::unique_ptr<ToolHttpClient>()>;

/// Sends `request` as a GET through clients of `clients` (one per hop), following up to
/// `request.limits.maxRedirects` redirects. Its headers (keys included) go only to the first address's origin
/// (scheme, host and port): a hop to another origin goes without them. A hop that
/// `redirectRefusal` refuses, or more redirects than allowed, fails as `network` with the
/// reason. The time limit covers every hop.
QCoro::Task<std::expected<ToolHttpResponse, ToolHttpFailure>>
sendFollowingRedirects(ToolHttpClientFactory clients, ToolHttpRequest request, Clock& clock);

/// Why the tools do not follow a redirect from `from` to `to` on a request first sent to
/// `first`: https down to plain http, or an internal address (loopback, private, link-local,
/// "localhost") other than the first request's own host. None when it is followed.
std::optional<QString> redirectRefusal(const QUrl& first, const QUrl& from, const QUrl& to);

/// "<n> 秒内没有完整的响应": an exchange that passed its time limit `limit`.
QString exchangeLimitText(Millis limit);

/// Clients that trust the build's authorities (the system's and the extra CA), on the network clock.
extern const di::Provider<ToolHttpClientFactory> toolHttpClientFactoryProvider;

} // namespace tavrel::tools
