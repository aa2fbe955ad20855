#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "app/feature/server_recommendation/model/ai_recommendation_models.h"

namespace tavrel::recommendation {

/// A graded figure as a card shows it: its text and the colour of its band.
struct Graded {
    QString text;
    QColor colour;
    bool operator==(const Graded&) const = default;
};

/// The band colours, best to worst, and the colour of a figure nobody measured.
namespace grade {
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor unknown{0x9E, 0x9E, 0x9E};
} // namespace grade

/// "优秀" at 90 and above, "良好" from 75, "一般" from 60, "较差" below.
Graded scoreRating(double score);
/// The score badge's number: the fraction cut off.
QString scoreText(double score);
/// "<n> Mbps" (rounded), or "-" when no session was recorded on the line.
Graded speedFigure(std::optional<double> mbps);
/// "<n> ms", or "-" when the line could not be measured.
Graded pingFigure(std::optional<qint64> ms);
/// "<n>%" of a load fraction, or "-": the service publishes no load.
Graded loadFigure(std::optional<double> load);

/// The selector's texts of a scenario.
struct ScenarioTexts {
    QString label;
    QString icon;
    QString title;
    QString description;
};
ScenarioTexts scenarioTexts(AIOptimizationScenario scenario);
/// The scenario of a bare name ("gaming"); nothing for an unknown one.
std::optional<AIOptimizationScenario> scenarioFromName(const QString& name);

} // namespace tavrel::recommendation
