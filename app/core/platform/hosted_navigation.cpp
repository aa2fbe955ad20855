#include "app/core/platform/hosted_navigation.h"

#include "base/platform/url_launcher.h"

namespace tavrel::platform {

namespace {

bool isBlank(const QUrl& url)
{
    return url.scheme().toLower() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

/// scheme://host[:port], the way a browser writes an origin; for anything else its scheme.
QString originText(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return scheme + u':';
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower()
        && port(a) == port(b);
}

} // namespace

bool mainFrameNavigationAllowed(const QUrl& url, bool allowPlainHttp)
{
    if (isBlank(url)) return true;
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (allowPlainHttp && scheme == QLatin1String("http"));
}

bool loadFailedOnAnswer(int netError)
{
    switch (netError) {
    case -303: // ERR_INVALID_REDIRECT
    case -310: // ERR_TOO_MANY_REDIRECTS
    case -311: // ERR_UNSAFE_REDIRECT
    case -320: // ERR_INVALID_RESPONSE
    case -321: // ERR_INVALID_CHUNKED_ENCODING
    case -325: // ERR_RESPONSE_HEADERS_TOO_BIG
    case -330: // ERR_CONTENT_DECODING_FAILED
    case -346: // ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_LENGTH
    case -348: // ERR_RESPONSE_HEADERS_MULTIPLE_LOCATION
    case -349: // ERR_RESPONSE_HEADERS_MULTIPLE_CONTENT_DISPOSITION
    case -370: // ERR_INVALID_HTTP_RESPONSE
        return true;
    default: return false;
    }
}

bool subFrameNavigationAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    return isWebUrl(url);
}

QString hostedStripText(const QString& title, const QUrl& home, const QUrl& document)
{
    if (document.isEmpty() || isBlank(document)) return title;
    if (!home.isEmpty() && home.isValid() && sameOrigin(home, document)) return title;
    return originText(document);
}

bool PopUpGate::admit(const QUrl& url, bool userInitiated)
{
    if (!userInitiated || !isWebUrl(url)) return false;
    const qint64 now = m_clock->monotonicMs();
    while (!m_admitted.empty() && now - m_admitted.front() >= 60000) m_admitted.pop_front();
    if (int(m_admitted.size()) >= kPopUpsPerMinute) return false;
    m_admitted.push_back(now);
    return true;
}

QByteArray hostedPageChromiumFlags(const QByteArray& current)
{
    static constexpr QByteArrayView kSwitch = "--enable-features=";
    QList<QByteArray> flags = current.simplified().split(' ');
    flags.removeAll(QByteArray());
    // Chromium reads the last of repeated switches only: the feature joins the last list.
    for (qsizetype i = flags.size() - 1; i >= 0; --i) {
        if (!flags[i].startsWith(kSwitch)) continue;
        const QList<QByteArray> features = flags[i].mid(kSwitch.size()).split(',');
        if (!features.contains(kOriginKeyedClusters))
            flags[i] +=
                (features.size() == 1 && features.first().isEmpty() ? "" : ",") + QByteArray(kOriginKeyedClusters);
        return flags.join(' ');
    }
    flags.append(kSwitch.toByteArray() + kOriginKeyedClusters);
    return flags.join(' ');
}

} // namespace tavrel::platform
