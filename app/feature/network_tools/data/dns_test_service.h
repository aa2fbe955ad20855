#pragma once

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_http_client.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/dns_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// How long a DNS query waits for its answer.
inline constexpr Millis kDnsQueryTimeout{10000};
/// The most bytes of a DNS answer read; a real JSON answer is a few kilobytes.
inline constexpr qint64 kDnsAnswerLimit = 256 * 1024;

/// The name a query of `type` asks for: for PTR an address becomes its reverse-lookup name
/// (192.0.2.10 → 10.2.0.192.in-addr.arpa); anything else as given.
QString dnsQueryName(const QString& domain, DnsRecordType type);

/// The error of a resolver's answer that is not 200: "HTTP " and the status, then for a
/// redirect where it pointed (it is not followed), else the body's text (capped).
QString dnsHttpErrorText(int status, const QByteArray& location, const QString& body);

/// Resolves one name for one record type through the DNS-over-HTTPS resolver of the settings
/// and keeps every result, success or failure, in the DNS history.
class DnsTestService final : public QObject {
    Q_OBJECT
public:
    DnsTestService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients, DnsResolver resolver,
                   Clock& clock);

    /// Loads the stored history; later calls do nothing.
    void init();
    /// Queries, adds the result to the history (saved) and gives it; never fails.
    QCoro::Task<DnsQueryResult> queryDns(QString domain, DnsRecordType type);
    void addToHistory(DnsQueryResult result);
    std::vector<DnsQueryResult> getHistory() const { return m_history.snapshot(); }
    void clearHistory();

signals:
    void historyChanged();

private:
    ToolHttpClientFactory m_clients;
    DnsResolver m_resolver;
    Clock* m_clock;
    ToolHistory<DnsQueryResult> m_history;
    bool m_initialised = false;
};

/// The one DNS service, built once the preference store is open, its history loaded.
extern const di::FutureProvider<std::shared_ptr<DnsTestService>> dnsTestServiceProvider;

} // namespace tavrel::tools
