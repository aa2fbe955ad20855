#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/feature/analytics/data/analytics_repository.h"
#include "app/feature/analytics/model/analytics_models.h"
#include "base/di/container.h"
#include "base/di/notifier.h"

namespace tavrel::analytics {

/// The figures of the chosen range, with five-minute reuse and automatic refresh.
class AnalyticsNotifier final : public di::Notifier<AnalyticsState> {
public:
    static constexpr Millis kReuseFor{5 * 60 * 1000};
    static constexpr Millis kAutoRefresh{300 * 1000};

    AnalyticsNotifier(di::Container& container, std::shared_ptr<AnalyticsRepository> repository);

    /// Loads a range; a load of the same range under five minutes old is kept unless forced.
    /// When loads overlap, the one started last decides the state.
    QCoro::Task<> loadAnalyticsData(AnalyticsTimeRange timeRange = AnalyticsTimeRange::week, bool forceRefresh = false);
    /// Reloads the loaded range, or the chosen one when nothing is loaded.
    QCoro::Task<> refreshData();
    /// Loads another range, always afresh.
    QCoro::Task<> switchTimeRange(AnalyticsTimeRange range);
    /// Nothing unless loaded.
    std::optional<SummaryStats> getSummaryStats() const { return summaryOf(state()); }
    void startAutoRefresh();
    void stopAutoRefresh();
    bool autoRefreshing() const { return m_autoRefresh != nullptr; }

private:
    void scheduleAutoRefresh();

    QPointer<di::Container> m_container;
    Clock& m_clock;
    std::shared_ptr<AnalyticsRepository> m_repository;
    quint64 m_generation = 0;
    std::unique_ptr<TimerHandle> m_autoRefresh;
};

/// The range chosen on the dashboard.
class CurrentTimeRangeNotifier final : public di::Notifier<AnalyticsTimeRange> {
public:
    CurrentTimeRangeNotifier() : di::Notifier<AnalyticsTimeRange>(AnalyticsTimeRange::week) { }
    void setTimeRange(AnalyticsTimeRange range) { setState(range); }
};

/// The latest live sample while listening.
class RealTimeDataNotifier final : public di::Notifier<std::optional<NetworkStats>> {
public:
    explicit RealTimeDataNotifier(std::shared_ptr<AnalyticsRepository> repository);
    void startListening();
    void stopListening();

private:
    std::shared_ptr<AnalyticsRepository> m_repository;
    QMetaObject::Connection m_listening;
};

extern const di::NotifierProvider<AnalyticsNotifier> analyticsNotifierProvider;
extern const di::NotifierProvider<CurrentTimeRangeNotifier> currentTimeRangeProvider;
extern const di::NotifierProvider<RealTimeDataNotifier> realTimeDataNotifierProvider;

} // namespace tavrel::analytics
