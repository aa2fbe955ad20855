#pragma once

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/data/tool_http_client.h"
#include "app/feature/network_tools/model/whois_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// How long an IP lookup waits for its whole answer.
inline constexpr Millis kIpLookupTimeout{10000};
/// How long a domain lookup waits for its whole answer.
inline constexpr Millis kWhoisLookupTimeout{15000};
/// The most bytes of a geolocation answer read; a real one is a few hundred.
inline constexpr qint64 kIpLookupAnswerLimit = 64 * 1024;
/// The most bytes of a WHOIS answer read; a real one is a few kilobytes.
inline constexpr qint64 kWhoisAnswerLimit = 512 * 1024;

/// Where the WHOIS tool's two services are, and the WHOIS API's key.
struct WhoisEndpoints {
    QUrl whoisApi; ///< the whole address of `/v1/whois`
    QUrl ipGeolocation; ///< the address of `/json`; the queried address follows as one segment
    QString apiKey; ///< sent as X-Api-Key, to the WHOIS API's origin only
};

/// The WHOIS tool's lookups and their two histories. A lookup never fails towards its caller:
/// every outcome becomes a record (with `error` when it failed), goes first into its history,
/// is stored and is returned.
class WhoisService final : public QObject {
    Q_OBJECT
public:
    WhoisService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients, WhoisEndpoints endpoints,
                 Clock& clock);

    /// Loads both stored histories, each on its own (an unreadable one is kept aside and starts
    /// empty; the other keeps its records); later calls do nothing.
    void init();
    /// Looks `address` up and puts the record first in the IP history.
    QCoro::Task<IpInfo> queryIp(QString address);
    /// The same lookup, kept out of the history (the network-information page's own address).
    QCoro::Task<IpInfo> lookUpIp(QString address);
    QCoro::Task<WhoisResult> queryDomain(QString domain);
    std::vector<IpInfo> getIpHistory() const { return m_ipHistory.snapshot(); }
    std::vector<WhoisResult> getDomainHistory() const { return m_domainHistory.snapshot(); }
    void clearHistory();

    /// The request of a domain lookup (tests check what goes out).
    ToolHttpRequest domainRequest(const QString& domain) const;
    /// The request of an IP lookup.
    ToolHttpRequest ipRequest(const QString& address) const;

signals:
    void historyChanged();

private:
    void addIp(IpInfo info);
    void addDomain(WhoisResult result);

    ToolHttpClientFactory m_clients;
    WhoisEndpoints m_endpoints;
    Clock* m_clock;
    ToolHistory<WhoisResult> m_domainHistory;
    ToolHistory<IpInfo> m_ipHistory;
    bool m_initialised = false;
};

/// The one WHOIS service, built once the preference store is open, its histories loaded.
extern const di::FutureProvider<std::shared_ptr<WhoisService>> whoisServiceProvider;

} // namespace tavrel::tools
