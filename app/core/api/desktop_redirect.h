#pragma once

#include <QString>
#include <QUrl>
#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/http_transport.h"

namespace tavrel::api {

/// Why a service redirect address could not be resolved, and where (never with the query).
struct DesktopRedirectException {
    QString message;
    /// Scheme, host, port and path of the address concerned.
    QUrl uri;

    /// "DesktopRedirectException: " message " (" address ")".
    QString toString() const;
    bool operator==(const DesktopRedirectException&) const = default;
};

/// At most this many redirects follow the first request.
inline constexpr int kMaxDesktopRedirects = 5;

/// True when `url` parses and its path begins with "/api/redirect/".
bool shouldResolveDesktopRedirect(const QString& url);

/// Follows a service redirect address hop by hop (at most six requests) and gives the final
/// address in full, query included; `useLocalProxy` sends the requests through the engine's
/// local proxy. Never throws.
QCoro::Task<std::expected<QString, DesktopRedirectException>>
resolveDesktopRedirectUrl(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports);

} // namespace tavrel::api
