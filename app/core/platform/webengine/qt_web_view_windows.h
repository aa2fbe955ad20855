#pragma once

#include <QString>
#include <memory>

#include "app/core/platform/web_view_window.h"
#include "base/platform/url_launcher.h"

namespace tavrel::platform {

/// The web-view-window plug-in on Qt WebEngine: each window is a top-level Qt Quick window with
/// the 44-pixel title strip above a web view. All windows share one persistent profile stored
/// in the configuration's user-data folder. Pop-ups of web addresses go to `launcher` (the
/// system browser), any other pop-up, every download and every permission request is refused.
/// A certificate error is accepted only when the chain verifies against `extraCaFile`.
/// The program shares OpenGL contexts and uses the OpenGL scene graph from before the
/// application object is made (what QtWebEngineQuick::initialize() sets up); the program loads
/// this library with the first page (`webViewWindowsOnFirstUse`, factory `kWebViewWindowsFactory`).
std::shared_ptr<WebViewWindows> makeQtWebViewWindows(std::shared_ptr<UrlLauncher> launcher, QString extraCaFile);

} // namespace tavrel::platform
