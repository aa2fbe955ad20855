#include "desktop_redirect_location.h"

#include <tuple>

namespace tavrel::api {

namespace {

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QString DesktopRedirectException::toString() const
{
    return QStringLiteral("DesktopRedirectException: %1 (%2)").arg(message, uri.toString());
}

bool shouldResolveDesktopRedirect(const QString& url, const QStringList& apiBaseUrls)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.path().startsWith(u"/api/redirect/") || parsed.host().isEmpty()) return false;
    const auto origin = [](const QUrl& u) {
        const QString scheme = u.scheme().toLower();
        const int port = u.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
        return std::tuple(scheme, u.host(QUrl::FullyEncoded).toLower(), port);
    };
    if (!parsed.userInfo().isEmpty()) return false;
    const auto wanted = origin(parsed);
    for (const QString& base : apiBaseUrls) {
        const QUrl api(base, QUrl::StrictMode);
        if (api.isValid() && !api.host().isEmpty() && origin(api) == wanted) return true;
    }
    return false;
}

QUrl redirectAddressWithoutQuery(const QUrl& url)
{
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    out.setPath(url.path());
    return out;
}

std::optional<DesktopRedirectException> unsupportedRedirectAddress(const QUrl& address, bool answered)
{
    if (address.isValid() && (address.scheme() == u"http" || address.scheme() == u"https") && !address.host().isEmpty())
        return std::nullopt;
    return DesktopRedirectException{QStringLiteral("Unsupported redirect URL"), redirectAddressWithoutQuery(address),
                                    std::nullopt, answered};
}

DesktopRedirectHop desktopRedirectHop(const QUrl& first, const QUrl& current, int hop, int status,
                                      const QByteArray& location)
{
    if (isRedirectStatus(status)) {
        const QString target = QString::fromUtf8(location).trimmed();
        if (target.isEmpty())
            return {std::nullopt,
                    DesktopRedirectException{QStringLiteral("桌面页面重定向缺少 Location"),
                                             redirectAddressWithoutQuery(current), std::nullopt, true}};
        if (hop >= kMaxDesktopRedirects)
            return {std::nullopt,
                    DesktopRedirectException{QStringLiteral("桌面页面重定向次数超过限制"),
                                             redirectAddressWithoutQuery(first), std::nullopt, true}};
        return {current.resolved(QUrl(target)), std::nullopt};
    }
    if (status >= 400)
        return {std::nullopt,
                DesktopRedirectException{QStringLiteral("桌面页面返回 HTTP ") + QString::number(status),
                                         redirectAddressWithoutQuery(current), status, true}};
    return {};
}

} // namespace tavrel::api
