#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "app/feature/activity_webview/bridge/bridge_messages.h"

namespace tavrel::activity::bridge {

/// A web origin: scheme, host and port, the port always written out (the scheme's default
/// when the address names none), so "https://a" and "https://a:443" are the same origin.
struct WebOrigin {
    QString scheme;
    QString host;
    int port = -1;

    /// The origin of `url`; nothing when it has no scheme or host, or is not http or https.
    static std::optional<WebOrigin> of(const QUrl& url);
    bool operator==(const WebOrigin&) const = default;
    /// As a browser serialises it: scheme "://" host, and ":" port only when not the default.
    QString toString() const;
};

/// Whom a bridge method answers: only a document of the window's trusted origin, or any page.
/// Every handler states it; one that does not is trusted-only.
enum class BridgeTrust {
    trustedOrigin,
    anyPage,
};

/// The origin a campaign window trusts, if any: only for a launch of the client's own data
/// (`fromClientData`), only for an https `launched` address, and only when that address is of
/// the origin the client's own data named (`vouchedFor`: the address itself, or where the
/// service's own redirect answer sent it). A redirect beyond that moves no trust.
std::optional<WebOrigin> trustedLaunchOrigin(bool fromClientData, const QUrl& launched, const QUrl& vouchedFor);

/// Nothing when a request of a method with `trust` may be dispatched; otherwise the 401
/// "login required" answer. For a trusted-only method, a `document` of unknown origin (nothing)
/// is refused, as is any window without a trusted origin.
std::optional<BridgeResponse> refuseUntrusted(BridgeTrust trust, const BridgeRequest& request,
                                              const std::optional<WebOrigin>& document,
                                              const std::optional<WebOrigin>& trusted);

} // namespace tavrel::activity::bridge
