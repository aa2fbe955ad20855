#include "analytics_charts.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace tavrel::analytics::charts {

namespace {

QDateTime localOf(WallTime t)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(), Qt::LocalTime);
}

QString percent(double share)
{
    return QString::number(std::llround(share * 100)) + u'%';
}

// Sample i's time as the axis writes it for n samples.
QString sampleTime(const std::vector<NetworkStats>& samples, int i)
{
    const std::size_t n = samples.size();
    const QDateTime t = localOf(samples[std::size_t(i)].timestamp);
    if (n <= 7) return QString::number(t.date().month()) + u'/' + QString::number(t.date().day());
    if (n > 24) return QString::number(t.date().day()) + QStringLiteral("日");
    return QString::number(t.time().hour()) + u':'
        + QStringLiteral("%1").arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

double Axis::fraction(double value) const
{
    const double span = max - min;
    if (!(span > 0) || !std::isfinite(value)) return 0.0;
    return std::clamp((value - min) / span, 0.0, 1.0);
}

int bottomLabelStep(int n)
{
    if (n <= 5) return 1;
    if (n <= 10) return 2;
    if (n <= 20) return 3;
    if (n <= 30) return 5;
    return (n + 5) / 6;
}

QString bottomLabel(const std::vector<NetworkStats>& samples, int i)
{
    const int n = int(samples.size());
    if (i < 0 || i >= n || i % bottomLabelStep(n) != 0) return {};
    return sampleTime(samples, i);
}

int bottomLabelStep(int n, const LabelRoom& room)
{
    const int rule = bottomLabelStep(n);
    if (n <= 1 || !room.known()) return rule;
    // Places stand length / (n - 1) apart; a label every k of them stands k times that apart.
    const double place = room.length / double(n - 1);
    const int fits = int(std::ceil(room.spacing() / place - 1e-9));
    return std::max(rule, fits);
}

std::vector<QString> bottomLabels(const std::vector<NetworkStats>& samples, double length,
                                  const std::function<double(const QString&)>& width)
{
    const int n = int(samples.size());
    // Every position's text in the rule's format, then only every step-th of them kept.
    std::vector<QString> texts(samples.size());
    double widest = 0;
    for (int i = 0; i < n; ++i) {
        texts[std::size_t(i)] = sampleTime(samples, i);
        if (width) widest = std::max(widest, width(texts[std::size_t(i)]));
    }
    const int step = bottomLabelStep(n, LabelRoom{length, widest});
    for (int i = 0; i < n; ++i)
        if (i % step != 0) texts[std::size_t(i)].clear();
    return texts;
}

std::vector<AxisLabel> valueLabels(const Axis& axis, const QString& unit, const LabelRoom& room)
{
    std::vector<AxisLabel> out;
    const double span = axis.max - axis.min;
    if (!(span > 0) || !std::isfinite(span)) return out;
    // About five labels, and no closer than the room allows.
    double least = span / 5;
    if (room.known()) least = std::max(least, span * room.spacing() / room.length);
    const double magnitude = std::pow(10.0, std::floor(std::log10(least)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0})
        if (least <= m * magnitude * (1 + 1e-9)) {
            step = m * magnitude;
            break;
        }
    // Neighbours a step apart differ in the step's first digit: that many decimals.
    const int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-6)));
    const double first = std::ceil(axis.min / step - 1e-9);
    for (double k = first; k * step <= axis.max + step * 1e-9; ++k) {
        // + 0.0: a first label at -0 reads "0".
        const double v = k * step + 0.0;
        out.push_back({QString::number(v, 'f', decimals) + unit, axis.fraction(v)});
    }
    return out;
}

Axis speedAxis(const std::vector<NetworkStats>& samples)
{
    double top = 0;
    for (const auto& s : samples) top = std::max({top, s.downloadSpeed, s.uploadSpeed});
    if (!(top > 0)) top = 100;
    return {0, 1.2 * top};
}

Axis pingAxis(const std::vector<NetworkStats>& samples)
{
    std::optional<qint64> lo, hi;
    for (const auto& s : samples) {
        if (s.ping <= 0) continue;
        lo = std::min(lo.value_or(s.ping), s.ping);
        hi = std::max(hi.value_or(s.ping), s.ping);
    }
    if (!lo || !hi) return {0, 100};
    Axis axis{0.8 * double(*lo), 1.2 * double(*hi)};
    // A flat series (every ping alike) would leave no span to draw in.
    if (!(axis.max > axis.min)) axis = {std::max(0.0, double(*lo) - 10), double(*hi) + 10};
    return axis;
}

Axis serverAxis(const std::vector<ServerPerformanceStats>& servers)
{
    double top = 0;
    for (const auto& s : servers) top = std::max(top, s.averageSpeed);
    if (!(top > 0)) top = 100;
    return {0, 1.2 * top};
}

Pie usagePie(const std::vector<DataUsageStats>& days)
{
    Pie pie;
    for (const auto& d : days) {
        pie.total += d.totalUsage;
        pie.upload += d.uploadUsage;
    }
    pie.download = std::max(0.0, pie.total - pie.upload);
    if (pie.total > 0) {
        pie.downloadShare = pie.download / pie.total;
        pie.uploadShare = pie.upload / pie.total;
        pie.downloadTitle = percent(pie.downloadShare);
        pie.uploadTitle = percent(pie.uploadShare);
    } else {
        pie.downloadTitle = QStringLiteral("0%");
        pie.uploadTitle = QStringLiteral("0%");
    }
    pie.centreText = QString::number(pie.total / 1024.0, 'f', 1) + QStringLiteral("GB");
    return pie;
}

ConnectionQuality serverClass(const ServerPerformanceStats& s)
{
    const auto upAbove = [&](double v) { return !s.uptime || *s.uptime > v; };
    if (s.averageSpeed > 100 && s.averagePing < 30 && upAbove(0.98)) return ConnectionQuality::excellent;
    if (s.averageSpeed > 50 && s.averagePing < 60 && upAbove(0.95)) return ConnectionQuality::good;
    if (s.averageSpeed > 20 && s.averagePing < 100 && upAbove(0.9)) return ConnectionQuality::fair;
    if (s.averageSpeed > 5 && upAbove(0.8)) return ConnectionQuality::poor;
    return ConnectionQuality::unknown;
}

QString qualityColour(ConnectionQuality quality)
{
    switch (quality) {
    case ConnectionQuality::excellent: return QStringLiteral("#4CAF50");
    case ConnectionQuality::good: return QStringLiteral("#2196F3");
    case ConnectionQuality::fair: return QStringLiteral("#FF9800");
    case ConnectionQuality::poor: return QStringLiteral("#F44336");
    case ConnectionQuality::unknown: return QStringLiteral("#9E9E9E");
    }
    return QStringLiteral("#9E9E9E");
}

} // namespace tavrel::analytics::charts
