#pragma once

#include <QString>
#include <QUrl>
#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/desktop_redirect_location.h"
#include "app/core/api/http_transport.h"

namespace tavrel::api {

/// Follows a service redirect address hop by hop (at most six requests) and gives the final
/// address in full, query included; `useLocalProxy` sends the requests through the engine's
/// local proxy. Never throws.
QCoro::Task<std::expected<QString, DesktopRedirectException>>
resolveDesktopRedirectUrl(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports);

} // namespace tavrel::api
