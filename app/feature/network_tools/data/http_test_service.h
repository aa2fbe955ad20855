#pragma once

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_http_client.h"
#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/http_test_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// An answer's whole body as received, kept while its result is on screen (to copy or save
/// what the preview leaves out).
struct HttpResponseBody {
    QByteArray bytes;
    QByteArray contentType;
};

/// One exchange as the screen shows it: the result (its body the preview), where the answer
/// came from, and the whole body when the preview is only its start.
struct HttpTestExchange {
    HttpTestResult result;
    /// The address of the answer after the redirects followed; empty on a failure.
    QUrl finalUrl;
    /// The body's size as received.
    qint64 bodyBytes = 0;
    /// The whole body, only when `result.body` shows its first `kHttpPreviewBytes` alone.
    std::shared_ptr<const HttpResponseBody> wholeBody;
    /// Ended by `cancel()` before an answer came: the request was left, it did not fail.
    bool cancelled = false;
};

/// Sends the request the user composed, measures it, and keeps each exchange in the history
/// (credentials redacted, bodies capped). Redirects (at most 5) are followed here, not by the
/// platform: never from https down to http, and to another origin with none of the typed
/// headers but Accept, Accept-Language, Content-Type and User-Agent. The body is decoded and
/// laid out on a worker thread, and only its first 64 KiB become the result's text.
class HttpTestService final : public QObject {
    Q_OBJECT
public:
    HttpTestService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients, Clock& clock);

    void init();
    /// Sends `request`; every failure comes back as a failure result. Does not touch the history.
    QCoro::Task<HttpTestExchange> exchange(HttpTestRequest request);
    /// `exchange`'s result alone.
    QCoro::Task<HttpTestResult> testRequest(HttpTestRequest request);
    void addToHistory(const HttpTestRequest& request, const HttpTestResult& result);
    std::vector<HttpTestHistory> getHistory() const { return m_history.snapshot(); }
    /// Empties the history and removes its stored key.
    void clearHistory() { m_history.clear(); }
    /// Ends the exchange in flight: it comes back as a failure result ("已取消").
    void cancel();

    /// `previewHttpBody` of `body`, worked out on a worker thread; the caller resumes on its own.
    static QCoro::Task<std::expected<HttpBodyPreview, QString>>
    prepareBody(std::shared_ptr<const HttpResponseBody> body);

private:
    ToolHttpClientFactory m_clients;
    Clock* m_clock;
    ToolHistory<HttpTestHistory> m_history;
    QPointer<ToolHttpClient> m_current;
    bool m_initialised = false;
};

extern const di::FutureProvider<std::shared_ptr<HttpTestService>> httpTestServiceProvider;

} // namespace tavrel::tools
