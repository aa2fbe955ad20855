#pragma once

#include <QPointer>
#include <QString>
#include <expected>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/server_recommendation/model/ai_recommendation_models.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::recommendation {

/// Ranks the service's lines for a scenario from what was measured and recorded: the usage
/// pattern from the recorded sessions, latency from the connection's delay test or a TCP probe
/// of the line's nodes, speed from the sessions recorded on the line.
class AIServerRecommendationRepository {
public:
    /// Each step takes at least this long, so the page's states can be read.
    static constexpr Millis kAnalysisWait{800};
    static constexpr Millis kScoringWait{1500};
    /// A delay test at or above this is a time-out, not a latency.
    static constexpr qint64 kDelayTimeout = 65000;

    explicit AIServerRecommendationRepository(di::Container& container);

    /// The lines and countries the user connected to most, from the recorded sessions.
    QCoro::Task<UserUsagePattern> analyzeUserUsagePattern();
    /// The service's lines (loaded when the client has none yet), measured and scored; the
    /// failure's text when the lines could not be loaded.
    QCoro::Task<std::expected<std::vector<AIServerRecommendation>, QString>>
    getServerRecommendations(AIOptimizationScenario scenario, UserUsagePattern pattern);

private:
    QPointer<di::Container> m_container;
};

} // namespace tavrel::recommendation
