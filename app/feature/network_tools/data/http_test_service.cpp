#include "http_test_service.h"

#include <QUuid>

#include "app/core/api/http_transport.h"
#include "app/feature/network_tools/data/tool_text.h"
#include "engine/bindings/worker_pool.h"

namespace tavrel::tools {

namespace {

HttpTestResult failure(QString text, qint64 elapsed, WallTime now)
{
    HttpTestResult r;
    r.statusCode = 0;
    r.statusMessage = QStringLiteral("Error");
    r.responseTime = elapsed;
    r.contentLength = 0;
    r.timestamp = now;
    r.error = std::move(text);
    return r;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

HttpTestService::HttpTestService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients, Clock& clock)
    : m_clients(std::move(clients)), m_clock(&clock), m_history(std::move(store), kHttpTestHistory)
{ }

void HttpTestService::init()
{
    if (m_initialised) return;
    m_initialised = true;
    m_history.load();
}

void HttpTestService::cancel()
{
    if (m_current) m_current->cancel();
}

QCoro::Task<HttpTestResult> HttpTestService::testRequest(HttpTestRequest request)
{
    HttpTestExchange done = co_await exchange(std::move(request));
    co_return done.result;
}

QCoro::Task<HttpTestExchange> HttpTestService::exchange(HttpTestRequest request)
{
    Clock* clock = m_clock;
    const qint64 startMs = clock->monotonicMs();
    auto elapsed = [clock, startMs] { return clock->monotonicMs() - startMs; };

    const auto failed = [&](QString text) {
        HttpTestExchange out;
        out.result = failure(std::move(text), elapsed(), clock->now());
        return out;
    };
    auto url = testUrlOf(request.url);
    if (!url) co_return failed(url.error());

    // Each exchange has a client of its own, closed when it ends.
    std::shared_ptr<ToolHttpClient> client = m_clients();
    m_current = client.get();

    HeaderPairs headers = mergeHeaders(request.headers);
    std::optional<QByteArray> body;
    const bool sendsBody = httpMethodSendsBody(request.method) && request.body;
    if (sendsBody) {
        const QString type = contentTypeForBody(headerValue(headers, QStringLiteral("Content-Type")));
        auto bytes = encodeRequestBody(*request.body, type);
        if (!bytes) co_return failed(bytes.error());
        body = *bytes;
        headers = mergeHeaders([&] {
            HeaderPairs h = headers;
            h.emplace_back(QStringLiteral("Content-Type"), type);
            return h;
        }());
    }
    QByteArray method = httpMethodName(request.method).toLatin1();
    const Millis limit(std::max<qint64>(request.timeout, 0) * 1000);
    const bool streaming = request.method == HttpMethod::options;

    QUrl current = *url;
    for (int hop = 0;; ++hop) {
        ToolHttpRequest out;
        out.method = method;
        out.url = current;
        for (const auto& [name, value] : headers) out.headers.append({name.toLatin1(), value.toUtf8()});
        out.body = body;
        out.limits.maxBodyBytes = kHttpTestBodyLimit;
        // A HEAD answer has no body whatever its Content-Length says.
        out.headOnly = method == "HEAD";
        // OPTIONS: the limit covers the head only; the body is then read to its end (capped).
        const Millis left = std::max(Millis(1), limit - Millis(elapsed()));
        out.limits.head = streaming ? std::optional(left) : std::nullopt;
        out.limits.total = streaming ? std::nullopt : std::optional(left);
        const auto outcome = co_await client->send(out);
        if (!outcome) {
            HttpTestExchange out = failed(outcome.error().message);
            out.cancelled = outcome.error().kind == ToolHttpFailure::Kind::cancelled;
            co_return out;
        }
        const ToolHttpResponse& response = *outcome;
        const QByteArray location = response.header("location");
        if (isRedirect(response.status) && !location.isEmpty()) {
            if (hop + 1 > kHttpTestMaxRedirects)
                co_return failed(QStringLiteral("重定向超过 %1 次").arg(kHttpTestMaxRedirects));
            const auto next = testUrlOf(current.resolved(QUrl::fromEncoded(location)).toString());
            if (!next) co_return failed(QStringLiteral("重定向目标无效: ") + next.error());
            if (downgrades(current, *next)) co_return failed(downgradeRefusedText(*next));
            // What the user typed is for the origin it was typed for: another one gets only
            // the headers that say what is wanted, never one that may be a credential.
            if (crossesOrigin(current, *next)) headers = headersForOtherOrigin(headers);
            if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
                method = "GET";
                body.reset();
                HeaderPairs kept;
                for (const auto& h : headers)
                    if (h.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) != 0) kept.push_back(h);
                headers = kept;
            }
            current = *next;
            continue;
        }
        const qint64 time = elapsed();
        const WallTime end = clock->now();
        HttpTestExchange done;
        HttpTestResult& result = done.result;
        result.statusCode = response.status;
        result.statusMessage = QString::fromLatin1(response.reason);
        std::vector<std::pair<QByteArray, QByteArray>> raw(response.headers.begin(), response.headers.end());
        result.headers = responseHeaders(raw);
        const QByteArray declaredType =
            headerValue(result.headers, QStringLiteral("content-type")).value_or(QString()).toLatin1();
        auto whole = std::make_shared<const HttpResponseBody>(HttpResponseBody{response.body, declaredType});
        const auto preview = co_await prepareBody(whole);
        if (!preview) {
            done.result = failure(preview.error(), time, end);
            co_return done;
        }
        result.body = preview->text;
        bool declared = false;
        const qint64 length =
            headerValue(result.headers, QStringLiteral("content-length")).value_or(QString()).toLongLong(&declared);
        result.contentLength = declared ? length : response.body.size();
        result.responseTime = time;
        result.timestamp = end;
        done.finalUrl = current;
        done.bodyBytes = preview->bytes;
        if (preview->truncated) done.wholeBody = std::move(whole);
        co_return done;
    }
}

QCoro::Task<std::expected<HttpBodyPreview, QString>>
HttpTestService::prepareBody(std::shared_ptr<const HttpResponseBody> body)
{
    // Decoding and laying out up to 5 MiB is no work for the window's thread.
    const std::function<std::expected<HttpBodyPreview, QString>()> job = [body] {
        return previewHttpBody(body->bytes, body->contentType);
    };
    co_return co_await engine::runOnWorkerPool(job);
}

void HttpTestService::addToHistory(const HttpTestRequest& request, const HttpTestResult& result)
{
    HttpTestHistory entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.request = redactedForHistory(request);
    entry.result = redactedForHistory(result);
    entry.createdAt = m_clock->now();
    m_history.insert(std::move(entry));
}

const di::FutureProvider<std::shared_ptr<HttpTestService>> httpTestServiceProvider(
    "httpTestServiceProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<HttpTestService>> {
        di::Container* c = &ref.container();
        std::shared_ptr<PreferenceStore> store = co_await c->future(sharedPreferencesProvider);
        auto service = std::make_shared<HttpTestService>(store, c->read(toolHttpClientFactoryProvider),
                                                         c->read(api::desktopTransportFactoryProvider)->clock());
        service->init();
        co_return service;
    });

} // namespace tavrel::tools
