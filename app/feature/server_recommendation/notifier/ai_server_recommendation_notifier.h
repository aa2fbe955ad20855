#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/server_recommendation/data/ai_server_recommendation_repository.h"
#include "app/feature/server_recommendation/model/ai_recommendation_models.h"
#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/time/clock.h"

namespace tavrel::recommendation {

/// Nothing requested yet.
struct AIServerRecommendationStateInitial {
    bool operator==(const AIServerRecommendationStateInitial&) const = default;
};
/// A request has started.
struct AIServerRecommendationStateLoading {
    bool operator==(const AIServerRecommendationStateLoading&) const = default;
};
/// The usage pattern is analysed and the lines measured.
struct AIServerRecommendationStateAnalyzing {
    bool operator==(const AIServerRecommendationStateAnalyzing&) const = default;
};
/// The ranked lines of one scenario, and when the request finished.
struct AIServerRecommendationStateSuccess {
    std::vector<AIServerRecommendation> recommendations;
    AIOptimizationScenario scenario = AIOptimizationScenario::general;
    WallTime lastUpdated{};
    bool operator==(const AIServerRecommendationStateSuccess&) const = default;
};
/// The request failed: "获取推荐失败: " and why.
struct AIServerRecommendationStateError {
    QString message;
    bool operator==(const AIServerRecommendationStateError&) const = default;
};
using AIServerRecommendationState = std::variant<AIServerRecommendationStateInitial, AIServerRecommendationStateLoading,
                                                 AIServerRecommendationStateAnalyzing,
                                                 AIServerRecommendationStateSuccess, AIServerRecommendationStateError>;

/// Runs recommendation requests through their states and reuses a result of the same scenario
/// for five minutes. Lives while the recommendation page watches it.
class AIServerRecommendationNotifier final : public di::Notifier<AIServerRecommendationState> {
public:
    static constexpr Millis kReuseFor{5 * 60 * 1000};

    AIServerRecommendationNotifier(di::Container& container,
                                   std::shared_ptr<AIServerRecommendationRepository> repository);

    /// Runs a request, or keeps a result of the same scenario under five minutes old unless
    /// forced. When requests overlap, the one started last decides the state.
    QCoro::Task<> getRecommendations(AIOptimizationScenario scenario = AIOptimizationScenario::general,
                                     bool forceRefresh = false);
    /// Requests the shown scenario again (forced), or `general` when nothing is shown.
    QCoro::Task<> refreshRecommendations();
    /// Forces a request for another scenario while a result is shown; otherwise nothing.
    QCoro::Task<> switchScenario(AIOptimizationScenario scenario);

private:
    Clock& m_clock;
    std::shared_ptr<AIServerRecommendationRepository> m_repository;
    quint64 m_generation = 0;
};

/// The scenario chosen on the page.
class CurrentOptimizationScenario final : public di::Notifier<AIOptimizationScenario> {
public:
    CurrentOptimizationScenario() : di::Notifier<AIOptimizationScenario>(AIOptimizationScenario::general) { }
    void set(AIOptimizationScenario scenario) { setState(scenario); }
};

/// Both go when the page stops watching them, so each opening starts afresh.
extern const di::NotifierProvider<AIServerRecommendationNotifier> aIServerRecommendationNotifierProvider;
extern const di::NotifierProvider<CurrentOptimizationScenario> currentOptimizationScenarioProvider;

} // namespace tavrel::recommendation
