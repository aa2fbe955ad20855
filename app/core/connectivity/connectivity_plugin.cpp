#include "connectivity_plugin.h"

#include <QNetworkInformation>
#include <stdexcept>

namespace tavrel::connectivity {

void ConnectivityPlugin::publish(const ConnectionKinds& kinds)
{
    if (m_last == kinds) return;
    m_last = kinds;
    emit connectivityChanged(kinds);
}

QtConnectivityPlugin::QtConnectivityPlugin()
{
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto* info = QNetworkInformation::instance();
    if (!info) return;
    seed(current());
    const auto changed = [this] { publish(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, changed);
    connect(info, &QNetworkInformation::transportMediumChanged, this, changed);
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

ConnectionKinds QtConnectivityPlugin::current() const
{
    const auto* info = QNetworkInformation::instance();
    if (!info) return {ConnectionKind::other};
    return kindsFor(int(info->reachability()), int(info->transportMedium()));
}

QCoro::Task<ConnectionKinds> QtConnectivityPlugin::checkConnectivity()
{
    co_return current();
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
