#include "network_diagnostics.h"

#include <QHostAddress>
#include <cmath>

namespace tavrel::speed_test {

json::Json NetworkDiagnostics::toJson() const
{
    return json::Json{{"ping", ping},
                      {"jitter", jitter},
                      {"packetLoss", packetLoss},
                      {"testCount", testCount},
                      {"timestamp", json::utf8(timestamp.toLocalTime().toString(Qt::ISODateWithMs))},
                      {"serverName", json::utf8(serverName)},
                      {"serverIp", json::utf8(serverIp)}};
}

QString NetworkDiagnostics::toString() const
{
    return QStringLiteral("NetworkDiagnostics(ping: %1, jitter: %2, packetLoss: %3, testCount: %4, timestamp: %5, "
                          "serverName: %6, serverIp: %7)")
        .arg(ping)
        .arg(jitter)
        .arg(packetLoss)
        .arg(testCount)
        .arg(timestamp.toString(Qt::ISODateWithMs), serverName, serverIp);
}

ProbeStats probeStats(const std::vector<std::optional<double>>& roundTrips)
{
    ProbeStats out;
    if (roundTrips.empty()) {
        out.packetLoss = 100;
        return out;
    }
    double sum = 0;
    double diffs = 0;
    int pairs = 0;
    std::optional<double> previous;
    for (const auto& rtt : roundTrips) {
        if (!rtt) continue;
        ++out.connected;
        sum += *rtt;
        if (previous) {
            diffs += std::abs(*rtt - *previous);
            ++pairs;
        }
        previous = rtt;
    }
    out.packetLoss = 100.0 * double(int(roundTrips.size()) - out.connected) / double(roundTrips.size());
    if (out.connected > 0) out.ping = int(std::lround(sum / out.connected));
    if (pairs > 0) out.jitter = diffs / pairs;
    return out;
}

Rating latencyRating(int pingMs)
{
    if (pingMs < 50) return {QStringLiteral("优秀"), kRatingGreen, QStringLiteral("网络延迟非常低，适合所有在线活动")};
    if (pingMs < 100)
        return {QStringLiteral("良好"), kRatingOrange, QStringLiteral("网络延迟较低，适合大多数在线活动")};
    if (pingMs < 150)
        return {QStringLiteral("一般"), kRatingRed, QStringLiteral("网络延迟中等，可能影响实时性要求高的应用")};
    return {QStringLiteral("较差"), kRatingRed, QStringLiteral("网络延迟较高，可能影响使用体验")};
}

Rating jitterRating(double jitterMs)
{
    if (jitterMs < 5) return {QStringLiteral("优秀"), kRatingGreen, QStringLiteral("网络非常稳定，延迟波动很小")};
    if (jitterMs < 15) return {QStringLiteral("良好"), kRatingOrange, QStringLiteral("网络较稳定，有轻微的延迟波动")};
    return {QStringLiteral("较差"), kRatingRed, QStringLiteral("网络不稳定，延迟波动较大")};
}

Rating packetLossRating(double percent)
{
    if (percent < 1) return {QStringLiteral("优秀"), kRatingGreen, QStringLiteral("网络质量优秀，几乎没有数据丢失")};
    if (percent < 3) return {QStringLiteral("良好"), kRatingOrange, QStringLiteral("网络质量良好，有轻微的数据丢失")};
    return {QStringLiteral("较差"), kRatingRed, QStringLiteral("网络质量较差，数据丢失较多，可能影响使用")};
}

QString diagnosticsTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<ProbeTarget> parseProbeTarget(const QString& input, quint16 defaultPort)
{
    const QString text = input.trimmed();
    if (text.isEmpty()) return std::nullopt;
    ProbeTarget out{text, defaultPort};
    QString portText;
    if (text.startsWith(u'[')) {
        const int close = text.indexOf(u']');
        if (close < 0) return std::nullopt;
        out.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) return std::nullopt;
            portText = rest.mid(1);
            if (portText.isEmpty()) return std::nullopt;
        }
    } else if (text.count(u':') == 1) {
        const int colon = text.indexOf(u':');
        out.host = text.left(colon);
        portText = text.mid(colon + 1);
        if (portText.isEmpty()) return std::nullopt;
    }
    // A bare IPv6 address has several colons and no port.
    if (out.host.isEmpty() || out.host.contains(u' ') || out.host.contains(u'/')) return std::nullopt;
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        if (!ok || port == 0 || port > 65535) return std::nullopt;
        out.port = quint16(port);
    }
    return out;
}

} // namespace tavrel::speed_test
