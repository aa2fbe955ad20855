#pragma once

#include <QObject>
#include <QPointer>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/data/tool_sockets.h"
#include "app/feature/network_tools/model/port_scan_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// How long the name lookup of a scan may take.
inline constexpr Millis kScanLookupLimit{5000};
/// How long one port may take to accept a connection before it counts as filtered.
inline constexpr Millis kScanConnectLimit{2000};
/// How many ports are tried at once.
inline constexpr int kScanBatch = 10;

/// Called once per finished port: the ports finished so far, the ports in all, the result.
using ScanProgress = std::function<void(int finished, int total, const PortScanResult& result)>;

/// Lets the caller stop a scan: once `cancelled` is set no further batch starts, nothing more
/// is reported and nothing enters the history.
struct ScanToken {
    bool cancelled = false;
};

/// Finds which TCP ports of a host accept connections, ten at a time, and keeps the 20 latest
/// summaries (their counts and their open ports) as the port-scan history.
class PortScanService final : public QObject {
    Q_OBJECT
public:
    PortScanService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<ToolSockets> sockets, Clock& clock);

    /// Loads the stored history; later calls do nothing.
    void init();
    /// Scans `ports` in order (duplicates twice). Fails, before any connection, when the host
    /// has no address ("无法解析主机名"); and when cancelled. The summary has every result; the
    /// history keeps its counts and its open ports.
    QCoro::Task<std::expected<ScanSummary, QString>>
    scanPorts(QString host, std::vector<int> ports, ScanProgress progress, std::shared_ptr<ScanToken> token = {});
    /// The 20 well-known ports, in table order.
    QCoro::Task<std::expected<ScanSummary, QString>> quickScan(QString host, ScanProgress progress,
                                                               std::shared_ptr<ScanToken> token = {});
    /// The ports of "常用端口" (extendedCommonPorts), in table order.
    QCoro::Task<std::expected<ScanSummary, QString>> commonScan(QString host, ScanProgress progress,
                                                                std::shared_ptr<ScanToken> token = {});
    /// Ports `start` to `end`; a range outside 1-65535 or with start above end fails at once.
    QCoro::Task<std::expected<ScanSummary, QString>>
    scanRange(QString host, qint64 start, qint64 end, ScanProgress progress, std::shared_ptr<ScanToken> token = {});
    /// One connection attempt to `target`:`port`; never fails.
    static QCoro::Task<PortScanResult> scanPort(std::shared_ptr<ToolSockets> sockets, QHostAddress target, int port);

    void addToHistory(ScanSummary summary);
    std::vector<ScanSummary> getHistory() const { return m_history.snapshot(); }
    void clearHistory();

signals:
    void historyChanged();

private:
    std::shared_ptr<ToolSockets> m_sockets;
    Clock* m_clock;
    ToolHistory<ScanSummary> m_history;
    bool m_initialised = false;
};

/// The one port-scan service, built once the preference store is open, its history loaded.
extern const di::FutureProvider<std::shared_ptr<PortScanService>> portScanServiceProvider;

} // namespace tavrel::tools
