#include "app/feature/activity_webview/bridge/bridge_origin.h"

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

std::optional<WebOrigin> trustedLaunchOrigin(bool fromClientData, const QUrl& launched, const QUrl& vouchedFor)
{
    if (!fromClientData || launched.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    const auto origin = WebOrigin::of(launched);
    if (!origin || origin != WebOrigin::of(vouchedFor)) return std::nullopt;
    return origin;
}

std::optional<BridgeResponse> refuseUntrusted(BridgeTrust trust, const BridgeRequest& request,
                                              const std::optional<WebOrigin>& document,
                                              const std::optional<WebOrigin>& trusted)
{
    if (trust == BridgeTrust::anyPage) return std::nullopt;
    if (document && trusted && *document == *trusted) return std::nullopt;
    return BridgeResponse::error(request.callId, 401, QStringLiteral("login required"));
}

} // namespace tavrel::activity::bridge
