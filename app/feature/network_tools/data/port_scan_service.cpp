#include "port_scan_service.h"

namespace tavrel::tools {

namespace {
const QString kCancelled = QStringLiteral("已取消");
}

PortScanService::PortScanService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<ToolSockets> sockets,
                                 Clock& clock)
    : m_sockets(std::move(sockets)), m_clock(&clock), m_history(std::move(store), kPortScanHistory)
{ }

void PortScanService::init()
{
    if (m_initialised) return;
    m_initialised = true;
    m_history.load();
}

QCoro::Task<std::expected<ScanSummary, QString>> PortScanService::scanPorts(QString host, std::vector<int> ports,
                                                                            ScanProgress progress,
                                                                            std::shared_ptr<ScanToken> token)
{
    QPointer<PortScanService> self(this);
    std::shared_ptr<ToolSockets> sockets = m_sockets;
    Clock* clock = m_clock;
    if (!token) token = std::make_shared<ScanToken>();
    const qint64 startMs = clock->monotonicMs();

    const auto found = co_await sockets->lookup(host, kScanLookupLimit);
    if (token->cancelled) co_return std::unexpected(kCancelled);
    // Trying the ports "at" a name that has no address only measures the failure of the
    // lookup again: the scan fails instead, before any connection.
    if (!found) co_return std::unexpected(QString::fromUtf8("无法解析主机名") + QStringLiteral(": ") + found.error());
    if (found->empty()) co_return std::unexpected(QString::fromUtf8("无法解析主机名"));
    const QHostAddress target = found->front();

    ScanSummary summary;
    summary.host = host;
    summary.resolvedIp = target.toString();
    summary.totalPorts = qint64(ports.size());
    if (!ports.empty()) summary.firstPort = ports.front(), summary.lastPort = ports.back();
    const int total = int(ports.size());
    int finished = 0;
    for (std::size_t at = 0; at < ports.size(); at += kScanBatch) {
        if (token->cancelled) co_return std::unexpected(kCancelled);
        const std::size_t end = std::min(ports.size(), at + kScanBatch);
        // Tasks start at once: the batch's attempts run side by side, then end in any order.
        std::vector<QCoro::Task<PortScanResult>> batch;
        batch.reserve(end - at);
        for (std::size_t i = at; i < end; ++i) batch.push_back(scanPort(sockets, target, ports[i]));
        std::vector<PortScanResult> done;
        done.reserve(batch.size());
        for (auto& attempt : batch) done.push_back(co_await std::move(attempt));
        if (token->cancelled) co_return std::unexpected(kCancelled);
        for (PortScanResult& result : done) {
            ++finished;
            if (result.status == PortStatus::open) ++summary.openPorts;
            if (result.status == PortStatus::closed) ++summary.closedPorts;
            summary.results.push_back(result);
            if (progress) progress(finished, total, summary.results.back());
            if (token->cancelled) co_return std::unexpected(kCancelled);
        }
    }
    summary.totalTime = clock->monotonicMs() - startMs;
    summary.timestamp = clock->now();
    if (self) self->addToHistory(summary.forHistory());
    co_return summary;
}

namespace {
std::vector<int> portsOf(const std::vector<CommonPort>& table)
{
    std::vector<int> ports;
    for (const CommonPort& row : table) ports.push_back(row.port);
    return ports;
}
} // namespace

QCoro::Task<std::expected<ScanSummary, QString>> PortScanService::quickScan(QString host, ScanProgress progress,
                                                                            std::shared_ptr<ScanToken> token)
{
    auto scan = scanPorts(std::move(host), portsOf(commonPorts()), std::move(progress), std::move(token));
    auto outcome = co_await std::move(scan);
    co_return outcome;
}

QCoro::Task<std::expected<ScanSummary, QString>> PortScanService::commonScan(QString host, ScanProgress progress,
                                                                             std::shared_ptr<ScanToken> token)
{
    std::vector<int> ports = portsOf(extendedCommonPorts());
    auto scan = scanPorts(std::move(host), std::move(ports), std::move(progress), std::move(token));
    auto outcome = co_await std::move(scan);
    co_return outcome;
}

QCoro::Task<std::expected<ScanSummary, QString>> PortScanService::scanRange(QString host, qint64 start, qint64 end,
                                                                            ScanProgress progress,
                                                                            std::shared_ptr<ScanToken> token)
{
    auto ports = portRange(start, end);
    if (!ports) co_return std::unexpected(ports.error());
    auto scan = scanPorts(std::move(host), std::move(*ports), std::move(progress), std::move(token));
    auto outcome = co_await std::move(scan);
    co_return outcome;
}

QCoro::Task<PortScanResult> PortScanService::scanPort(std::shared_ptr<ToolSockets> sockets, QHostAddress target,
                                                      int port)
{
    PortScanResult result;
    result.port = port;
    result.serviceName = serviceNameOf(port);
    if (port < kLowestPort || port > kHighestPort) {
        result.status = PortStatus::unknown;
        co_return result;
    }
    const ConnectAttempt attempt = co_await sockets->connect(target, quint16(port), kScanConnectLimit);
    switch (attempt.outcome) {
    case ConnectOutcome::connected:
        result.status = PortStatus::open;
        result.responseTime = attempt.elapsedMicros / 1000;
        break;
    case ConnectOutcome::refused:
    case ConnectOutcome::socketError:
        result.status = PortStatus::closed;
        result.responseTime = attempt.elapsedMicros / 1000;
        break;
    case ConnectOutcome::timedOut:
        result.status = PortStatus::filtered;
        result.responseTime = kScanConnectLimit.count();
        break;
    case ConnectOutcome::otherError:
        result.status = PortStatus::unknown;
        result.responseTime = attempt.elapsedMicros / 1000;
        break;
    }
    co_return result;
}

void PortScanService::addToHistory(ScanSummary summary)
{
    m_history.insert(std::move(summary));
    emit historyChanged();
}

void PortScanService::clearHistory()
{
    m_history.clear();
    emit historyChanged();
}

const di::FutureProvider<std::shared_ptr<PortScanService>> portScanServiceProvider(
    "portScanServiceProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<PortScanService>> {
        di::Container* c = &ref.container();
        std::shared_ptr<PreferenceStore> store = co_await c->future(sharedPreferencesProvider);
        auto service = std::make_shared<PortScanService>(store, c->read(toolSocketsProvider), *c->read(clockProvider));
        service->init();
        co_return service;
    });

} // namespace tavrel::tools
