#include "ai_recommendation_display.h"

#include <cmath>

namespace tavrel::recommendation {

Graded scoreRating(double score)
{
    if (score >= 90) return {QStringLiteral("优秀"), grade::green};
    if (score >= 75) return {QStringLiteral("良好"), grade::blue};
    if (score >= 60) return {QStringLiteral("一般"), grade::orange};
    return {QStringLiteral("较差"), grade::red};
}

QString scoreText(double score)
{
    return QString::number(qint64(std::trunc(score)));
}

Graded speedFigure(std::optional<double> mbps)
{
    if (!mbps || !std::isfinite(*mbps)) return {QStringLiteral("-"), grade::unknown};
    const QString text = QString::number(qint64(std::llround(*mbps))) + QStringLiteral(" Mbps");
    if (*mbps > 100) return {text, grade::green};
    if (*mbps > 50) return {text, grade::blue};
    if (*mbps > 20) return {text, grade::orange};
    return {text, grade::red};
}

Graded pingFigure(std::optional<qint64> ms)
{
    if (!ms) return {QStringLiteral("-"), grade::unknown};
    const QString text = QString::number(*ms) + QStringLiteral(" ms");
    if (*ms < 30) return {text, grade::green};
    if (*ms < 60) return {text, grade::blue};
    if (*ms < 100) return {text, grade::orange};
    return {text, grade::red};
}

Graded loadFigure(std::optional<double> load)
{
    if (!load || !std::isfinite(*load)) return {QStringLiteral("-"), grade::unknown};
    const QString text = QString::number(qint64(std::llround(*load * 100))) + QStringLiteral("%");
    if (*load < 0.3) return {text, grade::green};
    if (*load < 0.6) return {text, grade::blue};
    if (*load < 0.8) return {text, grade::orange};
    return {text, grade::red};
}

ScenarioTexts scenarioTexts(AIOptimizationScenario scenario)
{
    switch (scenario) {
    case AIOptimizationScenario::streaming:
        return {QStringLiteral("流媒体"), QStringLiteral("play"), QStringLiteral("流媒体优化"),
                QStringLiteral("针对视频流媒体场景，测试高带宽节点性能")};
    case AIOptimizationScenario::gaming:
        return {QStringLiteral("游戏"), QStringLiteral("gamepad"), QStringLiteral("游戏加速"),
                QStringLiteral("专为游戏场景优化，测试低延迟节点表现")};
    case AIOptimizationScenario::browsing:
        return {QStringLiteral("浏览"), QStringLiteral("web"), QStringLiteral("网页浏览"),
                QStringLiteral("测试网页浏览场景下的节点响应速度")};
    case AIOptimizationScenario::downloading:
        return {QStringLiteral("下载"), QStringLiteral("download"), QStringLiteral("下载优化"),
                QStringLiteral("针对文件下载场景，测试最大带宽性能")};
    case AIOptimizationScenario::work:
        return {QStringLiteral("办公"), QStringLiteral("briefcase"), QStringLiteral("商务办公"),
                QStringLiteral("为办公场景优化，测试视频会议节点稳定性")};
    case AIOptimizationScenario::general:
        return {QStringLiteral("通用"), QStringLiteral("tune"), QStringLiteral("通用优化"),
                QStringLiteral("通用测速模式，综合评估节点性能")};
    }
    return {};
}

std::optional<AIOptimizationScenario> scenarioFromName(const QString& name)
{
    for (int i = 0; i <= int(AIOptimizationScenario::general); ++i)
        if (scenarioName(AIOptimizationScenario(i)) == name) return AIOptimizationScenario(i);
    return std::nullopt;
}

} // namespace tavrel::recommendation
