#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/core/node/node_models.h"
#include "app/core/statistics/statistics_records.h"
#include "base/time/clock.h"

namespace tavrel::recommendation {

/// The usage scenarios, in the selector's order.
enum class AIOptimizationScenario { streaming, gaming, browsing, downloading, work, general };
QString scenarioName(AIOptimizationScenario scenario);
/// "AIOptimizationScenario.gaming" and the like.
QString scenarioText(AIOptimizationScenario scenario);

/// One line of the service as the engine scores it, with what was measured of it.
struct ServerCandidate {
    /// "region:line", the id sessions are recorded under.
    QString id;
    QString name;
    QString location;
    QString countryCode;
    /// The line's membership group: any group above zero is for members only.
    bool isPremium = false;
    /// Measured latency (delay test or TCP probe), ms; nothing when unmeasured.
    std::optional<qint64> ping;
    /// Mean download speed of the sessions recorded on it, Mbps; nothing without sessions.
    std::optional<double> speed;
    bool operator==(const ServerCandidate&) const = default;
};

/// One candidate per line of every region, in the service's order.
std::vector<ServerCandidate> candidatesFrom(const std::vector<node::Region>& regions);
/// Fills in speeds from the recorded sessions (mean of their average speeds per line).
void applyRecordedSpeeds(std::vector<ServerCandidate>& candidates,
                         const std::vector<statistics::ConnectionSession>& sessions);

/// What the user's own history says: the lines used most, and the countries.
struct UserUsagePattern {
    QStringList preferredServers;
    QStringList frequentLocations;
    qint64 totalConnections = 0;
    bool operator==(const UserUsagePattern&) const = default;
};
/// The three most used lines and countries of the recorded sessions, most used first.
UserUsagePattern usagePatternFrom(const std::vector<statistics::ConnectionSession>& sessions);

struct AIRecommendationReason {
    QString primary;
    QStringList factors;
    QString explanation;
    bool operator==(const AIRecommendationReason&) const = default;
};

struct AIServerRecommendation {
    ServerCandidate server;
    double score = 0;
    AIRecommendationReason reason;
    QStringList optimizedFor;
    bool isRecommended = false;
    bool operator==(const AIServerRecommendation&) const = default;
};

/// The base score every line starts from: no figure of the service ranks lines.
inline constexpr double kBaseScore = 75;

/// The reasons that hold for a candidate: its measured latency (or that none was measured),
/// its recorded speed, whether the user's history prefers its line or country, and the
/// scenario's own factor where its figure qualifies. Never a figure nobody measured.
QStringList measuredFactors(const ServerCandidate& c, AIOptimizationScenario scenario, const UserUsagePattern& pattern);

/// Scores every candidate for the scenario and sorts them, best first (equal scores keep their
/// order). Bonuses that need a figure are only given when it was measured.
std::vector<AIServerRecommendation> scoreServers(const std::vector<ServerCandidate>& candidates,
                                                 AIOptimizationScenario scenario, const UserUsagePattern& pattern);

} // namespace tavrel::recommendation
