#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/http_transport.h"
#include "app/core/api/ping_record.h"
#include "app/core/connectivity/connectivity_plugin.h"

namespace tavrel::connectivity {

/// Each probe request may take this long to connect and to answer.
inline constexpr Millis kProbeLimit{3000};
/// A ping that an API host answered this recently (the host check of start-up) answers the
/// probe as well.
inline constexpr Millis kFreshPing{2000};

/// GET "/api/ping" on each API host in fail-over order with a bare transport (no identity, no
/// signing, direct); true at the first host that answers with a status below 500.
QCoro::Task<bool> probeApiHosts(QStringList baseUrls, std::shared_ptr<api::DesktopTransportFactory> transports);

/// Whether the network is usable: the operating system's view, then a real request.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    ConnectivityService(std::shared_ptr<ConnectivityPlugin> plugin, QStringList apiBaseUrls,
                        std::shared_ptr<api::DesktopTransportFactory> transports,
                        std::shared_ptr<const api::PingRecord> answers = nullptr);

    /// The plug-in's current connection kinds.
    QCoro::Task<ConnectionKinds> currentResults();
    /// The plug-in whose `connectivityChanged` is the stream of changes.
    ConnectivityPlugin* plugin() const { return m_plugin.get(); }
    /// True when the list is empty or holds only `none`.
    static bool isOffline(const ConnectionKinds& kinds);
    /// True when an API host answers (see probeApiHosts), or answered a ping within kFreshPing.
    virtual QCoro::Task<bool> probe();
    /// False at once when offline, otherwise the probe's answer. The plug-in's errors pass through.
    QCoro::Task<bool> isReachable();

private:
    std::shared_ptr<ConnectivityPlugin> m_plugin;
    QStringList m_apiBaseUrls;
    std::shared_ptr<api::DesktopTransportFactory> m_transports;
    std::shared_ptr<const api::PingRecord> m_answers;
};

extern const di::Provider<std::shared_ptr<ConnectivityService>> connectivityServiceProvider;

} // namespace tavrel::connectivity
