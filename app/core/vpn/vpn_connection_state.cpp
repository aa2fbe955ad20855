#include "vpn_connection_state.h"

#include <QStringList>

namespace tavrel::vpn {

namespace {

template <class T>
QString listText(const std::vector<T>& items)
{
    QStringList parts;
    for (const T& item : items) parts << item.toString();
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString regionText(const std::optional<node::Region>& region)
{
    return region ? region->toString() : QStringLiteral("null");
}

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

} // namespace

bool VpnConnectionState::isBusy() const
{
    return is<FetchingNodes>() || is<FetchingConfigs>() || is<Connecting>() || is<Disconnecting>();
}

QString VpnConnectionState::buttonLabel() const
{
    return when([](const Initial&) { return QStringLiteral("连接"); },
                [](const Disconnected&) { return QStringLiteral("连接"); },
                [](const FetchingNodes&) { return QStringLiteral("连接中"); },
                [](const FetchingConfigs&) { return QStringLiteral("连接中"); },
                [](const Connecting&) { return QStringLiteral("连接中"); },
                [](const Connected&) { return QStringLiteral("已连"); },
                [](const Disconnecting&) { return QStringLiteral("断开中"); },
                [](const Error&) { return QStringLiteral("重试"); },
                [](const PermissionError&) { return QStringLiteral("重试"); });
}

QString VpnConnectionState::toString() const
{
    const QString p = QStringLiteral("VpnConnectionState.");
    return p
        + when([](const Initial&) { return QStringLiteral("initial()"); },
               [](const Disconnected&) { return QStringLiteral("disconnected()"); },
               [](const FetchingNodes& s) {
                   return QStringLiteral("fetchingNodes(selectedRegion: %1)").arg(regionText(s.selectedRegion));
               },
               [](const FetchingConfigs& s) {
                   return QStringLiteral("fetchingConfigs(nodes: %1, selectedRegion: %2)")
                       .arg(listText(s.nodes), regionText(s.selectedRegion));
               },
               [](const Connecting& s) {
                   return QStringLiteral("connecting(configs: %1, selectedRegion: %2, firstNodeId: %3)")
                       .arg(listText(s.configs), regionText(s.selectedRegion), optionalText(s.firstNodeId));
               },
               [](const Connected& s) {
                   return QStringLiteral(
                              "connected(configs: %1, selectedRegion: %2, delay: %3, nodeId: %4, connectedAt: %5)")
                       .arg(listText(s.configs), regionText(s.selectedRegion),
                            s.delay ? QString::number(*s.delay) : QStringLiteral("null"), optionalText(s.nodeId),
                            s.connectedAt.toString(Qt::ISODateWithMs));
               },
               [](const Disconnecting&) { return QStringLiteral("disconnecting()"); },
               [](const Error& s) { return QStringLiteral("error(message: %1)").arg(s.message()); },
               [](const PermissionError& s) {
                   return QStringLiteral("permissionError(code: %1, message: %2)")
                       .arg(QString::number(s.code), s.message);
               });
}

} // namespace tavrel::vpn
