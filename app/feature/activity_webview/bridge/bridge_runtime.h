#pragma once

#include <QString>

namespace tavrel::activity::bridge {

/// The page runtime (window.JSBridge, window.QuellixBridge) that the window runs in every
/// document, read from the application's resources.
QString bridgeRuntimeScript();

} // namespace tavrel::activity::bridge
