#include "dio_http_client.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <map>

#include "base/async/latch.h"
#include "base/logging/logger.h"

namespace tavrel::api {

/// Everything a request needs while it runs; requests hold it, so a client that is dropped
/// mid-request leaves nothing dangling.
struct DioHttpClient::State {
    ClientSettings settings;
    std::shared_ptr<DesktopTransportFactory> factory;
    std::shared_ptr<DesktopTransportMode> mode;
    std::shared_ptr<HttpTransport> transport;
    std::shared_ptr<const SessionEnding> ending;
    bool useLocalProxy = false;
    bool closed = false;
    std::vector<std::unique_ptr<Interceptor>> chain;
    std::map<quint64, std::function<void()>> closeWaiters;
    quint64 nextWaiter = 0;

    Clock& clock() const { return factory->clock(); }
};

namespace {

using State = DioHttpClient::State;

HttpFailure cancelled(const HttpRequest& request)
{
    HttpFailure f;
    f.kind = HttpFailureKind::cancel;
    f.request = request;
    f.message = QStringLiteral("The request was cancelled");
    return f;
}

/// A request refused because the session is ending: a cancel, which nothing retries, marked so
/// that no page takes it for a network failure.
HttpFailure sessionEndingRefusal(const HttpRequest& request)
{
    HttpFailure f = cancelled(request);
    f.message = QString::fromLatin1(kSessionEndingRefusal);
    return f;
}

// Runs one request through every step: requests in order, then answers or failures in order.
QCoro::Task<HttpOutcome> fetch(std::shared_ptr<State> s, HttpRequest request)
{
    // The ending session's token signs nothing new: a start, a purchase, a page's call made now,
    // or a retry of one made before, would act for an account that is going away. Here, where
    // every attempt passes, first or retried; refused as a cancel, which nothing retries.
    if (!request.reportsEnd && !s->settings.token.isEmpty() && s->ending && s->ending->active()) {
        logging::Logger::app().info(QStringLiteral("[Network] request refused, the session is ending: ")
                                    + QString::fromLatin1(request.method) + u' ' + targetOf(request.url));
        co_return std::unexpected(sessionEndingRefusal(request));
    }
    for (const auto& step : s->chain) step->onRequest(request);
    // Plain statements around co_await: GCC 12 mishandles it inside a conditional expression.
    HttpOutcome out = std::unexpected(cancelled(request));
    if (!s->closed) {
        auto transport = s->transport;
        out = co_await transport->send(request);
    }
    if (out && (out->status < 200 || out->status >= 300)) {
        HttpFailure f;
        f.kind = HttpFailureKind::badResponse;
        f.request = request;
        f.message = QStringLiteral("The request returned an invalid status code of %1.").arg(out->status);
        f.response = std::move(*out);
        out = std::unexpected(std::move(f));
    }
    if (out) {
        for (const auto& step : s->chain) step->onResponse(request, *out);
        co_return out;
    }
    const HttpFailure failure = std::move(out.error());
    for (const auto& step : s->chain) {
        if (auto resolved = co_await step->onError(failure)) co_return std::move(*resolved);
    }
    co_return std::unexpected(failure);
}

QCoro::Task<HttpOutcome> refetch(std::weak_ptr<State> weak, HttpRequest request)
{
    auto s = weak.lock();
    if (!s) co_return std::unexpected(cancelled(request));
    co_return co_await fetch(s, std::move(request));
}

// Waits on the client's clock; a closing client ends the wait at once.
QCoro::Task<bool> pause(std::weak_ptr<State> weak, Millis delay)
{
    auto s = weak.lock();
    if (!s || s->closed) co_return false;
    Latch wake;
    const quint64 id = ++s->nextWaiter;
    s->closeWaiters.emplace(id, [&wake] { wake.fire(); });
    // Forgotten with the frame, also when the wait is cut short.
    const auto forget = qScopeGuard([&s, id] { s->closeWaiters.erase(id); });
    auto timer = s->clock().schedule(delay, [&wake] { wake.fire(); });
    co_await wake.wait();
    co_return !s->closed;
}

QString joinUrl(const QString& base, const QString& path)
{
    if (path.startsWith(u"http://") || path.startsWith(u"https://")) return path;
    QString b = base;
    while (b.endsWith(u'/')) b.chop(1);
    return path.startsWith(u'/') ? b + path : b + u'/' + path;
}

QUrl urlFor(const QString& base, const QString& path, const QueryParameters& query)
{
    QUrl url(joinUrl(base, path));
    if (!query.isEmpty()) {
        // Encoded here: QUrlQuery would leave '+' and '&' in values for the server to misread.
        QByteArray text = url.query(QUrl::FullyEncoded).toUtf8();
        for (const auto& [name, value] : query) {
            if (!text.isEmpty()) text += '&';
            text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return url;
}

} // namespace

DioHttpClient::DioHttpClient(ClientSettings settings, std::shared_ptr<DesktopTransportFactory> transports,
                             std::shared_ptr<DesktopTransportMode> mode, SignOut onTokenExpired,
                             std::shared_ptr<const SessionEnding> ending)
    : m_settings(settings), m_state(std::make_shared<State>())
{
    State& s = *m_state;
    s.settings = std::move(settings);
    s.ending = std::move(ending);
    s.factory = std::move(transports);
    s.mode = std::move(mode);
    s.useLocalProxy = s.mode && s.mode->useLocalProxy();
    s.transport = s.factory->createDesktopHttpClient(s.useLocalProxy);

    std::weak_ptr<State> weak = m_state;
    Clock& clock = s.clock();
    s.chain.push_back(std::make_unique<RetryInterceptor>([weak](HttpRequest r) { return refetch(weak, std::move(r)); },
                                                         [weak](Millis d) { return pause(weak, d); }));
    s.chain.push_back(std::make_unique<InstallationIdInterceptor>());
    s.chain.push_back(std::make_unique<SigningInterceptor>(SignatureInputs{s.settings.adChannel, s.settings.appKey,
                                                                           s.settings.deviceId, s.settings.platform,
                                                                           s.settings.responseKey},
                                                           clock));
    if (s.settings.isCrypto)
        s.chain.push_back(std::make_unique<DecryptionInterceptor>(s.settings.responseKey.toUtf8()));
    s.chain.push_back(
        std::make_unique<TokenExpiryInterceptor>(std::make_shared<TokenExpiryGuard>(clock, std::move(onTokenExpired))));
    s.chain.push_back(std::make_unique<LoggingInterceptor>(clock));
}

DioHttpClient::~DioHttpClient()
{
    close();
}

void DioHttpClient::close()
{
    State& s = *m_state;
    if (s.closed) return;
    s.closed = true;
    s.transport->close();
    const auto waiters = s.closeWaiters;
    for (const auto& [id, wake] : waiters) wake();
}

void DioHttpClient::resetDesktopTransport(bool useLocalProxy)
{
    State& s = *m_state;
    if (s.mode) s.mode->set(useLocalProxy);
    if (s.closed) return;
    auto previous = std::exchange(s.transport, s.factory->createDesktopHttpClient(useLocalProxy));
    s.useLocalProxy = useLocalProxy;
    // A stop report cut off here would leave a connection the service never hears end.
    previous->retire();
}

bool DioHttpClient::usesLocalProxy() const
{
    return m_state->useLocalProxy;
}

bool DioHttpClient::isClosed() const
{
    return m_state->closed;
}

HeaderList DioHttpClient::defaultHeaders() const
{
    const ClientSettings& c = m_settings;
    HeaderList h{{"User-Agent", c.userAgent.toUtf8()},         {"X-App-Key", c.appKey.toUtf8()},
                 {"X-App-Platform", c.platform.toUtf8()},      {"X-App-Device-Id", c.deviceId.toUtf8()},
                 {"X-App-Device-Name", c.deviceName.toUtf8()}, {"X-App-Version", c.version.toUtf8()},
                 {"X-App-Ad-Channel", c.adChannel.toUtf8()}};
    if (!c.token.isEmpty()) h.append({"Authorization", "Bearer " + c.token.toUtf8()});
    return h;
}

QCoro::Task<Result<HttpResponse>> DioHttpClient::send(QByteArray method, QString path, std::optional<Json> data,
                                                      QueryParameters query, bool showErrorToast, bool reportsEnd)
{
    auto state = m_state;
    HttpRequest request;
    try {
        request.method = method;
        request.url = urlFor(m_settings.baseUrl, path, query);
        request.headers = defaultHeaders();
        request.resendable = requestEffect(request.method, request.url.path()) == RequestEffect::repeatable;
        request.reportsEnd = reportsEnd;
        if (data && !data->is_null()) {
            if (data->is_string()) {
                request.body = QByteArray::fromStdString(data->get<std::string>());
                request.setHeader("Content-Type", "text/plain; charset=utf-8");
            } else {
                request.body = QByteArray::fromStdString(data->dump(-1, ' ', false, Json::error_handler_t::replace));
                request.setHeader("Content-Type", "application/json; charset=utf-8");
            }
        }
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(ResponseFailure::unexpected(std::current_exception()));
    }
    HttpOutcome out = co_await fetch(state, std::move(request));
    if (!out) co_return std::unexpected(mapFailure(out.error(), showErrorToast));
    co_return std::move(*out);
}

ResponseFailure DioHttpClient::mapFailure(const HttpFailure& failure, bool showErrorToast)
{
    if (const auto api = failureStatusEnvelope(failure)) {
        if (api->code != 3 && showErrorToast) Toast::error(api->message);
        return ResponseFailure::api(api->code, api->message);
    }
    return ResponseFailure::dioError(failure);
}

QCoro::Task<Result<std::optional<RawData>>> DioHttpClient::requestJson(std::shared_ptr<DioHttpClient> self,
                                                                       QString path, Method method,
                                                                       RequestOptions options, bool mapData)
{
    try {
        auto response =
            co_await self->send(methodName(method), path, std::move(options.data), std::move(options.queryParameters),
                                options.showErrorToast, options.reportsEnd);
        if (!response) co_return std::unexpected(response.error());
        auto envelope = envelopeOf(std::move(response->body));
        if (!envelope) co_return std::unexpected(envelope.error());
        const auto head = envelopeHeadOf(*envelope);
        if (!head) co_return std::unexpected(head.error());
        if (head->errCode != 0) {
            if (head->errCode != 3 && options.showErrorToast) Toast::error(head->msg);
            co_return std::unexpected(ResponseFailure::api(head->errCode, head->msg));
        }
        const auto data = envelope->find("data");
        if (!mapData || data == envelope->end() || data->is_null()) co_return std::optional<RawData>();
        co_return std::optional<RawData>(RawData{std::move(*data)});
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(ResponseFailure::unexpected(std::current_exception()));
    }
}

QCoro::Task<Result<RawData>> DioHttpClient::requestRaw(QString path, QString method, std::optional<Json> data,
                                                       QueryParameters queryParameters)
{
    auto self = shared_from_this();
    // The method comes from hosted pages: a plain token, nothing that could end the request line.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z]{1,16}$"));
    if (!token.match(method).hasMatch())
        co_return std::unexpected(
            ResponseFailure::unexpected(QStringLiteral("Unsupported request method: ") + method.left(32)));
    try {
        auto response =
            co_await self->send(method.toUpper().toLatin1(), path, std::move(data), std::move(queryParameters), false);
        if (!response) co_return std::unexpected(response.error());
        auto envelope = rawEnvelopeOf(std::move(response->body));
        if (!envelope) co_return std::unexpected(envelope.error());
        const auto head = envelopeHeadOf(*envelope);
        if (!head) co_return std::unexpected(head.error());
        if (head->errCode != 0) co_return std::unexpected(ResponseFailure::api(head->errCode, head->msg));
        const auto value = envelope->find("data");
        if (value == envelope->end()) co_return RawData{Json(nullptr)};
        co_return RawData{std::move(*value)};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(ResponseFailure::unexpected(std::current_exception()));
    }
}

QCoro::Task<Result<Done>> reportConnectionStop(std::shared_ptr<DioHttpClient> client, QString connectId)
{
    RequestOptions options;
    Json body;
    body["connect_id"] = connectId.toStdString();
    options.data = body;
    options.showErrorToast = false;
    options.reportsEnd = true;
    auto result =
        co_await client->request<RawData>(QStringLiteral("/api/stop_connect"), Method::post, std::move(options));
    if (!result) co_return std::unexpected(result.error());
    co_return Done{};
}

} // namespace tavrel::api
