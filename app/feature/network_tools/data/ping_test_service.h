#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/data/tool_sockets.h"
#include "app/feature/network_tools/model/ping_records.h"
#include "base/di/container.h"

namespace tavrel::tools {

/// How long the name lookup of a run may take.
inline constexpr Millis kPingLookupLimit{5000};
/// How long one connection attempt of a probe may take.
inline constexpr Millis kPingConnectLimit{3000};
/// The pause between the end of one probe and the start of the next.
inline constexpr Millis kPingInterval{800};
/// The ports a probe tries, in order, when the settings name none.
inline const std::vector<quint16> kDefaultPingPorts{80, 443};
/// The message of a run whose host has no address.
inline constexpr const char* kUnresolvedHost = "无法解析主机名";

/// The kinds of a run's events, in the order a run gives them.
enum class PingProgressType { resolved, result, error };

/// One step of a run.
struct PingProgressEvent {
    PingProgressType type = PingProgressType::error;
    std::optional<QString> address; ///< on `resolved`, and on `error` once the address was known
    std::optional<PingResult> result; ///< on `result`
    std::optional<QString> message; ///< on `error`

    static PingProgressEvent resolved(QString address)
    {
        return {PingProgressType::resolved, std::move(address), {}, {}};
    }
    static PingProgressEvent ofResult(PingResult result)
    {
        return {PingProgressType::result, {}, std::move(result), {}};
    }
    static PingProgressEvent error(QString message, std::optional<QString> address = {})
    {
        return {PingProgressType::error, std::move(address), {}, std::move(message)};
    }
};

/// What follows a run: each event, then the end (not after a cancel).
struct PingListener {
    std::function<void(const PingProgressEvent&)> onEvent;
    std::function<void()> onDone;
};

/// A run being followed. Destroying it cancels the run: nothing more is delivered and no
/// probe starts after it (one already under way ends on its own within its limit).
class PingSubscription {
public:
    struct State;
    explicit PingSubscription(std::shared_ptr<State> state) : m_state(std::move(state)) { }
    ~PingSubscription();
    PingSubscription(const PingSubscription&) = delete;
    PingSubscription& operator=(const PingSubscription&) = delete;

private:
    std::shared_ptr<State> m_state;
};

/// Measures whether a host answers and how fast by timing TCP connections, and keeps the 20
/// latest runs as the ping history.
class PingTestService final : public QObject {
    Q_OBJECT
public:
    /// `ports`: the ports a probe tries in order (the first, then the second when the network
    /// refused the first or let it time out).
    PingTestService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<ToolSockets> sockets, Clock& clock,
                    std::vector<quint16> ports = kDefaultPingPorts);

    /// Loads the stored history; later calls do nothing.
    void init();
    /// Starts a run of `count` probes against `host`; it ends with `onDone` unless cancelled.
    [[nodiscard]] std::unique_ptr<PingSubscription> pingStream(QString host, int count, PingListener listener);
    /// The record of a run stamped now; `transmitted` 0 stands for the number of results.
    PingStatistics buildStatistics(const QString& host, const QString& address, std::vector<PingResult> results,
                                   int transmitted) const;
    void addToHistory(PingStatistics statistics);
    std::vector<PingStatistics> getHistory() const { return m_history.snapshot(); }
    void clearHistory();

    const std::vector<quint16>& ports() const { return m_ports; }

signals:
    void historyChanged();

private:
    static QCoro::Task<> run(std::shared_ptr<ToolSockets> sockets, Clock* clock, std::vector<quint16> ports,
                             QString host, int count, std::shared_ptr<PingSubscription::State> state);
    static QCoro::Task<PingResult> probe(std::shared_ptr<ToolSockets> sockets, std::vector<quint16> ports,
                                         QHostAddress address, qint64 sequence);

    std::shared_ptr<ToolSockets> m_sockets;
    Clock* m_clock;
    std::vector<quint16> m_ports;
    ToolHistory<PingStatistics> m_history;
    bool m_initialised = false;
};

/// The one ping service, built once the preference store is open, its history loaded.
extern const di::FutureProvider<std::shared_ptr<PingTestService>> pingTestServiceProvider;

} // namespace tavrel::tools
