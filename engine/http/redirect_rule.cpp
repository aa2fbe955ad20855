#include "redirect_rule.h"

namespace tavrel::engine::http {

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

QUrl targetOf(const QUrl& from, const QByteArray& location)
{
    return from.resolved(QUrl::fromEncoded(location.trimmed(), QUrl::StrictMode));
}

} // namespace

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

std::expected<RedirectHop, RedirectRefusal> nextRedirectHop(const QByteArray& method, const QUrl& from, int status,
                                                            const QByteArray& location, bool originBound)
{
    if (location.trimmed().isEmpty()) return std::unexpected(RedirectRefusal::badLocation);
    const QUrl to = targetOf(from, location);
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::unexpected(RedirectRefusal::badLocation);
    if (from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && scheme != u"https")
        return std::unexpected(RedirectRefusal::downgrade);
    if (originBound && !sameOrigin(from, to)) return std::unexpected(RedirectRefusal::otherOrigin);
    const QByteArray verb = method.toUpper();
    const bool changesMethod = status == 301 || status == 302 || status == 303;
    if (changesMethod && verb != "GET" && verb != "HEAD") return std::unexpected(RedirectRefusal::methodChange);
    return RedirectHop{to, method};
}

QString redirectRefusalText(RedirectRefusal refusal)
{
    switch (refusal) {
    case RedirectRefusal::badLocation: return QStringLiteral("redirect without a usable address refused");
    case RedirectRefusal::downgrade: return QStringLiteral("redirect from https to plain http refused");
    case RedirectRefusal::otherOrigin: return QStringLiteral("redirect to another origin refused");
    case RedirectRefusal::methodChange: return QStringLiteral("redirect that would change the method refused");
    }
    return QStringLiteral("redirect refused");
}

QString redirectTargetForLog(const QUrl& from, const QByteArray& location)
{
    const QUrl to = targetOf(from, location);
    return to.isValid() ? to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                        : QStringLiteral("-");
}

} // namespace tavrel::engine::http
