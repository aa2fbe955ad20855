#include "http_transport.h"

#include <QFile>
#include <QIODevice>
#include <cstring>
#include <limits>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QHash>
#include <QMutex>
#include <QSslCertificate>
#include <QtNetwork/private/qsslsocket_p.h>

#include "app/core/api/response_reading.h"
#include "app/core/settings/build_settings.h"
#include "base/async/latch.h"
#include "base/logging/logger.h"
#include "engine/http/redirect_rule.h"

namespace tavrel::api {

/// What happened to one reply while it was in flight.
struct QtHttpTransport::Flight {
    std::optional<HttpFailureKind> abortedAs; ///< a limit passed or the transport closed
    FailureCause abortCause; ///< which limit, when one did
    bool sawCertificateErrors = false;
    /// A new connection was opened for this request. A request that fails before any is
    /// opened went on a kept one: the manager gives up a broken kept connection (when it may
    /// not send the body again) before it connects anew.
    bool connecting = false;
    bool answerStarted = false; ///< some of an answer arrived
    std::optional<HttpResponse> head; ///< captured for head-only requests
    std::unique_ptr<TimerHandle> connectTimer;
    std::unique_ptr<TimerHandle> receiveTimer;
    std::unique_ptr<TimerHandle> headTimer;
    std::unique_ptr<TimerHandle> totalTimer;
    bool ended = false; ///< the send resumed: no limit is armed again
    bool reportsEnd = false; ///< the request's own flag: a retiring transport lets it finish

    void stopTimers()
    {
        ended = true;
        connectTimer.reset();
        receiveTimer.reset();
        headTimer.reset();
        totalTimer.reset();
    }
};

namespace {

// The errors QNetworkAccessManager derives from an answer's status. Any other error on an
// answer whose head arrived means the exchange broke while its body was coming.
bool fromStatus(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::NoError:
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::ProtocolInvalidOperationError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
    case E::ProxyAuthenticationRequiredError: return true;
    default: return false;
    }
}

// A body that can be read once. QNetworkAccessManager sends a request again by itself when
// the connection closes before any answer; it needs to rewind the body for that, and this one
// refuses, so the request fails with ContentReSendError instead of reaching the service twice.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return m_data.size(); }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        if (n <= 0) return m_pos >= m_data.size() ? -1 : 0;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

HeaderList headersOf(const QNetworkReply* reply)
{
    HeaderList out;
    for (const auto& pair : reply->rawHeaderPairs()) out.append(pair);
    return out;
}

// Platform error texts may quote the address; the query (tokens, ids) must never leave here.
QString withoutQuery(QString text, const QUrl& url)
{
    const QString target = targetOf(url);
    for (const auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded}) text.replace(url.toString(format), target);
    static const QRegularExpression query(QStringLiteral("\\?\\S*"));
    return text.replace(query, QString());
}

HttpFailure failureOf(const HttpRequest& request, QNetworkReply::NetworkError error, const QString& errorText,
                      bool certificateErrors, bool onKeptConnection)
{
    HttpFailure f;
    f.request = request;
    f.message = withoutQuery(errorText, request.url);
    const auto socket = [&](bool neverSent) {
        f.kind = HttpFailureKind::connectionError;
        f.cause = {FailureCause::Type::socket, f.message, std::nullopt, request.url.host(),
                   request.url.port(request.url.scheme() == u"https" ? 443 : 80)};
        f.neverSent = neverSent;
    };
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError: socket(true); break;
    case E::RemoteHostClosedError:
    case E::ContentReSendError: // the connection closed and the body was not sent again
        socket(false);
        f.staleConnection = onKeptConnection;
        break;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionClosedError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError: socket(false); break;
    case E::TimeoutError:
    case E::ProxyTimeoutError: f.kind = HttpFailureKind::connectionTimeout; break;
    case E::OperationCanceledError: f.kind = HttpFailureKind::cancel; break;
    case E::SslHandshakeFailedError:
        f.kind = certificateErrors ? HttpFailureKind::badCertificate : HttpFailureKind::connectionError;
        f.cause = {FailureCause::Type::tls, f.message, std::nullopt, {}, std::nullopt};
        f.neverSent = true;
        break;
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        f.kind = HttpFailureKind::unknown;
        f.cause = {FailureCause::Type::http, f.message, std::nullopt, {}, std::nullopt};
        break;
    default:
        f.kind = HttpFailureKind::unknown;
        f.cause = {FailureCause::Type::other, f.message, std::nullopt, {}, std::nullopt};
        break;
    }
    return f;
}

HttpFailure limitFailure(const HttpRequest& request, HttpFailureKind kind, const FailureCause& cause = {})
{
    HttpFailure f;
    f.kind = kind;
    f.request = request;
    f.cause = cause;
    if (!cause.message.isEmpty()) f.message = cause.message;
    else if (kind == HttpFailureKind::cancel) f.message = QStringLiteral("The request was cancelled");
    else f.message = QStringLiteral("The request passed its time limit");
    return f;
}

FailureCause tooLarge(qint64 limit)
{
    return {FailureCause::Type::tooLarge,
            QStringLiteral("The answer is larger than %1 bytes").arg(limit),
            std::nullopt,
            {},
            std::nullopt};
}

} // namespace

QtHttpTransport::QtHttpTransport(const QNetworkProxy& proxy, QSslConfiguration tls, Clock& clock)
    : m_manager(new QNetworkAccessManager), m_tls(std::move(tls)), m_clock(&clock)
{
    m_manager->setProxy(proxy);
    // Redirects are followed here, hop by hop (send), never by the manager: it would send the
    // caller's headers to whatever origin an answer names, and turn a POST into a GET.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpTransport::~QtHttpTransport()
{
    close();
    // A waiting send resumes inside its reply's finished signal, and may drop the last owner
    // of this transport right there: the manager and its replies go once control is back in
    // the event loop, not under the signal that is still running.
    m_manager->setParent(nullptr);
    m_manager->deleteLater();
}

void QtHttpTransport::close()
{
    cancelInFlight(false);
}

void QtHttpTransport::retire()
{
    cancelInFlight(true);
}

void QtHttpTransport::cancelInFlight(bool keepEndReports)
{
    m_closed = true;
    // Aborting resumes the waiting sends right here, and they leave the map: work on a copy.
    const auto flights = m_inFlight;
    for (const auto& [reply, flight] : flights) {
        if (keepEndReports && flight->reportsEnd) continue;
        if (!flight->abortedAs) flight->abortedAs = HttpFailureKind::cancel;
        reply->abort();
    }
}

QCoro::Task<HttpOutcome> QtHttpTransport::send(HttpRequest request)
{
    auto self = shared_from_this();
    // Every header a caller sets (the identity, the signature, the token, a page's own) is
    // meant for the origin it addressed: such a request never follows a redirect elsewhere.
    const bool originBound = !request.headers.isEmpty();
    const qint64 start = m_clock->monotonicMs();
    HttpRequest hop = request;
    for (int redirects = 0;; ++redirects) {
        HttpOutcome outcome = co_await sendHop(hop);
        if (!outcome) outcome.error().request = request;
        if (!outcome || !request.followRedirects || !engine::http::isRedirectStatus(outcome->status)
            || outcome->header("location").isEmpty())
            co_return outcome;
        const auto next = engine::http::nextRedirectHop(hop.method, hop.url, outcome->status,
                                                        outcome->header("location"), originBound);
        if (!next || redirects >= request.limits.maxRedirects) {
            HttpFailure f;
            f.kind = HttpFailureKind::unknown;
            f.request = request;
            f.response = std::move(*outcome);
            f.message = next ? QStringLiteral("more than %1 redirects").arg(request.limits.maxRedirects)
                             : engine::http::redirectRefusalText(next.error());
            f.cause = {next ? FailureCause::Type::http : FailureCause::Type::redirect,
                       f.message,
                       std::nullopt,
                       {},
                       std::nullopt};
            logging::Logger::app().warning(
                QStringLiteral("[Network] %1: %2 -> %3")
                    .arg(f.message, targetOf(hop.url),
                         engine::http::redirectTargetForLog(hop.url, f.response->header("location"))));
            co_return std::unexpected(std::move(f));
        }
        hop.url = next->url;
        hop.method = next->method;
        // The overall limit covers every hop.
        if (request.limits.total) {
            const Millis left = *request.limits.total - Millis(m_clock->monotonicMs() - start);
            if (left <= Millis(0))
                co_return std::unexpected(
                    limitFailure(request, HttpFailureKind::receiveTimeout,
                                 {FailureCause::Type::deadline,
                                  QStringLiteral("No complete answer within %1 ms").arg(request.limits.total->count()),
                                  std::nullopt,
                                  {},
                                  std::nullopt}));
            hop.limits.total = left;
        }
    }
}

QCoro::Task<HttpOutcome> QtHttpTransport::sendHop(HttpRequest request)
{
    auto self = shared_from_this();
    if (m_closed) co_return std::unexpected(limitFailure(request, HttpFailureKind::cancel));

    QNetworkRequest qr(request.url);
    for (const auto& [name, value] : request.headers) qr.setRawHeader(name, value);
    qr.setSslConfiguration(m_tls);
    qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = nullptr;
    if (!request.resendable) {
        const QByteArray body = request.body.value_or(QByteArray());
        qr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        qr.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto* device = new OneShotBody(body, nullptr);
        reply = m_manager->sendCustomRequest(qr, request.method, device);
        device->setParent(reply);
    } else if (request.body) {
        reply = m_manager->sendCustomRequest(qr, request.method, *request.body);
    } else {
        reply = m_manager->sendCustomRequest(qr, request.method);
    }
    auto flight = std::make_shared<Flight>();
    flight->reportsEnd = request.reportsEnd;
    m_inFlight.emplace(reply, flight);
    QPointer<QNetworkReply> guard(reply);
    Clock* clock = m_clock;
    const RequestLimits limits = request.limits;
    // Past the limit the reply is aborted (below); should that come late, the reply stops
    // reading from the connection at twice the limit, so an endless answer cannot fill memory.
    const qint64 maxBody = limits.maxBodyBytes.value_or(std::numeric_limits<qint64>::max() / 2);
    if (!request.headOnly && limits.maxBodyBytes) reply->setReadBufferSize(2 * maxBody);

    // The limits' timers belong to the flight: their callbacks must not own it in turn, or a
    // timer armed by a signal the reply sends after the send resumed keeps both alive for good.
    const auto abortAs = [guard, weak = std::weak_ptr<Flight>(flight)](HttpFailureKind kind, FailureCause cause = {}) {
        const auto flight = weak.lock();
        if (!flight || flight->abortedAs || !guard) return;
        flight->abortedAs = kind;
        flight->abortCause = std::move(cause);
        guard->abort();
    };
    const auto armReceive = [=]() {
        if (limits.receive && !flight->ended)
            flight->receiveTimer = clock->schedule(*limits.receive, [=] { abortAs(HttpFailureKind::receiveTimeout); });
    };
    if (limits.connect)
        flight->connectTimer = clock->schedule(*limits.connect, [=] { abortAs(HttpFailureKind::connectionTimeout); });
    if (limits.head)
        flight->headTimer = clock->schedule(*limits.head, [=] { abortAs(HttpFailureKind::receiveTimeout); });
    if (limits.total) {
        const FailureCause deadline{FailureCause::Type::deadline,
                                    QStringLiteral("No complete answer within %1 ms").arg(limits.total->count()),
                                    std::nullopt,
                                    {},
                                    std::nullopt};
        flight->totalTimer =
            clock->schedule(*limits.total, [=] { abortAs(HttpFailureKind::receiveTimeout, deadline); });
    }

    // Once connected, the receive limit runs; every piece sent or received restarts it. (Not
    // every request reports requestSent, so the handshake and upload progress count too.)
    const auto connected = [flight, armReceive] {
        flight->connectTimer.reset();
        armReceive();
    };
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [flight] { flight->connecting = true; });
    QObject::connect(reply, &QNetworkReply::encrypted, reply, connected);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, connected);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [connected](qint64 sent, qint64) {
        if (sent > 0) connected();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [=](qint64 received, qint64) {
        if (received > 0) flight->answerStarted = true;
        if (received > maxBody) abortAs(HttpFailureKind::unknown, tooLarge(maxBody));
        else if (flight->receiveTimer) armReceive();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [flight](const QList<QSslError>&) {
        // Never ignored: the handshake fails and the reply reports it.
        flight->sawCertificateErrors = true;
    });
    if (request.headOnly) {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guard, flight] {
            if (!guard || flight->head || flight->abortedAs) return;
            const QVariant status = guard->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) return;
            flight->head = HttpResponse{status.toInt(), headersOf(guard), std::monostate{}};
            flight->stopTimers();
            // The body is not wanted: dropping the connection is cheaper than reading it.
            guard->abort();
        });
    } else {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [=] {
            flight->connectTimer.reset();
            if (!guard) return;
            if (guard->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) flight->answerStarted = true;
            // A declared length over the limit is refused before any of the body is read.
            bool declared = false;
            const qint64 length = guard->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
            if (declared && length > maxBody) abortAs(HttpFailureKind::unknown, tooLarge(maxBody));
            else if (flight->receiveTimer) armReceive();
        });
    }

    // Awaited through a latch, so the program's end cuts the wait short like any other: a reply
    // its manager drops at the end never says it finished.
    const auto finished = std::make_shared<Latch>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished->fire(); });
    if (!reply->isFinished()) co_await finished->wait();

    flight->stopTimers();
    m_inFlight.erase(reply);
    reply->deleteLater();

    if (flight->head) co_return *flight->head;
    if (flight->abortedAs) co_return std::unexpected(limitFailure(request, *flight->abortedAs, flight->abortCause));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        // Qt reports a 307 or 308 to a request with a body as an error of its own, though the
        // answer came whole: that answer is for send() to judge.
        if (!fromStatus(reply->error()) && !engine::http::isRedirectStatus(status.toInt())) {
            // The head came, then the connection broke: what arrived is not the whole answer.
            HttpFailure f = failureOf(request, reply->error(), reply->errorString(), false, false);
            f.kind = HttpFailureKind::unknown;
            f.cause = {FailureCause::Type::http,
                       QStringLiteral("Connection closed while receiving data (status %1)").arg(status.toInt()),
                       std::nullopt,
                       {},
                       std::nullopt};
            f.staleConnection = false;
            co_return std::unexpected(std::move(f));
        }
        const QByteArray bytes = reply->readAll();
        if (bytes.size() > maxBody)
            co_return std::unexpected(limitFailure(request, HttpFailureKind::unknown, tooLarge(maxBody)));
        co_return HttpResponse{
            status.toInt(), headersOf(reply),
            decodeResponseBody(bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())};
    }
    co_return std::unexpected(failureOf(request, reply->error(), reply->errorString(), flight->sawCertificateErrors,
                                        !flight->connecting && !flight->answerStarted));
}

QSslConfiguration verifiedTlsConfiguration(const QString& extraCaFile)
{
    // The system's authorities stay with the TLS backend, which looks up the one a handshake
    // needs by its hash in the system's certificate folders: reading the whole store into the
    // configuration's CA list cost most of the time to the first frame. A configuration's own
    // CA list turns that lookup off; the process's default list does not. So the extra CA goes
    // into the default list just long enough to take a configuration that carries both, then
    // the default is put back, and no other configuration trusts the extra CA. One
    // configuration per file is kept: every transport, and every rebuilt client, shares it.
    static QMutex lock;
    static QHash<QString, QSslConfiguration> made;
    const QMutexLocker locked(&lock);
    if (const auto found = made.constFind(extraCaFile); found != made.cend()) return *found;

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration tls = original;
    const QList<QSslCertificate> extra =
        extraCaFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (!extra.isEmpty()) {
        QSslSocketPrivate::addDefaultCaCertificates(extra);
        tls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration::setDefaultConfiguration(original);
    }
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCaFile.isEmpty() && extra.isEmpty()) {
        // Not kept: a file that appears later is read then.
        logging::Logger::app().error(QStringLiteral("[Network] extra CA file not loaded: ") + extraCaFile);
        return tls;
    }
    made.insert(extraCaFile, tls);
    return tls;
}

DesktopTransportFactory::DesktopTransportFactory(QSslConfiguration tls, Clock& clock, quint16 localProxyPort)
    : m_tls(std::move(tls)), m_clock(&clock), m_port(localProxyPort)
{ }

std::shared_ptr<DesktopTransportFactory> DesktopTransportFactory::fromSettings(const BuildSettings& settings,
                                                                               Clock& clock, quint16 localProxyPort)
{
    return std::make_shared<DesktopTransportFactory>(verifiedTlsConfiguration(settings.extraCaFile), clock,
                                                     localProxyPort);
}

std::shared_ptr<HttpTransport> DesktopTransportFactory::createDesktopHttpClient(bool useLocalProxy) const
{
    const QNetworkProxy proxy = useLocalProxy
        ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port)
        : QNetworkProxy(QNetworkProxy::NoProxy);
    return std::make_shared<QtHttpTransport>(proxy, m_tls, *m_clock);
}

const di::Provider<std::shared_ptr<DesktopTransportFactory>>
    desktopTransportFactoryProvider("desktopTransportFactoryProvider", [](di::Ref& ref) {
        return DesktopTransportFactory::fromSettings(ref.watch(buildSettingsProvider), *ref.watch(clockProvider));
    });

} // namespace tavrel::api
