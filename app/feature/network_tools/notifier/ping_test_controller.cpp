#include "ping_test_controller.h"

#include <algorithm>

#include "app/feature/network_tools/model/host_input.h"

namespace tavrel::tools {

namespace {
constexpr int kLeastCount = 5;
constexpr int kMostCount = 50;
constexpr int kCountStep = 5;
const QString kUnknownAddress = QStringLiteral("unknown");
} // namespace

PingTestController::PingTestController(QObject* parent) : ToolPageController(parent)
{ }

// Dropping the subscription cancels the run: no record, no message.
PingTestController::~PingTestController() = default;

void PingTestController::start()
{
    loadService(pingTestServiceProvider, m_service);
}

void PingTestController::setHost(const QString& host)
{
    if (host == m_host) return;
    m_host = host;
    emit hostChanged();
    // What the form said of the host it had: the host has changed, the words no longer apply.
    if (!m_failure.isEmpty() && !m_running) {
        m_failure.clear();
        emit runChanged();
    }
}

void PingTestController::setCount(int count)
{
    const int stepped = (std::clamp(count, kLeastCount, kMostCount) + kCountStep / 2) / kCountStep * kCountStep;
    if (stepped == m_count) return;
    m_count = stepped;
    emit countChanged();
}

void PingTestController::startPing()
{
    const QString host = m_host.trimmed();
    if (host.isEmpty()) {
        emit message(QStringLiteral("请输入主机地址"));
        return;
    }
    if (const auto problem = hostInputProblem(host)) {
        m_failure = *problem;
        emit runChanged();
        emit message(*problem);
        return;
    }
    if (!m_service) return;
    m_subscription.reset();
    m_failure.clear();
    m_live.clear();
    m_address.reset();
    m_expected = m_count;
    m_final.reset();
    m_running = true;
    m_cancelled = false;
    m_lastError.reset();
    m_runHost = host;
    emit runChanged();
    QPointer<PingTestController> self(this);
    PingListener listener;
    listener.onEvent = [self](const PingProgressEvent& event) {
        if (self) self->onEvent(event);
    };
    listener.onDone = [self]() {
        if (self) self->onDone();
    };
    m_subscription = m_service->pingStream(host, m_count, std::move(listener));
}

void PingTestController::onEvent(const PingProgressEvent& event)
{
    switch (event.type) {
    case PingProgressType::resolved: m_address = event.address; break;
    case PingProgressType::result:
        if (event.result) m_live.push_back(*event.result);
        break;
    case PingProgressType::error:
        m_lastError = event.message.value_or(QString());
        if (event.address) m_address = event.address;
        break;
    }
    emit runChanged();
}

void PingTestController::onDone()
{
    m_running = false;
    // Not reset here: this runs inside the subscription's own delivery. The next start or
    // reset drops it; it delivers nothing more after its end.
    if (m_live.empty() && m_lastError) {
        // Nothing was sent (the name has no address, or the lookup failed): a failure to show,
        // not a run of lost probes, and nothing for the history.
        m_failure = QStringLiteral("测试失败: ") + *m_lastError;
        m_expected = 0;
        emit message(m_failure);
        emit runChanged();
        return;
    }
    // The chosen count is the transmitted count: probes that never ran count as lost.
    finish(m_expected);
    if (m_lastError) emit message(QStringLiteral("测试失败: ") + *m_lastError);
    emit runChanged();
}

void PingTestController::finish(int transmitted)
{
    PingStatistics statistics =
        m_service->buildStatistics(m_runHost, m_address.value_or(kUnknownAddress), m_live, transmitted);
    m_service->addToHistory(statistics);
    m_final = std::move(statistics);
}

void PingTestController::cancelRun()
{
    if (!m_running) return;
    m_subscription.reset();
    m_running = false;
    if (m_live.empty() || !m_service) {
        resetToConfig();
        return;
    }
    // What was measured stays on screen: the probes made so far, as sent, and nothing for those
    // that never ran; marked as a run cut short. A run cut short is no run of the history,
    // whose records read as complete runs.
    m_final = m_service->buildStatistics(m_runHost, m_address.value_or(kUnknownAddress), m_live, int(m_live.size()));
    m_cancelled = true;
    emit runChanged();
}

void PingTestController::resetToConfig()
{
    m_failure.clear();
    m_cancelled = false;
    m_subscription.reset();
    m_final.reset();
    m_live.clear();
    m_address.reset();
    m_expected = 0;
    m_running = false;
    emit runChanged();
}

QString PingTestController::pingFailureText(const QString& error)
{
    // The probes store what the socket said, in its English; the page speaks Chinese.
    if (error == u"Connection timeout") return QStringLiteral("连接超时");
    if (error == u"Connection failed" || error.isEmpty()) return QStringLiteral("连接失败");
    return QStringLiteral("连接失败：") + error;
}

QString PingTestController::measuredTime(const PingStatistics& statistics, qint64 ms)
{
    return statistics.received > 0 ? QString::number(ms) + QStringLiteral("ms") : QStringLiteral("—");
}

QString PingTestController::detailOf(const PingResult& r)
{
    if (r.success && r.refused) return QStringLiteral("端口 %1 拒绝连接（主机已应答）").arg(r.port.value_or(0));
    if (r.error) {
        const QString failure = pingFailureText(*r.error);
        return r.port ? QStringLiteral("端口 %1: %2").arg(*r.port).arg(failure) : failure;
    }
    return r.port ? QStringLiteral("端口 %1").arg(*r.port) : QString();
}

PingTestController::View PingTestController::view() const
{
    if (m_running) return View::Run;
    return m_final ? View::Result : View::Form;
}

QString PingTestController::progressText() const
{
    return QStringLiteral("测试中 %1 / %2").arg(m_live.size()).arg(m_expected);
}

QString PingTestController::progressHost() const
{
    return m_runHost + (m_address ? QStringLiteral(" · ") + *m_address : QStringLiteral(" · 解析中..."));
}

double PingTestController::progress() const
{
    if (m_expected <= 0) return 0;
    return std::clamp(double(m_live.size()) / double(m_expected), 0.0, 1.0);
}

std::optional<PingStatistics> PingTestController::shownStatistics() const
{
    if (m_final) return m_final;
    if (m_live.empty() || !m_service) return std::nullopt;
    // During a run the loss counts only the probes made so far, not those still to come.
    return m_service->buildStatistics(m_runHost, m_address.value_or(kUnknownAddress), m_live, 0);
}

QVariantMap PingTestController::stats() const
{
    const auto s = shownStatistics();
    if (!s) return {};
    // The header's mark: a run cut short says so, whatever its probes gave.
    const QString outcome = m_cancelled ? QStringLiteral("cancelled")
        : s->packetLoss > 0             ? QStringLiteral("lossy")
                                        : QStringLiteral("clean");
    const QString note = m_cancelled
        ? QStringLiteral("已取消：完成 %1 / %2 次，未发送的不计入").arg(s->results.size()).arg(m_expected)
        : QString();
    return {{QStringLiteral("host"), s->host},
            {QStringLiteral("outcome"), outcome},
            {QStringLiteral("note"), note},
            {QStringLiteral("ipAddress"), s->ipAddress},
            {QStringLiteral("transmitted"), s->transmitted},
            {QStringLiteral("received"), s->received},
            {QStringLiteral("loss"), pingLossText(s->packetLoss)},
            {QStringLiteral("lossy"), s->packetLoss > 0},
            {QStringLiteral("minTime"), measuredTime(*s, s->minTime)},
            {QStringLiteral("avgTime"), measuredTime(*s, s->avgTime)},
            {QStringLiteral("maxTime"), measuredTime(*s, s->maxTime)}};
}

QVariantMap PingTestController::chart() const
{
    const auto s = shownStatistics();
    if (!s) return {};
    const PingChartScale scale = pingChartScale(s->results);
    if (scale.points.empty()) return {};
    QVariantList points, grid, labels;
    for (const auto& p : scale.points)
        points.append(
            QVariantMap{{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}, {QStringLiteral("time"), p.time}});
    for (const auto& g : scale.grid)
        grid.append(QVariantMap{{QStringLiteral("y"), g.y}, {QStringLiteral("label"), g.label}});
    for (const QString& l : scale.xLabels) labels.append(l);
    return {{QStringLiteral("points"), points}, {QStringLiteral("grid"), grid}, {QStringLiteral("xLabels"), labels}};
}

QVariantList PingTestController::results() const
{
    const auto s = shownStatistics();
    if (!s) return {};
    QVariantList out;
    for (const PingResult& r : s->results) {
        // The port that answered, where a ping tool would show a TTL: nothing else is measured.
        const QString detail = detailOf(r);
        out.append(QVariantMap{
            {QStringLiteral("ok"), r.success},
            {QStringLiteral("title"), QStringLiteral("Ping #%1").arg(r.sequence)},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("time"), r.success ? QString::number(r.time) + QStringLiteral("ms") : QString()}});
    }
    return out;
}

QStringList PingTestController::presetHosts() const
{
    return {QStringLiteral("8.8.8.8"),    QStringLiteral("1.1.1.1"),    QStringLiteral("baidu.com"),
            QStringLiteral("google.com"), QStringLiteral("github.com"), QStringLiteral("qq.com")};
}

void PingTestController::openHistory()
{
    m_history.clear();
    m_historyRecords.clear();
    if (m_service) m_historyRecords = m_service->getHistory();
    for (const PingStatistics& s : m_historyRecords)
        m_history.append(
            QVariantMap{{QStringLiteral("ok"), s.packetLoss < 100},
                        {QStringLiteral("host"), s.host},
                        {QStringLiteral("avg"), measuredTime(s, s.avgTime)},
                        {QStringLiteral("loss"), pingLossText(s.packetLoss)},
                        {QStringLiteral("counts"), QStringLiteral("%1/%2").arg(s.transmitted).arg(s.received)}});
    emit historyChanged();
}

void PingTestController::clearHistory()
{
    askClearHistory([this] {
        if (!m_service) return false;
        m_service->clearHistory();
        m_history.clear();
        m_historyRecords.clear();
        return true;
    });
}

void PingTestController::showHistoryEntry(int index)
{
    if (m_running || index < 0 || index >= int(m_historyRecords.size())) return;
    const PingStatistics record = m_historyRecords[std::size_t(index)];
    resetToConfig();
    setHost(record.host);
    m_final = record;
    m_expected = int(record.transmitted);
    emit runChanged();
    emit historyClosed();
}

} // namespace tavrel::tools
