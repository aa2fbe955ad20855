#pragma once

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

class QThread;

namespace tavrel::connectivity {

/// A kind of connection the operating system reports.
enum class ConnectionKind { none, wifi, mobile, ethernet, vpn, bluetooth, other };

using ConnectionKinds = QList<ConnectionKind>;

/// The connectivity plug-in: the operating system's own view of the network.
class ConnectivityPlugin : public QObject {
    Q_OBJECT
public:
    /// The current connection kinds.
    virtual QCoro::Task<ConnectionKinds> checkConnectivity() = 0;

signals:
    /// The kinds changed; a list equal to the last one delivered is not delivered again.
    void connectivityChanged(const tavrel::connectivity::ConnectionKinds& kinds);

protected:
    /// Emits `kinds` unless it equals the last list emitted.
    void publish(const ConnectionKinds& kinds);
    /// Takes `kinds` as already delivered (the state at start).
    void seed(const ConnectionKinds& kinds) { m_last = kinds; }

private:
    std::optional<ConnectionKinds> m_last;
};

/// The plug-in on QNetworkInformation. Without a usable backend it reports `other`, so the
/// reachability probe decides. The backend loads on a thread of its own (see the source), so
/// making the plug-in costs its caller nothing; a check waits for the load.
class QtConnectivityPlugin final : public ConnectivityPlugin {
    Q_OBJECT
public:
    QtConnectivityPlugin();
    QCoro::Task<ConnectionKinds> checkConnectivity() override;

    /// What the backend's view means as connection kinds.
    static ConnectionKinds kindsFor(int reachability, int transportMedium);
    /// The thread the operating system's network information lives on (started with the first
    /// plug-in, it runs as long as the process).
    static QThread* backendThread();
};

/// A plug-in whose answers a test sets.
class FakeConnectivityPlugin final : public ConnectivityPlugin {
    Q_OBJECT
public:
    explicit FakeConnectivityPlugin(ConnectionKinds kinds = {ConnectionKind::ethernet}) : m_kinds(std::move(kinds))
    {
        seed(m_kinds);
    }
    QCoro::Task<ConnectionKinds> checkConnectivity() override;

    /// Changes the current kinds and reports the change.
    void setKinds(ConnectionKinds kinds);
    /// Makes the next checks fail as the platform query would.
    void setFailing(bool failing) { m_failing = failing; }
    int checks() const { return m_checks; }

private:
    ConnectionKinds m_kinds;
    bool m_failing = false;
    int m_checks = 0;
};

/// The plug-in instance; tests override it with a fake.
extern const di::Provider<std::shared_ptr<ConnectivityPlugin>> connectivityPluginProvider;

} // namespace tavrel::connectivity
