#pragma once

#include <QString>
#include <QUrl>
#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/desktop_redirect_location.h"
#include "app/core/api/http_transport.h"

namespace tavrel::api {

/// Where a service redirect address led.
struct DesktopRedirectResolution {
    /// The final address in full, query included.
    QString url;
    /// Where the service's own answer to the redirect address sent the client (the first hop's
    /// target), or the address itself when it answered without a redirect. Hops after it are
    /// other hosts' answers.
    QUrl serviceTarget;
};

/// Follows a service redirect address hop by hop (at most six requests); `useLocalProxy` sends
/// the requests through the engine's local proxy. Never throws.
QCoro::Task<std::expected<DesktopRedirectResolution, DesktopRedirectException>>
resolveDesktopRedirect(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports);

/// The final address of resolveDesktopRedirect.
QCoro::Task<std::expected<QString, DesktopRedirectException>>
resolveDesktopRedirectUrl(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports);

} // namespace tavrel::api
