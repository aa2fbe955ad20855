#pragma once

#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "app/core/vpn/vpn_node_source.h"
#include "app/core/vpn/vpn_persistence_service.h"

namespace tavrel::vpn {

/// The start and stop reports of the connections, to the service. Every start the service
/// acknowledges is matched by one stop: a session that ends while its start's answer is still
/// out has its stop sent when that answer comes, with the id it carries. Reports run alongside
/// everything else and never raise; settle() waits for the ones out.
class VpnConnectReports {
public:
    using Source = std::function<std::shared_ptr<VpnNodeSource>()>;
    using Persistence = std::function<std::shared_ptr<VpnPersistenceService>()>;

    VpnConnectReports(Source source, Persistence persistence);
    ~VpnConnectReports();
    VpnConnectReports(const VpnConnectReports&) = delete;
    VpnConnectReports& operator=(const VpnConnectReports&) = delete;

    /// A session on node `nodeId` started: reports it, and stores the connection id the
    /// answer carries (unless the session has ended meanwhile: then its stop goes out at once).
    void start(qint64 nodeId);
    /// The latest session ended: its stop goes out now, or when its start is answered.
    void stop();
    /// The program quits, and may end before the reports out are answered: a stop report out
    /// now or sent from now on takes its id from the store as it goes, so the next run does
    /// not report the same connection stopped a second time.
    void quit();
    /// Waits until no report is out, starts and the stops they led to included.
    QCoro::Task<> settle();
    /// Waits until no start report is out.
    QCoro::Task<> startsSettled();
    /// Reports out now, and of them start reports.
    int inFlight() const { return m_inFlight; }
    int startsOut() const { return int(m_pendingStarts.size()); }

private:
    struct PendingStart {
        bool ended = false;
    };
    QCoro::Task<> runStart(qint64 nodeId, std::list<PendingStart>::iterator pending);
    QCoro::Task<> runStop(QString connectId);
    void begin();
    void end();

    Source m_source;
    Persistence m_persistence;
    /// Takes `connectId` from the store unless a later session stored its own.
    QCoro::Task<> _forget(QString connectId);

    std::list<PendingStart> m_pendingStarts;
    /// The ids of the stop reports out now.
    std::list<QString> m_stopsOut;
    bool m_quitting = false;
    int m_inFlight = 0;
    std::shared_ptr<Latch> m_idle;
    std::shared_ptr<Latch> m_startsIdle;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tavrel::vpn
