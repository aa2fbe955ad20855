#include "start_route.h"

#include <memory>

#include "app/core/router/router.h"
#include "base/logging/logger.h"

namespace tavrel {

std::optional<QString> startRouteFrom(const QString& value)
{
    const QString location = value.trimmed();
    // "//host/…" would be read as an address with a host, not as a path.
    if (!location.startsWith(u'/') || location.startsWith(QLatin1String("//"))) return std::nullopt;
    return location;
}

void openAfterSplash(Router& router, const QString& location)
{
    const auto connection = std::make_shared<QMetaObject::Connection>();
    // Queued: the view shows the page the splash led to before this one goes over it.
    *connection = QObject::connect(
        &router, &Router::stackChanged, &router,
        [&router, location, connection] {
            if (!*connection || router.location() == QLatin1String("/splash")) return;
            QObject::disconnect(*connection);
            *connection = {};
            router.push(location);
        },
        Qt::QueuedConnection);
}

void openStartRouteFromEnvironment(Router& router)
{
    const QString value = qEnvironmentVariable(kStartRouteEnvironmentVariable);
    if (value.isEmpty()) return;
    const auto location = startRouteFrom(value);
    if (!location) {
        logging::Logger::app().warning(
            QStringLiteral("%1 is not a path: %2").arg(QLatin1String(kStartRouteEnvironmentVariable), value));
        return;
    }
    openAfterSplash(router, *location);
}

} // namespace tavrel
