#include "desktop_redirect.h"

#include "base/logging/logger.h"

namespace tavrel::api {

namespace {

constexpr Millis kHeadLimit{10000};

} // namespace

QCoro::Task<std::expected<DesktopRedirectResolution, DesktopRedirectException>>
resolveDesktopRedirect(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports)
{
    const auto& log = logging::Logger::app();
    const QString label = useLocalProxy ? QStringLiteral("local-core") : QStringLiteral("direct");
    const QUrl first(url, QUrl::StrictMode);
    QUrl current = first;
    QUrl serviceTarget = first;
    auto transport = transports->createDesktopHttpClient(useLocalProxy);

    std::optional<DesktopRedirectException> failure;
    if (!first.isValid()) failure = DesktopRedirectException{QStringLiteral("Request failed: FormatException"), QUrl()};
    for (int hop = 0; hop <= kMaxDesktopRedirects && !failure; ++hop) {
        // Past the first hop the address is what a server's redirect named.
        if (auto unsupported = unsupportedRedirectAddress(current, hop > 0)) {
            failure = std::move(unsupported);
            break;
        }
        const QString target = targetOf(current);
        log.info(QStringLiteral("[DesktopRedirect] transport=%1 hop=%2 request=%3")
                     .arg(label, QString::number(hop), target));

        HttpRequest request;
        request.url = current;
        request.followRedirects = false;
        request.headOnly = true;
        request.limits.connect.reset();
        request.limits.receive.reset();
        request.limits.head = kHeadLimit;
        const HttpOutcome answer = co_await transport->send(request);
        if (!answer) {
            const HttpFailure& f = answer.error();
            QString message = QStringLiteral("Request failed: ") + f.causeTypeName();
            if (f.cause.type == FailureCause::Type::socket && f.cause.osError)
                message += QStringLiteral(" (osError=%1)").arg(*f.cause.osError);
            // An answer that came and could not be used (its head broken) is the server's.
            failure = DesktopRedirectException{message, redirectAddressWithoutQuery(current), std::nullopt,
                                               f.response.has_value()};
            break;
        }
        const int status = answer->status;
        log.info(QStringLiteral("[DesktopRedirect] response=%1 endpoint=%2").arg(QString::number(status), target));

        DesktopRedirectHop next = desktopRedirectHop(first, current, hop, status, answer->header("location"));
        if (next.failure) {
            failure = std::move(next.failure);
            break;
        }
        if (next.next) {
            current = *next.next;
            if (hop == 0) serviceTarget = current;
            continue;
        }
        log.info(QStringLiteral("[DesktopRedirect] resolved ") + target);
        transport->close();
        co_return DesktopRedirectResolution{current.toString(QUrl::FullyEncoded), serviceTarget};
    }
    transport->close();
    log.error(QStringLiteral("[DesktopRedirect] transport=%1 failed").arg(label), failure->toString().toStdString());
    co_return std::unexpected(*failure);
}

QCoro::Task<std::expected<QString, DesktopRedirectException>>
resolveDesktopRedirectUrl(QString url, bool useLocalProxy, std::shared_ptr<DesktopTransportFactory> transports)
{
    auto resolved = co_await resolveDesktopRedirect(std::move(url), useLocalProxy, std::move(transports));
    if (!resolved) co_return std::unexpected(resolved.error());
    co_return resolved->url;
}

} // namespace tavrel::api
