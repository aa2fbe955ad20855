#include "ai_server_recommendation_notifier.h"

#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::recommendation {

namespace {
const logging::Logger& log()
{
    return logging::Logger::named("AIServerRecommendationNotifier");
}

QString patternText(const UserUsagePattern& pattern)
{
    return QStringLiteral("{preferredServers: [") + pattern.preferredServers.join(QStringLiteral(", "))
        + QStringLiteral("], frequentLocations: [") + pattern.frequentLocations.join(QStringLiteral(", "))
        + QStringLiteral("], totalConnections: ") + QString::number(pattern.totalConnections) + u'}';
}
} // namespace

AIServerRecommendationNotifier::AIServerRecommendationNotifier(
    di::Container& container, std::shared_ptr<AIServerRecommendationRepository> repository)
    : di::Notifier<AIServerRecommendationState>(AIServerRecommendationStateInitial{}),
      m_clock(*container.read(clockProvider)), m_repository(std::move(repository))
{ }

QCoro::Task<> AIServerRecommendationNotifier::getRecommendations(AIOptimizationScenario scenario, bool forceRefresh)
{
    if (!forceRefresh) {
        if (const auto* shown = std::get_if<AIServerRecommendationStateSuccess>(&state());
            shown && shown->scenario == scenario && m_clock.now() - shown->lastUpdated < kReuseFor)
            co_return;
    }
    QPointer<AIServerRecommendationNotifier> self(this);
    const quint64 generation = ++m_generation;
    auto repository = m_repository;
    setState(AIServerRecommendationStateLoading{});
    log().info(QStringLiteral("开始获取AI服务器推荐，场景: ") + scenarioText(scenario));
    setState(AIServerRecommendationStateAnalyzing{});

    AIServerRecommendationState next;
    try {
        const UserUsagePattern pattern = co_await repository->analyzeUserUsagePattern();
        if (!self) co_return;
        log().debug(QStringLiteral("用户使用模式分析完成: ") + patternText(pattern));

        auto ranked = co_await repository->getServerRecommendations(scenario, pattern);
        if (!self) co_return;
        if (ranked) {
            log().info(QStringLiteral("获取到 ") + QString::number(ranked->size()) + QStringLiteral(" 个服务器推荐"));
            next = AIServerRecommendationStateSuccess{std::move(*ranked), scenario, m_clock.now()};
        } else {
            log().error(QStringLiteral("获取AI服务器推荐失败"), ranked.error().toStdString());
            next = AIServerRecommendationStateError{QStringLiteral("获取推荐失败: ") + ranked.error()};
        }
    } catch (...) {
        rethrowIfAbandoned();
        if (!self) co_return;
        const std::string text = describeError(std::current_exception());
        log().error(QStringLiteral("获取AI服务器推荐失败"), text);
        next = AIServerRecommendationStateError{QStringLiteral("获取推荐失败: ") + QString::fromStdString(text)};
    }
    // A request that a later one overtook leaves the state to that one.
    if (generation != m_generation) co_return;
    setState(std::move(next));
}

QCoro::Task<> AIServerRecommendationNotifier::refreshRecommendations()
{
    if (const auto* shown = std::get_if<AIServerRecommendationStateSuccess>(&state())) {
        const AIOptimizationScenario scenario = shown->scenario;
        co_await getRecommendations(scenario, true);
        co_return;
    }
    co_await getRecommendations();
}

QCoro::Task<> AIServerRecommendationNotifier::switchScenario(AIOptimizationScenario scenario)
{
    const auto* shown = std::get_if<AIServerRecommendationStateSuccess>(&state());
    if (!shown || shown->scenario == scenario) co_return;
    log().info(QStringLiteral("切换优化场景: ") + scenarioText(shown->scenario) + QStringLiteral(" -> ")
               + scenarioText(scenario));
    co_await getRecommendations(scenario, true);
}

const di::NotifierProvider<AIServerRecommendationNotifier> aIServerRecommendationNotifierProvider(
    "aIServerRecommendationNotifierProvider",
    [](di::Ref& ref) {
        return std::make_shared<AIServerRecommendationNotifier>(
            ref.container(), std::make_shared<AIServerRecommendationRepository>(ref.container()));
    },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<CurrentOptimizationScenario> currentOptimizationScenarioProvider(
    "currentOptimizationScenarioProvider", [](di::Ref&) { return std::make_shared<CurrentOptimizationScenario>(); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::recommendation
