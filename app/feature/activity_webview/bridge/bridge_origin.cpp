#include "app/feature/activity_webview/bridge/bridge_origin.h"

#include <array>

namespace tavrel::activity::bridge {

namespace {

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

std::optional<WebOrigin> WebOrigin::of(const QUrl& url)
{
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return std::nullopt;
    return WebOrigin{scheme, host, url.port(defaultPort(scheme))};
}

QString WebOrigin::toString() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    if (port != defaultPort(scheme)) url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

bool methodNeedsTrustedOrigin(const QString& method)
{
    static const std::array<QLatin1String, 14> kGuarded{
        QLatin1String("user.getInfo"),
        QLatin1String("user.getToken"),
        QLatin1String("device.getInfo"),
        QLatin1String("http.request"),
        QLatin1String("clipboard.copy"),
        QLatin1String("share.invoke"),
        QLatin1String("nav.openNative"),
        QLatin1String("nav.openUrl"),
        QLatin1String("auth.requireLogin"),
        // A foreign page has no voice in the client: no toasts or spinner over the main window,
        // no title of its choosing, no closing of the service's page.
        QLatin1String("ui.showToast"),
        QLatin1String("ui.showLoading"),
        QLatin1String("ui.hideLoading"),
        QLatin1String("ui.setTitle"),
        QLatin1String("nav.closePage"),
    };
    for (const auto& m : kGuarded)
        if (method == m) return true;
    return false;
}

std::optional<WebOrigin> trustedLaunchOrigin(bool fromClientData, const QUrl& launched, const QUrl& vouchedFor)
{
    if (!fromClientData || launched.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    const auto origin = WebOrigin::of(launched);
    if (!origin || origin != WebOrigin::of(vouchedFor)) return std::nullopt;
    return origin;
}

std::optional<BridgeResponse> refuseUntrusted(const BridgeRequest& request, const std::optional<WebOrigin>& document,
                                              const std::optional<WebOrigin>& trusted)
{
    if (!methodNeedsTrustedOrigin(request.method)) return std::nullopt;
    if (document && trusted && *document == *trusted) return std::nullopt;
    return BridgeResponse::error(request.callId, 401, QStringLiteral("login required"));
}

} // namespace tavrel::activity::bridge
