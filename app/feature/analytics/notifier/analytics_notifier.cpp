#include "analytics_notifier.h"

#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::analytics {

namespace {
const logging::Logger& analyticsLog()
{
    return logging::Logger::named("AnalyticsNotifier");
}
const logging::Logger& realTimeLog()
{
    return logging::Logger::named("RealTimeDataNotifier");
}
} // namespace

AnalyticsNotifier::AnalyticsNotifier(di::Container& container, std::shared_ptr<AnalyticsRepository> repository)
    : di::Notifier<AnalyticsState>(state::Loading{}), m_container(&container), m_clock(*container.read(clockProvider)),
      m_repository(std::move(repository))
{ }

QCoro::Task<> AnalyticsNotifier::loadAnalyticsData(AnalyticsTimeRange timeRange, bool forceRefresh)
{
    if (!forceRefresh) {
        if (const auto* loaded = std::get_if<state::Loaded>(&state());
            loaded && loaded->timeRange == timeRange && m_clock.now() - loaded->lastUpdated < kReuseFor)
            co_return;
    }
    QPointer<AnalyticsNotifier> self(this);
    const quint64 generation = ++m_generation;
    auto repository = m_repository;
    setState(state::Loading{});
    analyticsLog().info(QStringLiteral("加载分析数据，时间范围: ") + timeRangeText(timeRange));
    AnalyticsState next;
    try {
        // Started together; each waits on its own.
        auto samplesTask = repository->getNetworkStats(timeRange);
        auto sessionsTask = repository->getConnectionSessions(timeRange);
        auto daysTask = repository->getDataUsageStats(timeRange);
        auto serversTask = repository->getServerPerformanceStats();
        state::Loaded loaded;
        loaded.networkStats = co_await std::move(samplesTask);
        loaded.sessions = co_await std::move(sessionsTask);
        loaded.dataUsage = co_await std::move(daysTask);
        loaded.serverStats = co_await std::move(serversTask);
        if (!self) co_return;
        analyticsLog().info(QStringLiteral("分析数据加载完成: ") + QString::number(loaded.networkStats.size())
                            + QStringLiteral(" 网络统计, ") + QString::number(loaded.sessions.size())
                            + QStringLiteral(" 会话, ") + QString::number(loaded.dataUsage.size())
                            + QStringLiteral(" 数据使用, ") + QString::number(loaded.serverStats.size())
                            + QStringLiteral(" 服务器统计"));
        loaded.timeRange = timeRange;
        loaded.lastUpdated = m_clock.now();
        next = std::move(loaded);
    } catch (...) {
        rethrowIfAbandoned();
        if (!self) co_return;
        const std::string text = describeError(std::current_exception());
        analyticsLog().error(QStringLiteral("加载分析数据失败"), text);
        next = state::Error{QStringLiteral("加载数据失败: ") + QString::fromStdString(text)};
    }
    // A load that a later one overtook leaves the state to that one.
    if (generation != m_generation) co_return;
    setState(std::move(next));
}

QCoro::Task<> AnalyticsNotifier::refreshData()
{
    if (const auto* loaded = std::get_if<state::Loaded>(&state())) {
        const AnalyticsTimeRange range = loaded->timeRange;
        co_await loadAnalyticsData(range, true);
        co_return;
    }
    // Without a loaded range the one the user chose is meant, not a fixed default.
    AnalyticsTimeRange chosen = AnalyticsTimeRange::week;
    if (m_container) chosen = m_container->read(currentTimeRangeProvider);
    co_await loadAnalyticsData(chosen, false);
}

QCoro::Task<> AnalyticsNotifier::switchTimeRange(AnalyticsTimeRange range)
{
    analyticsLog().info(QStringLiteral("切换时间范围: ") + timeRangeText(range));
    co_await loadAnalyticsData(range, true);
}

void AnalyticsNotifier::startAutoRefresh()
{
    scheduleAutoRefresh();
    analyticsLog().info(QStringLiteral("开始自动刷新，间隔: 5分钟"));
}

void AnalyticsNotifier::scheduleAutoRefresh()
{
    QPointer<AnalyticsNotifier> self(this);
    m_autoRefresh = m_clock.schedule(kAutoRefresh, [self]() {
        if (!self) return;
        self->scheduleAutoRefresh();
        auto running = self->refreshData();
    });
}

void AnalyticsNotifier::stopAutoRefresh()
{
    m_autoRefresh.reset();
    analyticsLog().info(QStringLiteral("停止自动刷新"));
}

RealTimeDataNotifier::RealTimeDataNotifier(std::shared_ptr<AnalyticsRepository> repository)
    : m_repository(std::move(repository))
{ }

void RealTimeDataNotifier::startListening()
{
    QObject::disconnect(m_listening);
    if (auto* live = m_repository->realTimeStats())
        m_listening = QObject::connect(live, &statistics::ConnectionStatisticsService::sampleTaken, this,
                                       [this](const NetworkStats& sample) { setState(sample); });
    realTimeLog().info(QStringLiteral("开始实时数据监听"));
}

void RealTimeDataNotifier::stopListening()
{
    QObject::disconnect(m_listening);
    m_listening = {};
    setState(std::nullopt);
    realTimeLog().info(QStringLiteral("停止实时数据监听"));
}

const di::NotifierProvider<AnalyticsNotifier> analyticsNotifierProvider("analyticsNotifierProvider", [](di::Ref& ref) {
    return std::make_shared<AnalyticsNotifier>(ref.container(), ref.read(analyticsRepositoryProvider));
});

const di::NotifierProvider<CurrentTimeRangeNotifier> currentTimeRangeProvider("currentTimeRangeProvider", [](di::Ref&) {
    return std::make_shared<CurrentTimeRangeNotifier>();
});

const di::NotifierProvider<RealTimeDataNotifier>
    realTimeDataNotifierProvider("realTimeDataNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<RealTimeDataNotifier>(ref.read(analyticsRepositoryProvider));
    });

} // namespace tavrel::analytics
