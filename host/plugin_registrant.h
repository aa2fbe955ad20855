#pragma once

#include <QStringList>

namespace vespral {
class Engine;
}

namespace tavrel::host {

/// The native plug-ins in the order they are registered.
QStringList platformPluginNames();
/// Registers every native plug-in with the engine, in order.
void RegisterPlatformPlugins(vespral::Engine* engine);

} // namespace tavrel::host
