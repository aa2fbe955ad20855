#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/logging/logger.h"
#include "engine/http/http_limits.h"

class QNetworkAccessManager;

namespace tavrel {
class Clock;
}

namespace tavrel::engine {

/// An answer with a 2xx status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    bool operator==(const HttpAnswer&) const = default;
};

/// Why a request of the engine package's client ended without a 2xx answer.
struct HttpClientFailure {
    enum class Kind { connectionTimeout, sendTimeout, receiveTimeout, badResponse, connectionError, cancel };
    Kind kind = Kind::connectionError;
    /// The status of an answer outside 2xx (`badResponse`).
    std::optional<int> status;
    QString message;
    bool operator==(const HttpClientFailure&) const = default;
};

using HttpClientResult = std::expected<HttpAnswer, HttpClientFailure>;

/// The engine package's own small HTTP client: its user agent on every request, the limits of
/// `http::kEngineLimits` (15 s to connect, to send and between pieces of the answer) and the
/// retry rule of the API client. Once given the engine's mixed port it goes through
/// "PROXY localhost:<port>; DIRECT".
class DioHttpClient final : public std::enable_shared_from_this<DioHttpClient>, private logging::InfraLogger {
public:
    static constexpr http::HttpLimits kLimits = http::kEngineLimits;

    DioHttpClient(QString userAgent, Clock& clock);
    ~DioHttpClient();
    DioHttpClient(const DioHttpClient&) = delete;
    DioHttpClient& operator=(const DioHttpClient&) = delete;

    const QString& userAgent() const { return m_userAgent; }
    /// Every later request tries the local proxy at localhost:`port` first and goes direct
    /// when that proxy cannot be used. A value outside 1..65535 is logged and ignored.
    void setProxyPort(qint64 port);
    /// The local proxy's port, once set.
    std::optional<quint16> proxyPort() const { return m_proxyPort; }

    /// Sends `method` to `url` (with `body`, when given) and retries a retryable failure after
    /// 1, 2 and 3 s. Never throws.
    QCoro::Task<HttpClientResult> request(QByteArray method, QUrl url, std::optional<QByteArray> body = std::nullopt);
    /// Ends every request in flight with a `cancel` failure; later requests fail the same way.
    void close();

private:
    struct Flight;
    /// What one send gave, and whether the local proxy was why it failed.
    struct Sent {
        HttpClientResult result;
        bool proxyUnusable = false;
        QByteArray location; ///< a redirect's Location, for sendOnce to judge
    };
    QCoro::Task<HttpClientResult> attempt(QByteArray method, QUrl url, std::optional<QByteArray> body);
    /// One send, following redirects by the shared rule.
    QCoro::Task<Sent> sendOnce(QNetworkAccessManager* manager, QByteArray method, QUrl url,
                               std::optional<QByteArray> body);
    /// One exchange; a redirect answer comes back with its Location.
    QCoro::Task<Sent> sendHop(QNetworkAccessManager* manager, QByteArray method, QUrl url,
                              std::optional<QByteArray> body);

    QString m_userAgent;
    Clock* m_clock;
    std::optional<quint16> m_proxyPort;
    bool m_closed = false;
    QNetworkAccessManager* m_direct;
    QNetworkAccessManager* m_proxied;
    std::vector<std::weak_ptr<Flight>> m_inFlight;
};

/// Whether a failure of the engine package's client is worth another attempt.
bool isRetryable(const HttpClientFailure& failure);

/// The engine package's HTTP client: made from the loaded application information's user
/// agent, it follows the engine option `mixed-port` (at once and after every change). Fails
/// while the application information or the preferences are not loaded.
extern const di::Provider<std::shared_ptr<DioHttpClient>> httpClientProvider;

} // namespace tavrel::engine
