#include "desktop_redirect.h"

#include "base/logging/logger.h"

namespace tavrel::api {

namespace {

constexpr Millis kHeadLimit{10000};

QUrl withoutQuery(const QUrl& url)
{
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    out.setPath(url.path());
    return out;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

QString DesktopRedirectException::toString() const
{
    return QStringLiteral("DesktopRedirectException: %1 (%2)").arg(message, uri.toString());
}

bool shouldResolveDesktopRedirect(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.path().startsWith(u"/api/redirect/");
}

QCoro::Task<std::expected<QString, DesktopRedirectException>>
resolveDesktopRedirectUrl(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports)
{
    const auto& log = logging::Logger::app();
    const QString label = useLocalProxy ? QStringLiteral("local-core") : QStringLiteral("direct");
    const QUrl first(url, QUrl::StrictMode);
    QUrl current = first;
    auto transport = transports->createDesktopHttpClient(useLocalProxy);

    std::optional<DesktopRedirectException> failure;
    if (!first.isValid()) failure = DesktopRedirectException{QStringLiteral("Request failed: FormatException"), QUrl()};
    for (int hop = 0; hop <= kMaxDesktopRedirects && !failure; ++hop) {
        if (!current.isValid() || (current.scheme() != u"http" && current.scheme() != u"https")
            || current.host().isEmpty()) {
            failure = DesktopRedirectException{QStringLiteral("Unsupported redirect URL"), withoutQuery(current)};
            break;
        }
        const QString target = targetOf(current);
        log.info(QStringLiteral("[DesktopRedirect] transport=%1 hop=%2 request=%3")
                     .arg(label, QString::number(hop), target));

        HttpRequest request;
        request.url = current;
        request.followRedirects = false;
        request.headOnly = true;
        request.limits = RequestLimits{std::nullopt, std::nullopt, kHeadLimit};
        const HttpOutcome answer = co_await transport->send(request);
        if (!answer) {
            const HttpFailure& f = answer.error();
            QString message = QStringLiteral("Request failed: ") + f.causeTypeName();
            if (f.cause.type == FailureCause::Type::socket && f.cause.osError)
                message += QStringLiteral(" (osError=%1)").arg(*f.cause.osError);
            failure = DesktopRedirectException{message, withoutQuery(current)};
            break;
        }
        const int status = answer->status;
        log.info(QStringLiteral("[DesktopRedirect] response=%1 endpoint=%2").arg(QString::number(status), target));

        if (isRedirectStatus(status)) {
            const QString location = QString::fromUtf8(answer->header("location")).trimmed();
            if (location.isEmpty()) {
                failure =
                    DesktopRedirectException{QStringLiteral("桌面页面重定向缺少 Location"), withoutQuery(current)};
            } else if (hop == kMaxDesktopRedirects) {
                failure = DesktopRedirectException{QStringLiteral("桌面页面重定向次数超过限制"), withoutQuery(first)};
            } else {
                current = current.resolved(QUrl(location));
            }
            continue;
        }
        if (status >= 400) {
            failure = DesktopRedirectException{QStringLiteral("桌面页面返回 HTTP ") + QString::number(status),
                                               withoutQuery(current)};
            break;
        }
        log.info(QStringLiteral("[DesktopRedirect] resolved ") + target);
        transport->close();
        co_return current.toString(QUrl::FullyEncoded);
    }
    transport->close();
    log.error(QStringLiteral("[DesktopRedirect] transport=%1 failed").arg(label), failure->toString().toStdString());
    co_return std::unexpected(*failure);
}

} // namespace tavrel::api
