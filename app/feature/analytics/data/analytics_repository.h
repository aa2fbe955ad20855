#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/statistics/connection_statistics_service.h"
#include "app/feature/analytics/model/analytics_models.h"
#include "base/di/container.h"

namespace tavrel::analytics {

/// Reads the recorded usage of a time range. Every read completes later, on the clock.
class AnalyticsRepository {
public:
    static constexpr Millis kReadWait{200};
    static constexpr Millis kServerWait{600};

    AnalyticsRepository(Clock& clock, std::shared_ptr<statistics::ConnectionStatisticsService> service);

    /// Samples taken in the range (empty when none: the charts then say so).
    QCoro::Task<std::vector<NetworkStats>> getNetworkStats(AnalyticsTimeRange range);
    /// Sessions that started in the range.
    QCoro::Task<std::vector<ConnectionSession>> getConnectionSessions(AnalyticsTimeRange range);
    /// Day records of the days the range touches, today's included.
    QCoro::Task<std::vector<DataUsageStats>> getDataUsageStats(AnalyticsTimeRange range);
    /// One record per server used, from every recorded session.
    QCoro::Task<std::vector<ServerPerformanceStats>> getServerPerformanceStats();
    /// The live samples.
    statistics::ConnectionStatisticsService* realTimeStats() const { return m_service.get(); }

private:
    Clock& m_clock;
    std::shared_ptr<statistics::ConnectionStatisticsService> m_service;
};

extern const di::Provider<std::shared_ptr<AnalyticsRepository>> analyticsRepositoryProvider;

} // namespace tavrel::analytics
