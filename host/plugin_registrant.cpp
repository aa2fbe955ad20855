#include "plugin_registrant.h"

#include "vespral.h"

#include "host/system_tray_plugin.h"
#include "host/window_manager_plugin.h"

namespace tavrel::host {

namespace {
using RegisterFn = void (*)(vespral::PluginRegistrar*);

// The plug-ins whose native halves need nothing on this platform beyond their registrar;
// the application side finds them by name.
void registerPassive(vespral::PluginRegistrar*)
{ }

struct PluginEntry {
    const char* name;
    RegisterFn registerWith;
};

const PluginEntry kPlugins[] = {
    {"deep_link", registerPassive},           {"connectivity", registerPassive},
    {"webview_window", registerPassive},      {"time_zone", registerPassive},
    {"device_identifier", registerPassive},   {"protocol_handler", registerPassive},
    {"screen_info", registerPassive},         {"share", registerPassive},
    {"sqlite_libs", registerPassive},         {"system_tray", &SystemTrayPlugin::registerWith},
    {"VzSingboxPluginCApi", registerPassive}, {"url_launcher", registerPassive},
    {"runtime_libs", registerPassive},        {"window_manager", &WindowManagerPlugin::registerWith},
};
} // namespace

QStringList platformPluginNames()
{
    QStringList names;
    for (const auto& p : kPlugins) names << p.name;
    return names;
}

void RegisterPlatformPlugins(vespral::Engine* engine)
{
    for (const auto& p : kPlugins) p.registerWith(engine->registrarForPlugin(p.name));
}

} // namespace tavrel::host
