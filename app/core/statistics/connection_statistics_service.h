#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/statistics/statistics_records.h"
#include "base/async/stream.h"
#include "base/di/container.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"

namespace tavrel::vpn {
class VpnConnectionState;
}
namespace tavrel::engine {
struct SingboxStats;
}

namespace tavrel::statistics {

/// What a session is recorded under.
struct SessionTarget {
    QString countryCode;
    /// "region:line", the session's `serverId`.
    QString sessionKey;
    QString location;
    QString serverName;
    bool operator==(const SessionTarget&) const = default;
};

/// Records the real connection: connected → disconnected is one session, a sample every 2 s
/// from the engine's byte counters, and the usage per day. Sessions, samples and days are kept
/// in the preference store so the figures survive a restart.
class ConnectionStatisticsService final : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSampleInterval{2000};
    static constexpr std::size_t kMaxSamples = 1000;
    static constexpr std::size_t kMaxSessionTexts = 100;
    /// Stored sessions and days are capped too, so the preference file stays small.
    static constexpr std::size_t kMaxSessions = 1000;
    static constexpr std::size_t kMaxDays = 1200;

    static constexpr const char* kSessionTextsKey = "connection_sessions";
    static constexpr const char* kSessionsKey = "analytics_sessions";
    static constexpr const char* kSamplesKey = "analytics_samples";
    static constexpr const char* kDaysKey = "analytics_days";

    /// `store` may be null (nothing is kept then).
    ConnectionStatisticsService(Clock& clock, std::shared_ptr<PreferenceStore> store);
    ~ConnectionStatisticsService() override;

    /// Opens a session; an open one is ended and recorded first.
    void startSession(SessionTarget target);
    /// Ends the open session and records it; nothing without one.
    void endSession();
    bool sessionOpen() const { return m_open.has_value(); }
    std::optional<SessionTarget> openTarget() const { return m_open ? std::optional(m_open->target) : std::nullopt; }

    /// The engine's latest counters (totals since the engine started, rates per second).
    void takeEngineStats(const engine::SingboxStats& stats);
    /// The latest measured delay of the connection; nothing when unmeasured.
    void setPing(std::optional<qint64> ms) { m_ping = ms; }

    /// Entries whose date, start time or timestamp lies strictly after `since`, oldest first.
    std::vector<DataUsageStats> getDailyDataUsage(WallTime since) const;
    std::vector<ConnectionSession> getCompletedSessions(WallTime since) const;
    std::vector<NetworkStats> getNetworkStatsHistory(WallTime since) const;
    /// Everything kept, oldest first.
    const std::vector<ConnectionSession>& sessions() const { return m_sessions; }
    const std::vector<NetworkStats>& samples() const { return m_samples; }
    const std::vector<DataUsageStats>& days() const { return m_days; }

signals:
    /// A sample was taken (the live stream).
    void sampleTaken(const tavrel::statistics::NetworkStats& sample);
    /// A session ended and was recorded.
    void sessionRecorded(const tavrel::statistics::ConnectionSession& session);

private:
    struct OpenSession {
        SessionTarget target;
        WallTime start{};
        qint64 lastSampleMonotonic = 0;
        /// Engine totals already counted into samples.
        qint64 countedUp = 0;
        qint64 countedDown = 0;
        qint64 sessionUp = 0;
        qint64 sessionDown = 0;
    };
    void scheduleTick();
    void takeSample(bool final);
    void addDay(const ConnectionSession& session, qint64 up, qint64 down);
    void loadStored();
    void storeAll(const ConnectionSession& session);
    template <class T>
    std::vector<T> loadList(const char* key, std::expected<std::vector<T>, std::string> (*decode)(std::string_view));

    Clock& m_clock;
    std::shared_ptr<PreferenceStore> m_store;
    std::optional<OpenSession> m_open;
    std::unique_ptr<TimerHandle> m_timer;
    qint64 m_latestUp = 0;
    qint64 m_latestDown = 0;
    std::optional<qint64> m_ping;
    std::vector<ConnectionSession> m_sessions;
    std::vector<NetworkStats> m_samples;
    std::vector<DataUsageStats> m_days;
};

/// What a connection state records as: a target while connected, nothing otherwise.
std::optional<SessionTarget> sessionTargetOf(const vpn::VpnConnectionState& state,
                                             const std::optional<QString>& lineId);

/// Follows the VPN connection and the engine's statistics into the service. Lives for the run.
class ConnectionStatisticsRecorder final : public QObject {
    Q_OBJECT
public:
    ConnectionStatisticsRecorder(di::Container& container, std::shared_ptr<ConnectionStatisticsService> service);
    const std::shared_ptr<ConnectionStatisticsService>& service() const { return m_service; }

private:
    void follow(const vpn::VpnConnectionState& state);
    QPointer<di::Container> m_container;
    std::shared_ptr<ConnectionStatisticsService> m_service;
    di::Subscription m_connection;
    engine::StreamSubscription m_stats;
};

/// The one statistics service of the run, over the preference store.
extern const di::Provider<std::shared_ptr<ConnectionStatisticsService>> connectionStatisticsServiceProvider;
/// Starts recording the real connection; start-up reads it once.
extern const di::Provider<std::shared_ptr<ConnectionStatisticsRecorder>> connectionStatisticsRecorderProvider;

} // namespace tavrel::statistics
