#include "port_scan_controller.h"

#include <tuple>

#include "app/feature/network_tools/model/host_input.h"
#include "base/time/clock.h"
#include "base/time/container_clock.h"

namespace tavrel::tools {

QVariantMap portScanSummaryView(const ScanSummary& s, ScanPhase phase, qint64 portsInAll)
{
    QVariantList open;
    for (const PortScanResult& r : s.results)
        if (r.status == PortStatus::open)
            open.append(QVariantMap{{QStringLiteral("port"), r.port},
                                    {QStringLiteral("service"), r.serviceName.value_or(QStringLiteral("未知服务"))},
                                    {QStringLiteral("time"), QString::number(r.responseTime) + QStringLiteral("ms")}});
    const qint64 scanned = phase == ScanPhase::done ? s.totalPorts : qint64(s.results.size());
    QString note;
    QString noneOpen = QStringLiteral("未发现开放端口");
    switch (phase) {
    case ScanPhase::scanning:
        note = QStringLiteral("扫描中：已完成 %1 / %2 个端口").arg(scanned).arg(portsInAll);
        noneOpen = QStringLiteral("暂未发现开放端口");
        break;
    case ScanPhase::stopped:
        note = QStringLiteral("已停止：只扫描了 %1 / %2 个端口，结果不完整").arg(scanned).arg(portsInAll);
        noneOpen = QStringLiteral("已扫描的端口中未发现开放端口");
        break;
    case ScanPhase::done: break;
    }
    return {{QStringLiteral("host"), s.host},
            {QStringLiteral("resolvedIp"), s.resolvedIp},
            {QStringLiteral("totalPorts"), scanned},
            {QStringLiteral("openPorts"), s.openPorts},
            {QStringLiteral("closedPorts"), s.closedPorts},
            {QStringLiteral("time"), QString::number(double(s.totalTime) / 1000.0, 'f', 1) + QLatin1Char('s')},
            {QStringLiteral("open"), open},
            {QStringLiteral("phase"),
             phase == ScanPhase::scanning      ? QStringLiteral("scanning")
                 : phase == ScanPhase::stopped ? QStringLiteral("stopped")
                                               : QStringLiteral("done")},
            {QStringLiteral("note"), note},
            {QStringLiteral("noneOpen"), noneOpen}};
}

PortScanController::PortScanController(QObject* parent) : ToolPageController(parent)
{ }

PortScanController::~PortScanController()
{
    if (m_token) m_token->cancelled = true;
}

void PortScanController::start()
{
    loadService(portScanServiceProvider, m_service);
}

void PortScanController::setHost(const QString& host)
{
    if (host == m_host) return;
    m_host = host;
    emit inputChanged();
}

void PortScanController::setMode(int mode)
{
    if (mode < 0 || mode > 2 || mode == m_mode) return;
    m_mode = mode;
    emit inputChanged();
}

void PortScanController::setStartPort(const QString& text)
{
    if (text == m_start) return;
    m_start = text;
    emit inputChanged();
}

void PortScanController::setEndPort(const QString& text)
{
    if (text == m_end) return;
    m_end = text;
    emit inputChanged();
}

void PortScanController::scan()
{
    // Asked first: the rest of a double click neither starts a second scan nor repeats a refusal.
    auto ticket = m_scanGate.enter(clockOf(container()));
    if (!ticket) return;
    const QString host = m_host.trimmed();
    if (host.isEmpty()) {
        emit message(QStringLiteral("请输入主机地址"));
        return;
    }
    if (const auto problem = hostInputProblem(host)) {
        emit message(*problem);
        return;
    }
    if (!m_service) return;
    qint64 start = 0, end = 0;
    if (m_mode == 2) {
        const auto fields = readPortFields(m_start, m_end);
        if (!fields) {
            emit message(fields.error());
            return;
        }
        if (const auto range = portRange(fields->first, fields->second); !range) {
            emit message(QStringLiteral("扫描失败: ") + range.error());
            return;
        }
        std::tie(start, end) = *fields;
    }
    m_scanTicket = std::move(ticket);
    run(host, m_mode, start, end);
}

void PortScanController::stop()
{
    if (!scanning() || !m_token) return;
    // The attempts under way end by themselves within their limit; nothing of this scan is
    // reported or stored after this.
    m_token->cancelled = true;
    m_token.reset();
    m_scanTicket.release();
    m_currentPort.reset();
    if (m_live) m_live->totalTime = elapsedMs();
    emit scanChanged();
    emit message(QStringLiteral("扫描已停止"));
}

QCoro::Task<> PortScanController::run(QString host, int mode, qint64 start, qint64 end)
{
    QPointer<PortScanController> self(this);
    auto service = m_service;
    auto token = std::make_shared<ScanToken>();
    m_token = token;
    m_progress = 0;
    m_currentPort.reset();
    // From now on the page tells of this scan: what it finds as it finds it.
    m_live = ScanSummary{};
    m_live->host = host;
    m_livePorts = mode == 2 ? end - start + 1 : qint64(mode == 1 ? extendedCommonPorts().size() : commonPorts().size());
    m_liveStartMs = clock() ? clock()->monotonicMs() : 0;
    emit scanChanged();
    ScanProgress progress = [self, token](int finished, int total, const PortScanResult& result) {
        if (!self || token->cancelled) return;
        self->m_progress = total > 0 ? double(finished) / double(total) : 0;
        self->m_currentPort = int(result.port);
        if (self->m_live) {
            ScanSummary& live = *self->m_live;
            live.results.push_back(result);
            if (result.status == PortStatus::open) ++live.openPorts;
            if (result.status == PortStatus::closed) ++live.closedPorts;
            live.totalPorts = total;
            live.totalTime = self->elapsedMs();
            self->m_livePorts = total;
        }
        emit self->scanChanged();
    };
    auto scan = mode == 2 ? service->scanRange(host, start, end, std::move(progress), token)
        : mode == 1       ? service->commonScan(host, std::move(progress), token)
                          : service->quickScan(host, std::move(progress), token);
    auto outcome = co_await std::move(scan);
    // Stopped (or the page went): stop() has already put the page back.
    if (!self || token->cancelled) co_return;
    if (outcome) m_summary = std::move(*outcome);
    else emit message(QStringLiteral("扫描失败: ") + outcome.error());
    // A failed scan found nothing to show (its host has no address): the last one done shows.
    m_live.reset();
    m_scanTicket.release();
    m_currentPort.reset();
    m_token.reset();
    emit scanChanged();
}

QString PortScanController::progressText() const
{
    return QString::number(m_progress * 100.0, 'f', 1) + QLatin1Char('%');
}

QString PortScanController::buttonText() const
{
    if (!scanning()) return QStringLiteral("开始扫描");
    return QStringLiteral("扫描中... 端口 ") + (m_currentPort ? QString::number(*m_currentPort) : QStringLiteral("-"));
}

QVariantMap PortScanController::summary() const
{
    if (m_live) return portScanSummaryView(*m_live, scanning() ? ScanPhase::scanning : ScanPhase::stopped, m_livePorts);
    if (m_summary) return portScanSummaryView(*m_summary, ScanPhase::done, m_summary->totalPorts);
    return {};
}

Clock* PortScanController::clock() const
{
    return container() ? container()->read(clockProvider) : nullptr;
}

qint64 PortScanController::elapsedMs() const
{
    const Clock* c = clock();
    return c ? c->monotonicMs() - m_liveStartMs : 0;
}

void PortScanController::openHistory()
{
    m_history.clear();
    m_historyRecords.clear();
    if (m_service) m_historyRecords = m_service->getHistory();
    for (const ScanSummary& s : m_historyRecords)
        m_history.append(QVariantMap{{QStringLiteral("host"), s.host},
                                     {QStringLiteral("open"), QStringLiteral("%1 开放").arg(s.openPorts)},
                                     {QStringLiteral("total"), QStringLiteral("共 %1 端口").arg(s.totalPorts)},
                                     {QStringLiteral("time"), QString::number(s.totalTime) + QStringLiteral("ms")}});
    emit historyChanged();
}

void PortScanController::clearHistory()
{
    askClearHistory([this] {
        if (!m_service) return false;
        m_service->clearHistory();
        m_history.clear();
        m_historyRecords.clear();
        return true;
    });
}

void PortScanController::showHistoryEntry(int index)
{
    if (scanning() || index < 0 || index >= int(m_historyRecords.size())) return;
    m_summary = m_historyRecords[std::size_t(index)];
    m_live.reset();
    setHost(m_summary->host);
    // The mode (and a range's ports) of that scan, so what is lit is what the summary shows
    // and the next scan asks the same again.
    const ScanScope scope = scanScopeOf(*m_summary);
    setMode(scope.mode);
    if (scope.mode == 2 && scope.start > 0) {
        setStartPort(QString::number(scope.start));
        setEndPort(QString::number(scope.end));
    }
    emit scanChanged();
    emit historyClosed();
}

} // namespace tavrel::tools
