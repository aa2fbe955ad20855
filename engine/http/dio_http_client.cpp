#include "dio_http_client.h"

#include "base/time/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>

#include "base/async/signal_wait.h"

#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "engine/http/redirect_rule.h"
#include "engine/http/retry_rule.h"
#include "engine/identity/app_info.h"
#include "engine/options/config_options.h"

namespace tavrel::engine {

using Kind = HttpClientFailure::Kind;

/// One reply in flight and the limit of the phase it is in.
struct DioHttpClient::Flight {
    enum class Phase { connecting, sending, receiving };
    QPointer<QNetworkReply> reply;
    Phase phase = Phase::connecting;
    std::optional<Kind> abortedAs;
    std::unique_ptr<TimerHandle> limit;

    void abortAs(Kind kind)
    {
        if (abortedAs || !reply) return;
        abortedAs = kind;
        reply->abort();
    }
};

namespace {

/// Whether a request through the local proxy failed to reach the proxy at all. Qt reports a
/// refused HTTP proxy as a refused connection: through a proxy, that is the only peer.
bool proxyUnreachable(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    return error == E::ConnectionRefusedError || error == E::HostNotFoundError
        || error == E::ProxyConnectionRefusedError || error == E::ProxyNotFoundError || error == E::ProxyTimeoutError;
}

HttpClientFailure failureOf(QNetworkReply::NetworkError error, const QString& text)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::OperationCanceledError: return {Kind::cancel, std::nullopt, text};
    case E::TimeoutError:
    case E::ProxyTimeoutError: return {Kind::connectionTimeout, std::nullopt, text};
    default: return {Kind::connectionError, std::nullopt, text};
    }
}

QString limitText(Kind kind)
{
    switch (kind) {
    case Kind::connectionTimeout:
        return QStringLiteral("no connection within %1 s").arg(DioHttpClient::kLimits.connect->count() / 1000);
    case Kind::sendTimeout:
        return QStringLiteral("the request was not sent within %1 s").arg(DioHttpClient::kLimits.send->count() / 1000);
    case Kind::receiveTimeout:
        return QStringLiteral("no answer data for %1 s").arg(DioHttpClient::kLimits.receive->count() / 1000);
    case Kind::cancel: return QStringLiteral("the request was cancelled");
    case Kind::badResponse:
    case Kind::connectionError: break;
    }
    return QStringLiteral("the request failed");
}

} // namespace

bool isRetryable(const HttpClientFailure& failure)
{
    switch (failure.kind) {
    case Kind::cancel: return false;
    case Kind::badResponse: return !failure.status || http::isRetryableStatus(*failure.status);
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout:
    case Kind::connectionError: return true;
    }
    return false;
}

DioHttpClient::DioHttpClient(QString userAgent, Clock& clock)
    : InfraLogger("DioHttpClient"), m_userAgent(std::move(userAgent)), m_clock(&clock),
      m_direct(new QNetworkAccessManager), m_proxied(new QNetworkAccessManager)
{
    m_direct->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_proxied->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

DioHttpClient::~DioHttpClient()
{
    close();
    // The last owner may go inside a reply's finished signal: the managers and their replies
    // go once control is back in the event loop.
    m_direct->deleteLater();
    m_proxied->deleteLater();
}

void DioHttpClient::setProxyPort(qint64 port)
{
    loggy().debug("setting proxy port: [" + QString::number(port) + "]");
    if (!isPort(port)) {
        loggy().warning("not a port, requests keep their transport: " + QString::number(port));
        return;
    }
    m_proxyPort = quint16(port);
    m_proxied->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"), *m_proxyPort));
}

void DioHttpClient::close()
{
    m_closed = true;
    // Aborting resumes the waiting sends right here, and they change the list: work on a copy.
    const auto flights = m_inFlight;
    for (const auto& weak : flights)
        if (auto flight = weak.lock()) flight->abortAs(Kind::cancel);
}

QCoro::Task<HttpClientResult> DioHttpClient::request(QByteArray method, QUrl url, std::optional<QByteArray> body)
{
    const auto self = shared_from_this(); // the client lives while its request runs
    for (int retries = 0;; ++retries) {
        HttpClientResult result = co_await attempt(method, url, body);
        if (result || m_closed || retries >= http::kMaxRetries || !isRetryable(result.error())) co_return result;
        co_await m_clock->sleep(http::retryWait(retries));
        if (m_closed) co_return std::unexpected(HttpClientFailure{Kind::cancel, std::nullopt, limitText(Kind::cancel)});
    }
}

QCoro::Task<HttpClientResult> DioHttpClient::attempt(QByteArray method, QUrl url, std::optional<QByteArray> body)
{
    if (m_proxyPort) {
        Sent proxied = co_await sendOnce(m_proxied, method, url, body);
        // DIRECT is the rule's second choice, for when the local proxy cannot be used.
        if (!proxied.proxyUnusable) co_return proxied.result;
    }
    Sent direct = co_await sendOnce(m_direct, method, url, body);
    co_return direct.result;
}

QCoro::Task<DioHttpClient::Sent> DioHttpClient::sendOnce(QNetworkAccessManager* manager, QByteArray method, QUrl url,
                                                         std::optional<QByteArray> body)
{
    // Followed here rather than by the manager, which turns a POST into a GET on a 301, 302
    // or 303. Only the user agent goes with these requests, so another origin may be reached.
    for (int redirects = 0;; ++redirects) {
        Sent sent = co_await sendHop(manager, method, url, body);
        if (sent.location.isEmpty()) co_return sent;
        const int status = sent.result.error().status.value_or(0);
        const auto next = http::nextRedirectHop(method, url, status, sent.location, false);
        if (!next || redirects >= kLimits.maxRedirects) {
            const QString text = next ? QStringLiteral("more than %1 redirects").arg(kLimits.maxRedirects)
                                      : http::redirectRefusalText(next.error());
            loggy().warning(text + QStringLiteral(": ") + http::redirectTargetForLog(url, sent.location));
            co_return Sent{std::unexpected(HttpClientFailure{Kind::badResponse, status, text})};
        }
        url = next->url;
    }
}

QCoro::Task<DioHttpClient::Sent> DioHttpClient::sendHop(QNetworkAccessManager* manager, QByteArray method, QUrl url,
                                                        std::optional<QByteArray> body)
{
    if (m_closed)
        co_return Sent{std::unexpected(HttpClientFailure{Kind::cancel, std::nullopt, limitText(Kind::cancel)})};
    QNetworkRequest qr(url);
    qr.setRawHeader("User-Agent", m_userAgent.toUtf8());
    qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        body ? manager->sendCustomRequest(qr, method, *body) : manager->sendCustomRequest(qr, method);

    auto flight = std::make_shared<Flight>();
    flight->reply = reply;
    std::erase_if(m_inFlight, [](const auto& weak) { return weak.expired(); });
    m_inFlight.push_back(flight);
    Clock* clock = m_clock;
    const std::weak_ptr<Flight> weak = flight;
    const auto arm = [clock, weak](Flight::Phase phase, Millis limit, Kind kind) {
        auto f = weak.lock();
        if (!f || f->abortedAs) return;
        f->phase = phase;
        f->limit = clock->schedule(limit, [weak, kind]() {
            if (auto f = weak.lock()) f->abortAs(kind);
        });
    };
    const auto connected = [weak, arm]() {
        if (auto f = weak.lock(); f && f->phase == Flight::Phase::connecting)
            arm(Flight::Phase::sending, *kLimits.send, Kind::sendTimeout);
    };
    const auto sent = [weak, arm, connected]() {
        connected();
        if (auto f = weak.lock(); f && f->phase == Flight::Phase::sending)
            arm(Flight::Phase::receiving, *kLimits.receive, Kind::receiveTimeout);
    };
    // Each piece of the answer starts the receive limit again.
    const auto received = [weak, arm, sent]() {
        sent();
        if (auto f = weak.lock(); f && f->phase == Flight::Phase::receiving)
            arm(Flight::Phase::receiving, *kLimits.receive, Kind::receiveTimeout);
    };
    arm(Flight::Phase::connecting, *kLimits.connect, Kind::connectionTimeout);
    QObject::connect(reply, &QNetworkReply::encrypted, reply, connected);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, sent);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [connected, sent](qint64 done, qint64 total) {
        if (done > 0) connected();
        if (total > 0 && done >= total) sent();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, received);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, received);

    if (!reply->isFinished()) co_await awaitSignal(reply, &QNetworkReply::finished);

    flight->limit.reset();
    reply->deleteLater();
    if (flight->abortedAs)
        co_return Sent{
            std::unexpected(HttpClientFailure{*flight->abortedAs, std::nullopt, limitText(*flight->abortedAs)}),
            manager == m_proxied && *flight->abortedAs == Kind::connectionTimeout};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        const int code = status.toInt();
        if (code >= 200 && code < 300) co_return Sent{HttpAnswer{code, reply->readAll()}};
        co_return Sent{std::unexpected(
                           HttpClientFailure{Kind::badResponse, code, QStringLiteral("HTTP ") + QString::number(code)}),
                       false, http::isRedirectStatus(code) ? reply->rawHeader("Location") : QByteArray()};
    }
    co_return Sent{std::unexpected(failureOf(reply->error(), reply->errorString())),
                   manager == m_proxied && proxyUnreachable(reply->error())};
}

const di::Provider<std::shared_ptr<DioHttpClient>>
    httpClientProvider("httpClientProvider", [](di::Ref& ref) -> std::shared_ptr<DioHttpClient> {
        const AsyncValue<AppInfoEntity> info = ref.watch(appInfoProvider);
        const std::optional<AppInfoEntity> loaded = info.valueOrNull();
        if (!loaded) throw di::ProviderError("appInfoProvider is not loaded");
        auto client = std::make_shared<DioHttpClient>(loaded->userAgent(), *ref.read(clockProvider));
        const std::weak_ptr<DioHttpClient> weak = client;
        // Follows the port without making a new client: at once, then after every change.
        auto port = std::make_shared<di::Subscription>(ref.container().listen(
            ConfigOptions::mixedPort,
            [weak](const qint64& value) {
                if (auto c = weak.lock()) c->setProxyPort(value);
            },
            true));
        ref.onDispose([port, weak]() {
            port->reset();
            if (auto c = weak.lock()) c->close();
        });
        return client;
    });

} // namespace tavrel::engine
