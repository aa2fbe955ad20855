#include "ai_server_recommendation_repository.h"

#include <optional>

#include "app/core/statistics/connection_statistics_service.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/server_recommendation/data/line_prober.h"

namespace tavrel::recommendation {

namespace {

/// The regions of the node list, or the failure's text; nothing while not loaded.
std::optional<std::expected<std::vector<node::Region>, QString>> regionsOf(const node::NodeState& state)
{
    using Out = std::optional<std::expected<std::vector<node::Region>, QString>>;
    return node::when(
        state, []() -> Out { return std::nullopt; }, []() -> Out { return std::nullopt; },
        [](const std::vector<node::Region>& regions) -> Out { return regions; },
        [](const api::ResponseFailure& failure) -> Out {
            const auto* api = failure.asApi();
            return std::unexpected(api && !api->message.isEmpty() ? api->message : failure.toString());
        });
}

/// The line id of a candidate's "region:line" id.
QString lineIdOf(const QString& candidateId)
{
    return candidateId.section(u':', 1);
}

} // namespace

AIServerRecommendationRepository::AIServerRecommendationRepository(di::Container& container) : m_container(&container)
{ }

QCoro::Task<UserUsagePattern> AIServerRecommendationRepository::analyzeUserUsagePattern()
{
    if (!m_container) co_return UserUsagePattern{};
    Clock* clock = m_container->read(clockProvider);
    co_await clock->sleep(kAnalysisWait);
    if (!m_container) co_return UserUsagePattern{};
    const auto statistics = m_container->read(statistics::connectionStatisticsServiceProvider);
    co_return usagePatternFrom(statistics ? statistics->sessions() : std::vector<statistics::ConnectionSession>{});
}

QCoro::Task<std::expected<std::vector<AIServerRecommendation>, QString>>
AIServerRecommendationRepository::getServerRecommendations(AIOptimizationScenario scenario, UserUsagePattern pattern)
{
    using Out = std::expected<std::vector<AIServerRecommendation>, QString>;
    QPointer<di::Container> container = m_container;
    if (!container) co_return Out(std::unexpected(QStringLiteral("已关闭")));
    Clock* clock = container->read(clockProvider);
    const qint64 started = clock->monotonicMs();

    auto regions = regionsOf(container->read(node::nodeNotifierProvider));
    if (!regions || !*regions) {
        // Nothing loaded yet, or the last load failed: load the list as the region page does.
        auto nodes = container->notifier(node::nodeNotifierProvider);
        co_await nodes->loadNodeList();
        if (!container) co_return Out(std::unexpected(QStringLiteral("已关闭")));
        regions = regionsOf(container->read(node::nodeNotifierProvider));
    }
    if (!regions) co_return Out(std::unexpected(QStringLiteral("服务器列表未加载")));
    if (!*regions) co_return Out(std::unexpected(regions->error()));

    std::vector<ServerCandidate> candidates = candidatesFrom(**regions);
    const auto statistics = container->read(statistics::connectionStatisticsServiceProvider);
    applyRecordedSpeeds(candidates, statistics ? statistics->sessions() : std::vector<statistics::ConnectionSession>{});

    // The connected line's own delay test, when it has one, stands for that line.
    std::optional<QString> connectedLine;
    std::optional<qint64> connectedDelay;
    const vpn::VpnConnectionState connection = container->read(vpn::vpnConnectionNotifierProvider);
    if (const auto* connected = connection.as<vpn::VpnConnectionState::Connected>()) {
        const bool automatic = container->read(vpn::isAutoConnectModeProvider);
        connectedLine = automatic ? std::nullopt : container->read(vpn::selectedLineIdProvider);
        if (connected->delay && *connected->delay > 0 && *connected->delay < kDelayTimeout)
            connectedDelay = connected->delay;
    }

    // Every other line is probed, all side by side.
    const auto prober = container->read(lineProberProvider);
    std::vector<std::optional<QCoro::Task<std::optional<qint64>>>> probes;
    probes.reserve(candidates.size());
    for (const ServerCandidate& c : candidates) {
        const QString lineId = lineIdOf(c.id);
        if (connectedDelay && connectedLine == lineId) probes.emplace_back(std::nullopt);
        else probes.emplace_back(prober->probe(lineId));
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (probes[i]) candidates[i].ping = co_await std::move(*probes[i]);
        else candidates[i].ping = connectedDelay;
    }

    const qint64 spent = clock->monotonicMs() - started;
    if (spent < kScoringWait.count()) co_await clock->sleep(Millis(kScoringWait.count() - spent));
    co_return scoreServers(candidates, scenario, pattern);
}

} // namespace tavrel::recommendation
