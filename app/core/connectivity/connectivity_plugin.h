#pragma once

#include <QList>
#include <QObject>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

class QSocketNotifier;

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

/// The plug-in on the kernel's own tables: connected when a usable default route exists (as
/// GLib's network monitor decides), with the kinds of the interfaces that carry one; `none`
/// without one; `other` where the tables cannot be read, so the reachability probe decides.
/// The tables are a few small files, so every check reads them anew; the kernel's route and
/// link events (a netlink socket, where one opens) make the plug-in read them again and report
/// a change.
class SystemConnectivityPlugin final : public ConnectivityPlugin {
    Q_OBJECT
public:
    /// Where the tables are: the kernel's, or a test's copy.
    struct Sources {
        QString procNet = QStringLiteral("/proc/net");
        QString sysClassNet = QStringLiteral("/sys/class/net");
        /// Whether to follow the kernel's events (a test's copy has none).
        bool kernelEvents = true;
    };

    /// On the kernel's tables and events.
    SystemConnectivityPlugin();
    explicit SystemConnectivityPlugin(Sources sources);
    ~SystemConnectivityPlugin() override;
    QCoro::Task<ConnectionKinds> checkConnectivity() override;

    /// The kinds the tables give now.
    ConnectionKinds read() const;
    /// Reads the tables again and reports a change; the kernel's events call it.
    void refresh();
    /// Whether the kernel's route and link events reach this plug-in.
    bool followsKernelEvents() const { return m_events != nullptr; }

private:
    Sources m_sources;
    int m_socket = -1;
    QSocketNotifier* m_events = nullptr;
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
