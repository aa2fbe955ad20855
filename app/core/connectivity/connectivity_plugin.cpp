#include "connectivity_plugin.h"

#include <QNetworkInformation>
#include <QThread>
#include <stdexcept>

#include "base/async/latch.h"

namespace tavrel::connectivity {

void ConnectivityPlugin::publish(const ConnectionKinds& kinds)
{
    if (m_last == kinds) return;
    m_last = kinds;
    emit connectivityChanged(kinds);
}

namespace {

/// What the operating system last reported, for the whole process. The backends behind
/// QNetworkInformation (NetworkManager over D-Bus, GLib's network monitor) take tens of
/// milliseconds to load and report their changes on the thread that loaded them, so they load
/// on a thread of their own and stay there; this object, on the main thread, keeps their last
/// report. Neither it nor the thread ever goes: the information object is the process's own.
class NetworkInformationFeed final : public QObject {
    Q_OBJECT
public:
    static NetworkInformationFeed& instance()
    {
        static auto* feed = new NetworkInformationFeed;
        return *feed;
    }

    QThread* backendThread() const { return m_thread; }
    bool isLoaded() const { return m_loaded.isDone(); }
    Latch& loaded() { return m_loaded; }
    const ConnectionKinds& kinds() const { return m_kinds; }

signals:
    /// A report arrived on the main thread: the first one (the state at start) or a change.
    void reported(bool first);

private:
    NetworkInformationFeed()
    {
        m_thread->setObjectName(QStringLiteral("NetworkInformation"));
        m_thread->start();
        QObject* worker = m_worker;
        worker->moveToThread(m_thread);
        QMetaObject::invokeMethod(worker, [this, worker] {
            // On the backend's thread from here on.
            if (!QNetworkInformation::instance())
                QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
            if (auto* info = QNetworkInformation::instance()) {
                // Subscribed before the first reading: a change in between arrives after it.
                const auto changed = [this, info] {
                    take(QtConnectivityPlugin::kindsFor(int(info->reachability()), int(info->transportMedium())));
                };
                connect(info, &QNetworkInformation::reachabilityChanged, worker, changed);
                connect(info, &QNetworkInformation::transportMediumChanged, worker, changed);
                changed();
            } else {
                take({ConnectionKind::other});
            }
        });
    }

    /// Called on the backend's thread; the report is kept and passed on on the main thread.
    void take(ConnectionKinds kinds)
    {
        QMetaObject::invokeMethod(this, [this, kinds = std::move(kinds)] {
            const bool first = !m_loaded.isDone();
            if (!first && kinds == m_kinds) return;
            m_kinds = kinds;
            emit reported(first);
            if (first) m_loaded.fire();
        });
    }

    QThread* m_thread = new QThread;
    /// Lives on the backend's thread: the backend's reports are read there.
    QObject* m_worker = new QObject;
    Latch m_loaded;
    ConnectionKinds m_kinds{ConnectionKind::other};
};

} // namespace

QtConnectivityPlugin::QtConnectivityPlugin()
{
    auto& feed = NetworkInformationFeed::instance();
    connect(&feed, &NetworkInformationFeed::reported, this, [this, &feed](bool first) {
        if (first) seed(feed.kinds());
        else publish(feed.kinds());
    });
    if (feed.isLoaded()) seed(feed.kinds());
}

QThread* QtConnectivityPlugin::backendThread()
{
    return NetworkInformationFeed::instance().backendThread();
}

ConnectionKinds QtConnectivityPlugin::kindsFor(int reachability, int transportMedium)
{
    using R = QNetworkInformation::Reachability;
    using T = QNetworkInformation::TransportMedium;
    if (R(reachability) == R::Disconnected) return {ConnectionKind::none};
    switch (T(transportMedium)) {
    case T::Ethernet: return {ConnectionKind::ethernet};
    case T::WiFi: return {ConnectionKind::wifi};
    case T::Cellular: return {ConnectionKind::mobile};
    case T::Bluetooth: return {ConnectionKind::bluetooth};
    case T::Unknown: break;
    }
    return {ConnectionKind::other};
}

QCoro::Task<ConnectionKinds> QtConnectivityPlugin::checkConnectivity()
{
    auto& feed = NetworkInformationFeed::instance();
    co_await feed.loaded().wait();
    ConnectionKinds kinds = feed.kinds();
    co_return kinds;
}

QCoro::Task<ConnectionKinds> FakeConnectivityPlugin::checkConnectivity()
{
    ++m_checks;
    if (m_failing) throw std::runtime_error("PlatformException(connectivity unavailable)");
    // A copy first: GCC 12 moves from a member named in co_return, emptying it.
    ConnectionKinds kinds = m_kinds;
    co_return kinds;
}

void FakeConnectivityPlugin::setKinds(ConnectionKinds kinds)
{
    m_kinds = kinds;
    publish(kinds);
}

const di::Provider<std::shared_ptr<ConnectivityPlugin>>
    connectivityPluginProvider("connectivityPluginProvider", [](di::Ref&) -> std::shared_ptr<ConnectivityPlugin> {
        return std::make_shared<QtConnectivityPlugin>();
    });

} // namespace tavrel::connectivity

#include "connectivity_plugin.moc"
