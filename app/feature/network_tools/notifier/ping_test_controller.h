#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/feature/network_tools/data/ping_test_service.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"

namespace tavrel::tools {

/// The ping test screen's state and actions (`PingTestScreen.qml` lays it out): the form, the
/// run being followed, the result, the latency chart's scales and the history sheet's copy.
/// Going away cancels the run, which then stores nothing.
class PingTestController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    /// Probes of the next run: 5 to 50 in steps of 5.
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(bool running READ running NOTIFY runChanged)
    /// The form, a running test, or a finished run's record.
    Q_PROPERTY(View view READ view NOTIFY runChanged)
    /// "测试中 3 / 10".
    Q_PROPERTY(QString progressText READ progressText NOTIFY runChanged)
    /// "example.com · 解析中..." until the address is known, then "example.com · 93.184.216.34".
    Q_PROPERTY(QString progressHost READ progressHost NOTIFY runChanged)
    /// Live results ÷ expected count, held between 0 and 1.
    Q_PROPERTY(double progress READ progress NOTIFY runChanged)
    /// The statistics card (empty map when there is nothing to show): host, outcome (the
    /// header's mark: "clean", "lossy" or "cancelled"), note ("已取消：完成 4 / 10 次…" for a
    /// run cut short, else empty), ipAddress, transmitted, received, loss ("30.0%"), lossy,
    /// minTime, avgTime, maxTime.
    Q_PROPERTY(QVariantMap stats READ stats NOTIFY runChanged)
    /// The latency chart: {points [{x, y, time}], grid [{y, label}], xLabels} on 0..1 scales;
    /// empty when no probe succeeded.
    Q_PROPERTY(QVariantMap chart READ chart NOTIFY runChanged)
    /// One card per probe: [{ok, title "Ping #n", detail, time}].
    Q_PROPERTY(QVariantList results READ results NOTIFY runChanged)
    Q_PROPERTY(QStringList presetHosts READ presetHosts CONSTANT)
    /// Why the last start was refused or the last run could not send anything ("测试失败: 无法解析主机名");
    /// empty otherwise, and once the host is edited. The form shows it under the host field.
    Q_PROPERTY(QString failure READ failure NOTIFY runChanged)
    /// The history as it was when the sheet opened: [{ok, host, avg, loss, counts}].
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
public:
    /// What the screen's body shows: the form, the run, or the finished run's record.
    enum class View { Form, Run, Result };
    Q_ENUM(View)

    explicit PingTestController(QObject* parent = nullptr);
    ~PingTestController() override;

    /// Trims the host; refuses a blank one with "请输入主机地址"; else starts a run.
    Q_INVOKABLE void startPing();
    /// "重新测试": drops the result and shows the form again.
    Q_INVOKABLE void resetToConfig();
    /// "取消": stops the run; the probes made so far stay as the result, marked as cut short
    /// (no history record: the history holds runs that ended), or, when none was made yet, the
    /// form returns.
    Q_INVOKABLE void cancelRun();
    Q_INVOKABLE void usePreset(const QString& host) { setHost(host); }
    Q_INVOKABLE void openHistory();
    /// Asks first; then clears the history, closes the sheet and tells "历史记录已清空".
    Q_INVOKABLE void clearHistory();
    /// A history entry's tap: that run's record shows again (nothing is sent), its host in the
    /// field, and the sheet closes. Nothing while a run goes on.
    Q_INVOKABLE void showHistoryEntry(int index);

    QString host() const { return m_host; }
    void setHost(const QString& host);
    int count() const { return m_count; }
    void setCount(int count);
    bool running() const { return m_running; }
    View view() const;
    QString progressText() const;
    QString progressHost() const;
    double progress() const;
    QVariantMap stats() const;
    QVariantMap chart() const;
    QVariantList results() const;
    QStringList presetHosts() const;
    QVariantList history() const { return m_history; }
    QString failure() const { return m_failure; }
    /// A probe card's second line: the port that answered, a refusal, or the failure.
    static QString detailOf(const PingResult& result);
    /// A probe's failure in the page's words: the stored English of a timeout or a failed
    /// connection in Chinese, any other system text after "连接失败：".
    static QString pingFailureText(const QString& error);
    /// A time figure of a record: "12ms", or "—" when no probe answered (nothing was measured).
    static QString measuredTime(const PingStatistics& statistics, qint64 ms);

    /// The statistics shown now: the final record, else provisional ones over the probes made
    /// so far, else none.
    std::optional<PingStatistics> shownStatistics() const;
    std::shared_ptr<PingTestService> service() const { return m_service; }

signals:
    void hostChanged();
    void countChanged();
    void runChanged();

private:
    void start() override;
    void onEvent(const PingProgressEvent& event);
    void onDone();
    /// The record of the probes made, stored and shown.
    void finish(int transmitted);

    std::shared_ptr<PingTestService> m_service;
    QString m_host;
    QString m_runHost; ///< the trimmed host of the current run
    int m_count = 10;
    bool m_running = false;
    bool m_cancelled = false; ///< the result shown is of a run cut short by "取消"
    std::vector<PingResult> m_live;
    std::optional<QString> m_address;
    std::optional<PingStatistics> m_final;
    int m_expected = 0;
    std::optional<QString> m_lastError;
    QString m_failure;
    std::unique_ptr<PingSubscription> m_subscription;
    QVariantList m_history;
    /// The records the history sheet lists, in its order.
    std::vector<PingStatistics> m_historyRecords;
};

} // namespace tavrel::tools
