#include "analytics_dashboard_controller.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "app/core/qml/qml_scope.h"
#include "base/time/container_clock.h"
#include "app/feature/analytics/model/analytics_charts.h"
#include "app/feature/analytics/notifier/analytics_notifier.h"

namespace tavrel::analytics {

namespace {

QVariantList fractions(const std::vector<double>& values, const charts::Axis& axis)
{
    QVariantList out;
    for (double v : values) out.append(axis.fraction(v));
    return out;
}

// What a figure reads where nothing was measured.
const QString kUnmeasured = QStringLiteral("—");

// A measured latency, or "—" where none was measured.
QString pingText(std::optional<qint64> ms)
{
    return ms ? QString::number(*ms) + QStringLiteral(" ms") : kUnmeasured;
}

} // namespace

AnalyticsDashboardController::AnalyticsDashboardController(QObject* parent) : QObject(parent)
{ }

AnalyticsDashboardController::~AnalyticsDashboardController()
{
    if (!m_container) return;
    m_container->notifier(analyticsNotifierProvider)->stopAutoRefresh();
    m_container->notifier(realTimeDataNotifierProvider)->stopListening();
}

void AnalyticsDashboardController::componentComplete()
{
    attach(qml::containerOf(this));
}

void AnalyticsDashboardController::attach(di::Container* container)
{
    m_container = container;
    if (!m_container) return;
    QPointer<AnalyticsDashboardController> self(this);
    const auto notify = [self](const auto&) {
        if (self) emit self->changed();
    };
    m_state = m_container->listen(analyticsNotifierProvider, notify);
    m_range = m_container->listen(currentTimeRangeProvider, notify);
    m_live = m_container->listen(realTimeDataNotifierProvider, notify);
    auto notifier = m_container->notifier(analyticsNotifierProvider);
    const AnalyticsTimeRange range = m_container->read(currentTimeRangeProvider);
    auto loading = notifier->loadAnalyticsData(range, false);
    notifier->startAutoRefresh();
    m_container->notifier(realTimeDataNotifierProvider)->startListening();
    emit changed();
}

void AnalyticsDashboardController::setPlotWidth(double width)
{
    if (qFuzzyCompare(width + 1, m_plotWidth + 1)) return;
    m_plotWidth = width;
    emit changed();
}

void AnalyticsDashboardController::setPlotHeight(double height)
{
    if (qFuzzyCompare(height + 1, m_plotHeight + 1)) return;
    m_plotHeight = height;
    emit changed();
}

void AnalyticsDashboardController::setLabelFont(const QFont& font)
{
    if (font == m_labelFont) return;
    m_labelFont = font;
    emit changed();
}

QVariantList AnalyticsDashboardController::sampleLabels(const std::vector<NetworkStats>& samples) const
{
    // Until the chart is laid out there is no room to measure against (nor, without a window,
    // fonts to measure with): the rule's step alone.
    std::function<double(const QString&)> width;
    std::optional<QFontMetricsF> metrics;
    if (m_plotWidth > 0) {
        metrics.emplace(m_labelFont);
        width = [&](const QString& t) { return metrics->horizontalAdvance(t); };
    }
    QVariantList out;
    for (const QString& text : charts::bottomLabels(samples, m_plotWidth, width)) out.append(text);
    return out;
}

QVariantList AnalyticsDashboardController::valueLabels(const charts::Axis& axis, const QString& unit) const
{
    const charts::LabelRoom room{m_plotHeight, m_plotHeight > 0 ? QFontMetricsF(m_labelFont).height() : 0.0};
    QVariantList out;
    for (const charts::AxisLabel& label : charts::valueLabels(axis, unit, room))
        out.append(QVariantMap{{"text", label.text}, {"at", label.at}});
    return out;
}

AnalyticsState AnalyticsDashboardController::current() const
{
    if (!m_container) return state::Loading{};
    return m_container->read(analyticsNotifierProvider);
}

AnalyticsDashboardController::View AnalyticsDashboardController::view() const
{
    const AnalyticsState s = current();
    if (std::holds_alternative<state::Loaded>(s)) return View::Loaded;
    if (std::holds_alternative<state::Error>(s)) return View::Error;
    return View::Loading;
}

QString AnalyticsDashboardController::errorMessage() const
{
    const AnalyticsState s = current();
    if (const auto* e = std::get_if<state::Error>(&s)) return e->message;
    return {};
}

QVariantList AnalyticsDashboardController::timeRanges() const
{
    const AnalyticsTimeRange chosen =
        m_container ? m_container->read(currentTimeRangeProvider) : AnalyticsTimeRange::week;
    QVariantList out;
    for (auto r : kAllTimeRanges)
        out.append(QVariantMap{{"name", timeRangeName(r)}, {"label", timeRangeLabel(r)}, {"checked", r == chosen}});
    return out;
}

QVariantMap AnalyticsDashboardController::live() const
{
    std::optional<NetworkStats> sample;
    if (m_container) sample = m_container->read(realTimeDataNotifierProvider);
    if (!sample) return {{"shown", false}};
    return {{"shown", true},
            {"download", QString::number(sample->downloadSpeed, 'f', 1) + QStringLiteral(" Mbps")},
            {"upload", QString::number(sample->uploadSpeed, 'f', 1) + QStringLiteral(" Mbps")},
            {"ping", pingText(sample->ping > 0 ? std::optional(sample->ping) : std::nullopt)}};
}

QVariantList AnalyticsDashboardController::summary() const
{
    const SummaryStats s =
        (m_container ? m_container->notifier(analyticsNotifierProvider)->getSummaryStats() : std::nullopt)
            .value_or(SummaryStats{});
    const auto card = [](const QString& label, const QString& value, const QString& icon) {
        return QVariantMap{{"label", label}, {"value", value}, {"icon", icon}};
    };
    return {card(QStringLiteral("总会话数"), QString::number(s.totalSessions), QStringLiteral("timeline")),
            card(QStringLiteral("数据使用"), gigabytesText(s.totalDataUsage), QStringLiteral("data_usage")),
            card(QStringLiteral("平均速度"), QString::number(s.averageSpeed, 'f', 1) + QStringLiteral(" Mbps"),
                 QStringLiteral("speed")),
            card(QStringLiteral("平均延迟"), pingText(s.averagePing), QStringLiteral("clock"))};
}

QVariantMap AnalyticsDashboardController::speedChart() const
{
    const AnalyticsState s = current();
    const auto* loaded = std::get_if<state::Loaded>(&s);
    if (!loaded || loaded->networkStats.empty()) return {{"empty", true}};
    const auto& samples = loaded->networkStats;
    const charts::Axis axis = charts::speedAxis(samples);
    std::vector<double> down, up;
    for (const auto& x : samples) {
        down.push_back(x.downloadSpeed);
        up.push_back(x.uploadSpeed);
    }
    return {{"empty", false},
            {"download", fractions(down, axis)},
            {"upload", fractions(up, axis)},
            {"labels", sampleLabels(samples)},
            {"yLabels", valueLabels(axis, QStringLiteral("M"))}};
}

QVariantMap AnalyticsDashboardController::pingChart() const
{
    const AnalyticsState s = current();
    const auto* loaded = std::get_if<state::Loaded>(&s);
    if (!loaded || loaded->networkStats.empty()) return {{"empty", true}};
    const auto& samples = loaded->networkStats;
    // A sample whose test timed out measured nothing: no point, and no line where none was.
    if (std::none_of(samples.begin(), samples.end(), [](const NetworkStats& x) { return x.ping > 0; }))
        return {{"empty", true}};
    const charts::Axis axis = charts::pingAxis(samples);
    QVariantList values;
    for (const auto& x : samples) values.append(x.ping > 0 ? QVariant(axis.fraction(double(x.ping))) : QVariant());
    return {{"empty", false},
            {"values", values},
            {"labels", sampleLabels(samples)},
            {"yLabels", valueLabels(axis, QStringLiteral("ms"))}};
}

QVariantMap AnalyticsDashboardController::pie() const
{
    const AnalyticsState s = current();
    const auto* loaded = std::get_if<state::Loaded>(&s);
    if (!loaded || loaded->dataUsage.empty()) return {{"empty", true}};
    const charts::Pie p = charts::usagePie(loaded->dataUsage);
    return {{"empty", false},
            {"downloadShare", p.downloadShare},
            {"uploadShare", p.uploadShare},
            {"downloadTitle", p.downloadTitle},
            {"uploadTitle", p.uploadTitle},
            {"centre", p.centreText}};
}

QVariantMap AnalyticsDashboardController::serverChart() const
{
    const AnalyticsState s = current();
    const auto* loaded = std::get_if<state::Loaded>(&s);
    const auto measured = [](const ServerPerformanceStats& server) { return server.measuredSessions > 0; };
    // Lines that never measured a speed are no figures: with none that did, nothing was measured.
    if (!loaded || std::none_of(loaded->serverStats.begin(), loaded->serverStats.end(), measured))
        return {{"empty", true}};
    const charts::Axis axis = charts::serverAxis(loaded->serverStats);
    QVariantList bars;
    for (const auto& server : loaded->serverStats) {
        const QString label = serverLabel(server);
        // An unmeasured line keeps its place and name, with "—" where a bar would pose as 0.
        const bool known = measured(server);
        bars.append(QVariantMap{
            {"measured", known},
            {"height", known ? axis.fraction(server.averageSpeed) : 0.0},
            {"colour", charts::qualityColour(charts::serverClass(server))},
            {"label", label},
            {"tip",
             label + u'\n'
                 + (known ? QString::number(server.averageSpeed, 'f', 1) + QStringLiteral("Mbps") : kUnmeasured)}});
    }
    return {{"empty", false}, {"bars", bars}, {"yLabels", valueLabels(axis, QStringLiteral("M"))}};
}

QVariantList AnalyticsDashboardController::sessions() const
{
    const AnalyticsState s = current();
    const auto* loaded = std::get_if<state::Loaded>(&s);
    QVariantList out;
    if (!loaded) return out;
    for (const auto& session : newestSessions(loaded->sessions, 5))
        out.append(QVariantMap{{"colour", charts::qualityColour(session.quality)},
                               {"title", session.serverLocation},
                               {"subtitle",
                                durationText(session.duration) + QStringLiteral(" • ")
                                    + QString::number(session.averageSpeed, 'f', 1) + QStringLiteral(" Mbps")},
                               {"amount", gigabytesText(session.dataTransferred)}});
    return out;
}

void AnalyticsDashboardController::chooseRange(const QString& name)
{
    const auto range = timeRangeFromName(name);
    if (!range || !m_container) return;
    auto ticket = m_rangeGate.enter(clockOf(m_container));
    if (!ticket) return;
    m_container->notifier(currentTimeRangeProvider)->setTimeRange(*range);
    widgets::ActionGate::holdDuring(std::move(ticket),
                                    m_container->notifier(analyticsNotifierProvider)->switchTimeRange(*range));
}

void AnalyticsDashboardController::refresh()
{
    if (!m_container) return;
    auto ticket = m_refreshGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), m_container->notifier(analyticsNotifierProvider)->refreshData());
}

} // namespace tavrel::analytics
