#include "analytics_repository.h"

namespace tavrel::analytics {

// Each read takes what it needs before its wait: the repository may go while a read sleeps.

AnalyticsRepository::AnalyticsRepository(Clock& clock, std::shared_ptr<statistics::ConnectionStatisticsService> service)
    : m_clock(clock), m_service(std::move(service))
{ }

QCoro::Task<std::vector<NetworkStats>> AnalyticsRepository::getNetworkStats(AnalyticsTimeRange range)
{
    Clock* clock = &m_clock;
    auto service = m_service;
    co_await clock->sleep(kReadWait);
    co_return service->getNetworkStatsHistory(rangeStart(range, clock->now()));
}

QCoro::Task<std::vector<ConnectionSession>> AnalyticsRepository::getConnectionSessions(AnalyticsTimeRange range)
{
    Clock* clock = &m_clock;
    auto service = m_service;
    co_await clock->sleep(kReadWait);
    co_return service->getCompletedSessions(rangeStart(range, clock->now()));
}

QCoro::Task<std::vector<DataUsageStats>> AnalyticsRepository::getDataUsageStats(AnalyticsTimeRange range)
{
    Clock* clock = &m_clock;
    auto service = m_service;
    co_await clock->sleep(kReadWait);
    // A day record is dated at its midnight: every day the range touches counts, so "today"
    // holds today's record.
    const WallTime dayStart = statistics::localMidnight(rangeStart(range, clock->now()));
    co_return service->getDailyDataUsage(dayStart - std::chrono::microseconds(1));
}

QCoro::Task<std::vector<ServerPerformanceStats>> AnalyticsRepository::getServerPerformanceStats()
{
    Clock* clock = &m_clock;
    auto service = m_service;
    co_await clock->sleep(kServerWait);
    co_return serverPerformanceFrom(service->sessions(), service->samples());
}

const di::Provider<std::shared_ptr<AnalyticsRepository>>
    analyticsRepositoryProvider("analyticsRepositoryProvider", [](di::Ref& ref) {
        return std::make_shared<AnalyticsRepository>(*ref.read(clockProvider),
                                                     ref.read(statistics::connectionStatisticsServiceProvider));
    });

} // namespace tavrel::analytics
