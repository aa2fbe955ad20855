#include "tool_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <limits>

#include "base/async/signal_wait.h"

#include "app/core/api/http_transport.h"
#include "app/core/api/network_error_text.h"
#include "app/feature/network_tools/model/http_test_records.h"
#include "app/feature/network_tools/model/tool_input.h"

namespace tavrel::tools {

QString exchangeLimitText(Millis limit)
{
    return QStringLiteral("%1 秒内没有完整的响应").arg(limit.count() / 1000.0);
}

QByteArray ToolHttpResponse::header(QByteArrayView name) const
{
    QByteArray found;
    for (const auto& [n, v] : headers)
        if (QByteArrayView(n).compare(name, Qt::CaseInsensitive) == 0) found = v;
    return found;
}

ToolHttpClient::ToolHttpClient(QSslConfiguration tls, Clock& clock, QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager), m_tls(std::move(tls)), m_clock(&clock)
{
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ToolHttpClient::~ToolHttpClient()
{
    cancel();
    // A waiting send resumes inside its reply's signal: the manager goes once control is back
    // in the event loop.
    m_manager->deleteLater();
}

void ToolHttpClient::cancel()
{
    if (!m_reply) return;
    if (!m_abort) m_abort = ToolHttpFailure{ToolHttpFailure::Kind::cancelled, QStringLiteral("已取消")};
    m_reply->abort();
}

QCoro::Task<std::expected<ToolHttpResponse, ToolHttpFailure>> ToolHttpClient::send(ToolHttpRequest request)
{
    QPointer<ToolHttpClient> self(this);
    QNetworkRequest qr(request.url);
    for (const auto& [name, value] : request.headers) qr.setRawHeader(name, value);
    qr.setSslConfiguration(m_tls);
    qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = request.body ? m_manager->sendCustomRequest(qr, request.method, *request.body)
                                        : m_manager->sendCustomRequest(qr, request.method);
    m_reply = reply;
    m_abort.reset();
    QPointer<QNetworkReply> guard(reply);
    const engine::http::HttpLimits limits = request.limits;
    const qint64 cap = limits.maxBodyBytes.value_or(std::numeric_limits<qint64>::max() - 1);
    // Past the cap the reply is aborted below; until then it reads no more than just past it.
    if (limits.maxBodyBytes) reply->setReadBufferSize(cap + 1);

    std::optional<ToolHttpResponse> head;
    auto abortAs = [this, guard](ToolHttpFailure failure) {
        if (!guard || m_abort) return;
        m_abort = std::move(failure);
        guard->abort();
    };
    auto headOf = [guard] {
        ToolHttpResponse r;
        r.status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.reason = guard->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        for (const auto& pair : guard->rawHeaderPairs()) r.headers.append(pair);
        return r;
    };
    const auto arm = [&](std::optional<Millis> wait) -> std::unique_ptr<TimerHandle> {
        if (!wait) return nullptr;
        return m_clock->schedule(*wait, [abortAs, text = exchangeLimitText(*wait)] {
            abortAs({ToolHttpFailure::Kind::timeout, text});
        });
    };
    std::unique_ptr<TimerHandle> headLimit = arm(limits.head);
    std::unique_ptr<TimerHandle> totalLimit = arm(limits.total);
    const QString capLabel =
        cap >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(cap / (1024 * 1024)) : QStringLiteral("%1 KB").arg(cap / 1024);
    const QString tooLarge = QStringLiteral("响应正文超过 %1 上限，已停止读取").arg(capLabel);
    const bool headOnly = request.headOnly;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&, guard] {
        if (!guard || !guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
        if (headOnly) {
            head = headOf();
            guard->abort();
            return;
        }
        headLimit.reset();
        bool declared = false;
        const qint64 length = guard->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if (declared && length > cap) abortAs({ToolHttpFailure::Kind::tooLarge, tooLarge});
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] {
        if (guard && guard->bytesAvailable() > cap) abortAs({ToolHttpFailure::Kind::tooLarge, tooLarge});
    });

    if (!reply->isFinished()) co_await awaitSignal(reply, &QNetworkReply::finished);
    headLimit.reset();
    totalLimit.reset();
    if (!guard) co_return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::cancelled, QStringLiteral("已取消")});
    // Nothing of this frame is reached from the reply's signals any more.
    QObject::disconnect(reply, &QNetworkReply::metaDataChanged, nullptr, nullptr);
    QObject::disconnect(reply, &QNetworkReply::readyRead, nullptr, nullptr);
    reply->deleteLater();
    const std::optional<ToolHttpFailure> aborted = self ? self->m_abort : std::nullopt;
    if (self && self->m_reply == reply) self->m_reply.clear();
    if (head) co_return *head;
    if (aborted) co_return std::unexpected(*aborted);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status <= 0)
        co_return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::network,
                                                  api::networkErrorText(reply->error(), reply->errorString())});
    // An answer of any status counts; a broken transfer (the connection closed mid-body) does not.
    const auto e = reply->error();
    const bool statusError = (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || (e >= QNetworkReply::ProtocolInvalidOperationError && e <= QNetworkReply::UnknownServerError)
        || e == QNetworkReply::NoError;
    if (!statusError)
        co_return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::network,
                                                  api::networkErrorText(reply->error(), reply->errorString())});
    ToolHttpResponse response = headOf();
    response.body = reply->readAll();
    if (response.body.size() > cap)
        co_return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::tooLarge, tooLarge});
    co_return response;
}

QCoro::Task<std::expected<ToolHttpResponse, ToolHttpFailure>>
sendFollowingRedirects(ToolHttpClientFactory clients, ToolHttpRequest request, Clock& clock)
{
    const QUrl origin = request.url;
    const engine::http::HttpLimits limits = request.limits;
    const int maxRedirects = limits.maxRedirects;
    const qint64 startMs = clock.monotonicMs();
    const auto refused = [](QString text) {
        return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::network, std::move(text)});
    };
    for (int hop = 0;; ++hop) {
        // The time limits cover every hop: each hop has what is left of them.
        const Millis spent(clock.monotonicMs() - startMs);
        std::optional<Millis> passed;
        const auto shorten = [&](const std::optional<Millis>& limit, std::optional<Millis>& left) {
            if (!limit) return;
            left = *limit - spent;
            if (*left <= Millis(0)) passed = *limit;
        };
        shorten(limits.head, request.limits.head);
        shorten(limits.total, request.limits.total);
        if (passed)
            co_return std::unexpected(ToolHttpFailure{ToolHttpFailure::Kind::timeout, exchangeLimitText(*passed)});
        std::shared_ptr<ToolHttpClient> client = clients();
        auto outcome = co_await client->send(request);
        if (!outcome) co_return outcome;
        const int status = outcome->status;
        const QByteArray location = outcome->header("location");
        const bool redirect =
            (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty();
        if (!redirect) co_return outcome;
        if (hop >= maxRedirects) co_return refused(QStringLiteral("重定向超过 %1 次").arg(maxRedirects));
        const QUrl next = request.url.resolved(QUrl::fromEncoded(location));
        if (!next.isValid() || (next.scheme() != u"http" && next.scheme() != u"https"))
            co_return refused(QStringLiteral("重定向地址无效"));
        if (const auto why = redirectRefusal(origin, request.url, next)) co_return refused(*why);
        request.url = next;
        // What the caller sent (an API key above all) is for the origin it named, never another.
        if (crossesOrigin(next, origin)) request.headers.clear();
    }
}

std::optional<QString> redirectRefusal(const QUrl& first, const QUrl& from, const QUrl& to)
{
    if (downgrades(from, to)) return downgradeRefusedText(to);
    // A public service has no business sending the tool into the machine's own network; only
    // the host it was asked on (a service on this network) may be reached again.
    if (isInternalHost(to.host()) && to.host().compare(first.host(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("已拒绝重定向到内网地址: ") + to.host();
    return std::nullopt;
}

const di::Provider<ToolHttpClientFactory>
    toolHttpClientFactoryProvider("toolHttpClientFactoryProvider", [](di::Ref& ref) {
        std::shared_ptr<api::DesktopTransportFactory> transports = ref.watch(api::desktopTransportFactoryProvider);
        return ToolHttpClientFactory(
            [transports] { return std::make_unique<ToolHttpClient>(transports->tls(), transports->clock()); });
    });

} // namespace tavrel::tools
