#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/feature/activity_webview/bridge/bridge_dispatcher.h"

namespace tavrel::activity::bridge {

/// The eighteen handlers of one campaign window, in their fixed order. `onEmit` gets the events
/// a page emits, `onReady` its "app.ready", `onSetTitle` its new titles.
std::vector<std::shared_ptr<BridgeHandler>>
buildActivityBridgeHandlers(std::function<void(QString event, std::optional<json::Json> data)> onEmit,
                            std::function<void()> onReady, std::function<void(QString title)> onSetTitle);

/// Whether "nav.openNative" would navigate for `request`: a route text starting with "/".
/// The window hides itself only then.
bool openNativeRouteAccepted(const BridgeRequest& request);

} // namespace tavrel::activity::bridge
