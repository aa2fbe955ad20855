#include "ai_recommendation_models.h"

#include <algorithm>
#include <limits>

namespace tavrel::recommendation {

QString scenarioName(AIOptimizationScenario scenario)
{
    switch (scenario) {
    case AIOptimizationScenario::streaming: return QStringLiteral("streaming");
    case AIOptimizationScenario::gaming: return QStringLiteral("gaming");
    case AIOptimizationScenario::browsing: return QStringLiteral("browsing");
    case AIOptimizationScenario::downloading: return QStringLiteral("downloading");
    case AIOptimizationScenario::work: return QStringLiteral("work");
    case AIOptimizationScenario::general: return QStringLiteral("general");
    }
    return {};
}

QString scenarioText(AIOptimizationScenario scenario)
{
    return QStringLiteral("AIOptimizationScenario.") + scenarioName(scenario);
}

std::vector<ServerCandidate> candidatesFrom(const std::vector<node::Region>& regions)
{
    std::vector<ServerCandidate> out;
    for (const auto& region : regions)
        for (const auto& line : region.lines) {
            ServerCandidate c;
            c.id = QString::number(region.id) + u':' + line.lineId;
            c.name = line.name.isEmpty() ? region.countryName : region.countryName + QStringLiteral(" - ") + line.name;
            c.location = region.countryName;
            c.countryCode = region.isoCode;
            // Every line belongs to a membership group; the bronze one (50) is what invitations
            // grant, so only the gold and platinum lines carry the premium tag.
            c.isPremium = line.group >= 100;
            out.push_back(c);
        }
    return out;
}

void applyRecordedSpeeds(std::vector<ServerCandidate>& candidates,
                         const std::vector<statistics::ConnectionSession>& sessions)
{
    for (auto& c : candidates) {
        double sum = 0;
        int count = 0;
        for (const auto& s : sessions)
            if (s.serverId == c.id) {
                sum += s.averageSpeed;
                ++count;
            }
        c.speed = count ? std::optional(sum / count) : std::nullopt;
    }
}

namespace {
QStringList mostUsed(const std::vector<QString>& keys)
{
    std::vector<std::pair<QString, int>> counts;
    for (const auto& k : keys) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == k; });
        if (it == counts.end()) counts.emplace_back(k, 1);
        else ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    for (std::size_t i = 0; i < counts.size() && i < 3; ++i) out.append(counts[i].first);
    return out;
}
} // namespace

UserUsagePattern usagePatternFrom(const std::vector<statistics::ConnectionSession>& sessions)
{
    std::vector<QString> servers, locations;
    for (const auto& s : sessions) {
        servers.push_back(s.serverId);
        locations.push_back(s.serverLocation);
    }
    return {mostUsed(servers), mostUsed(locations), qint64(sessions.size())};
}

QStringList measuredFactors(const ServerCandidate& c, AIOptimizationScenario scenario, const UserUsagePattern& pattern)
{
    // Only what was measured or recorded: the probe's latency, the speeds and the lines and
    // countries of the user's own sessions. The service publishes no load or stability figure.
    QStringList factors;
    factors << (c.ping ? QStringLiteral("实测延迟 %1 ms").arg(*c.ping) : QStringLiteral("延迟未测得"));
    if (c.speed) factors << QStringLiteral("实测平均速度 %1 Mbps").arg(qRound64(*c.speed));
    if (pattern.preferredServers.contains(c.id)) factors << QStringLiteral("您常用的线路");
    if (pattern.frequentLocations.contains(c.location)) factors << QStringLiteral("您常用的地区");
    if (scenario == AIOptimizationScenario::streaming && c.speed && *c.speed > 100)
        factors << QStringLiteral("流媒体优化");
    if (scenario == AIOptimizationScenario::gaming && c.ping && *c.ping < 30) factors << QStringLiteral("游戏加速");
    return factors;
}

std::vector<AIServerRecommendation> scoreServers(const std::vector<ServerCandidate>& candidates,
                                                 AIOptimizationScenario scenario, const UserUsagePattern& pattern)
{
    std::vector<AIServerRecommendation> out;
    for (const auto& c : candidates) {
        const bool fast = c.speed && *c.speed > 100;
        const bool fastish = c.speed && *c.speed > 90;
        const bool lowPing = c.ping && *c.ping < 30;
        const bool veryLowPing = c.ping && *c.ping < 20;
        // No load figure exists for the service's lines: the load conditions never hold.
        const bool lightLoad = false;
        const bool lightishLoad = false;
        double raw = kBaseScore;
        switch (scenario) {
        case AIOptimizationScenario::streaming:
            if (fast) raw += 10;
            if (lightLoad) raw += 5;
            break;
        case AIOptimizationScenario::gaming:
            if (lowPing) raw += 15;
            if (veryLowPing) raw += 10;
            break;
        case AIOptimizationScenario::downloading:
            if (fastish) raw += 12;
            break;
        case AIOptimizationScenario::work:
            if (c.isPremium) raw += 8;
            if (lightishLoad) raw += 6;
            break;
        case AIOptimizationScenario::browsing:
        case AIOptimizationScenario::general: break;
        }
        if (pattern.preferredServers.contains(c.id)) raw += 8;
        if (pattern.frequentLocations.contains(c.location)) raw += 5;

        AIServerRecommendation r;
        r.server = c;
        r.reason = {raw >= 90       ? QStringLiteral("最佳选择")
                        : raw >= 80 ? QStringLiteral("推荐使用")
                                    : QStringLiteral("备选方案"),
                    measuredFactors(c, scenario, pattern),
                    {}};
        r.reason.explanation =
            QStringLiteral("依据：") + r.reason.factors.join(QStringLiteral("、")) + QStringLiteral("。");
        if (fast) r.optimizedFor.append(QStringLiteral("流媒体"));
        if (lowPing) r.optimizedFor.append(QStringLiteral("游戏"));
        if (c.isPremium) r.optimizedFor.append(QStringLiteral("商务办公"));
        if (lightLoad) r.optimizedFor.append(QStringLiteral("高并发"));
        r.score = std::clamp(raw, 0.0, 100.0);
        r.isRecommended = raw >= 80;
        out.push_back(std::move(r));
    }
    // Equal scores: the lower measured latency first, then the service's order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.score != b.score) return a.score > b.score;
        const qint64 pa = a.server.ping.value_or(std::numeric_limits<qint64>::max());
        const qint64 pb = b.server.ping.value_or(std::numeric_limits<qint64>::max());
        return pa < pb;
    });
    return out;
}

} // namespace tavrel::recommendation
