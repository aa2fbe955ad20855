#pragma once

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_http_client.h"
#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/http_test_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// Sends the request the user composed, measures it, and keeps each exchange in the history
/// (credentials redacted, bodies capped). Redirects (at most 5) are followed here, not by the
/// platform, so that credentials never go to another origin.
class HttpTestService final : public QObject {
    Q_OBJECT
public:
    HttpTestService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients, Clock& clock);

    void init();
    /// Sends `request`; every failure comes back as a failure result. Does not touch the history.
    QCoro::Task<HttpTestResult> testRequest(HttpTestRequest request);
    void addToHistory(const HttpTestRequest& request, const HttpTestResult& result);
    std::vector<HttpTestHistory> getHistory() const { return m_history.snapshot(); }
    /// Ends the exchange in flight: it comes back as a failure result ("已取消").
    void cancel();

private:
    ToolHttpClientFactory m_clients;
    Clock* m_clock;
    ToolHistory<HttpTestHistory> m_history;
    QPointer<ToolHttpClient> m_current;
    bool m_initialised = false;
};

extern const di::FutureProvider<std::shared_ptr<HttpTestService>> httpTestServiceProvider;

} // namespace tavrel::tools
