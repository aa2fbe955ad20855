#pragma once

#include <QString>
#include <optional>

namespace tavrel {

class Router;

/// The environment variable that names a location for the program to open once its splash has
/// gone, over the page the splash led to: a developer's way to a page no control links to
/// (`TAVREL_ROUTE=/toast-test`). The face's redirect applies to it as to any navigation, so a
/// page for signed-in users opens only when the run starts signed in.
inline constexpr const char* kStartRouteEnvironmentVariable = "TAVREL_ROUTE";

/// The location `value` names: a path ("/…", a query allowed, blanks around it dropped);
/// nothing for an empty value or anything that is not a path.
std::optional<QString> startRouteFrom(const QString& value);

/// Pushes `location` on `router`, once, as soon as its top page is no longer "/splash".
void openAfterSplash(Router& router, const QString& location);

/// openAfterSplash with the location the environment names, when it names one.
void openStartRouteFromEnvironment(Router& router);

} // namespace tavrel
