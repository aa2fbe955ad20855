#pragma once

#include <QString>
#include <memory>

#include "app/core/platform/web_view_window.h"
#include "base/platform/url_launcher.h"

namespace tavrel::platform {

/// The symbol the web-view library exports: it sets `out` to its plug-in for `launcher` and
/// `extraCaFile`.
inline constexpr auto kWebViewWindowsFactory = "tavrel_make_web_view_windows";
using WebViewWindowsFactory = void (*)(const std::shared_ptr<UrlLauncher>& launcher, const QString& extraCaFile,
                                       std::shared_ptr<WebViewWindows>& out);

/// The web-view-window plug-in of the library at `libraryPath`, loaded when a page first asks
/// whether the runtime is available or for a window, never before. A library that cannot be
/// loaded, or lacks the factory, is logged once and the runtime is reported unavailable.
std::shared_ptr<WebViewWindows> webViewWindowsOnFirstUse(QString libraryPath, std::shared_ptr<UrlLauncher> launcher,
                                                         QString extraCaFile);

} // namespace tavrel::platform
