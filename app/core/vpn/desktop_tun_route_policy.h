#pragma once

#include <QString>
#include <QStringList>

namespace tavrel::vpn {

/// The service's further hosts that stay outside the tunnel: API and front hosts (one of them
/// the test API host), object storage, customer support and the push-notification service.
extern const QStringList kDesktopTunFixedBypassHosts;

/// The application's API hosts (`appApiHosts`) and the fixed hosts, without duplicates, sorted.
QStringList desktopTunApiBypassHosts(const QStringList& appApiHosts);
/// Every bypass host prefixed with "full:", joined with "," (the engine rule's domain list).
QString desktopTunApiBypassDomains(const QStringList& bypassHosts);

} // namespace tavrel::vpn
