#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/network_tools/data/port_scan_service.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"

namespace tavrel::tools {

/// How far the scan a summary tells of got: under way, stopped by "停止", or done.
enum class ScanPhase { scanning, stopped, done };

/// The summary card of a scan as far as it got: host, resolvedIp, totalPorts (the ports
/// scanned: all of them once done, those finished so far otherwise), openPorts, closedPorts,
/// time ("1.2s"), open [{port, service, time}] in scan order, phase ("scanning", "stopped",
/// "done"), note (how much of the scan the figures cover; empty once done) and noneOpen (the
/// words when no open port was found).
QVariantMap portScanSummaryView(const ScanSummary& summary, ScanPhase phase, qint64 portsInAll);

/// The port scan screen's state and actions (`PortScanScreen.qml` lays it out): host, mode,
/// custom range, the scan's progress, the summary and the history sheet's copy. Going away
/// stops the scan under way, which then stores nothing.
class PortScanController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY inputChanged)
    /// 0 quick scan, 1 common ports, 2 custom range.
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY inputChanged)
    Q_PROPERTY(QString startPort READ startPort WRITE setStartPort NOTIFY inputChanged)
    Q_PROPERTY(QString endPort READ endPort WRITE setEndPort NOTIFY inputChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
    /// Finished ports ÷ all ports, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY scanChanged)
    /// "35.0%".
    Q_PROPERTY(QString progressText READ progressText NOTIFY scanChanged)
    /// "开始扫描", or while scanning "扫描中... 端口 465" ("-" before the first port is done).
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY scanChanged)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY scanChanged)
    /// The figures of the scan under way, or of the one stopped, else of the last one done
    /// (see portScanSummaryView): never a former scan's beside a new one.
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY scanChanged)
    /// The history as it was when the sheet opened: [{host, open, total, time}].
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
public:
    explicit PortScanController(QObject* parent = nullptr);
    ~PortScanController() override;

    /// Refuses a blank host with "请输入主机地址", a host that is no name or address, and in
    /// the custom mode a port field that is empty or no integer or a range outside 1-65535;
    /// else scans by the mode.
    Q_INVOKABLE void scan();
    /// "停止": ends the scan under way; nothing of it is stored; what it found so far stays
    /// on screen, said to be stopped.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void openHistory();
    /// Asks first; then clears the history, closes the sheet and tells "历史记录已清空".
    Q_INVOKABLE void clearHistory();
    /// A history entry's tap: that scan's summary shows again (nothing is sent), its host in the
    /// field, its mode (and range) chosen, and the sheet closes. Nothing while a scan goes on.
    Q_INVOKABLE void showHistoryEntry(int index);

    QString host() const { return m_host; }
    void setHost(const QString& host);
    int mode() const { return m_mode; }
    void setMode(int mode);
    QString startPort() const { return m_start; }
    void setStartPort(const QString& text);
    QString endPort() const { return m_end; }
    void setEndPort(const QString& text);
    bool scanning() const { return m_scanGate.running(); }
    double progress() const { return m_progress; }
    QString progressText() const;
    QString buttonText() const;
    bool hasSummary() const { return m_summary.has_value() || m_live.has_value(); }
    QVariantMap summary() const;
    QVariantList history() const { return m_history; }

    const std::optional<ScanSummary>& currentSummary() const { return m_summary; }
    std::shared_ptr<PortScanService> service() const { return m_service; }

signals:
    void inputChanged();
    void scanChanged();

private:
    void start() override;
    QCoro::Task<> run(QString host, int mode, qint64 start, qint64 end);
    Clock* clock() const;
    /// Milliseconds since the scan under way started.
    qint64 elapsedMs() const;

    std::shared_ptr<PortScanService> m_service;
    QString m_host;
    int m_mode = 0;
    QString m_start = QStringLiteral("1");
    QString m_end = QStringLiteral("1024");
    /// One scan at a time; stopping it ends it at once.
    widgets::ActionGate m_scanGate;
    widgets::ActionGate::Ticket m_scanTicket;
    double m_progress = 0;
    std::optional<int> m_currentPort;
    std::optional<ScanSummary> m_summary;
    /// The scan under way, or stopped, as far as it got; shown instead of `m_summary`.
    std::optional<ScanSummary> m_live;
    qint64 m_livePorts = 0; ///< the ports of the scan under way, in all
    qint64 m_liveStartMs = 0;
    std::shared_ptr<ScanToken> m_token;
    QVariantList m_history;
    /// The records the history sheet lists, in its order.
    std::vector<ScanSummary> m_historyRecords;
};

} // namespace tavrel::tools
