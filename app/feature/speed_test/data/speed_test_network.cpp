#include "speed_test_network.h"

#include "base/async/socket_wait.h"

#include "app/core/api/network_error_text.h"
#include "base/logging/logger.h"

#include "app/feature/speed_test/data/http_download_stream.h"
#include "engine/http/http_limits.h"
#include "base/async/latch.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>

namespace tavrel::speed_test {

namespace {

constexpr std::chrono::milliseconds kResolveLimit{5000};

/// One upload request's body: filler, shared by every request (never copied).
const QByteArray& uploadBody()
{
    static const QByteArray body(QtSpeedTestNetwork::kUploadChunk, 'x');
    return body;
}

/// A download on a socket of its own, read where it is owned: GET after GET on one kept-alive
/// connection (a new one when the server closes it), following up to five redirects. The body
/// is counted, never kept: it is read into one reused buffer, so the run costs no allocation per
/// arrival, and nothing but the socket's own buffer holds bytes the count has not seen (the
/// network layer's worker thread and per-arrival copies held the figure to a fraction of what
/// the line carries). Destroyed, it aborts the connection.
class SocketDownload final : public QObject, public SpeedTransfer {
public:
    SocketDownload(QSslConfiguration tls, QUrl url, std::function<void(qint64)> onBytes,
                   std::function<void(QString)> onError)
        : m_tls(std::move(tls)), m_url(std::move(url)), m_onBytes(std::move(onBytes)), m_onError(std::move(onError)),
          m_buffer(kReadSize, Qt::Uninitialized)
    {
        open();
    }
    ~SocketDownload() override { drop(); }

private:
    /// What the socket holds at most, ciphertext and plain text alike. Unbounded, the TLS socket
    /// takes the kernel's whole queue into a buffer of its own and copies all of it again for each
    /// piece it decrypts: behind a fast sender it grew to tens of megabytes and the copying
    /// starved the reading, a tenth of what the line carried. Bounded, the bytes wait in the
    /// kernel, whose window holds the sender back. Above 64 KiB each round's buffers go back and
    /// forth to the system allocator, a page fault for every read.
    static constexpr qint64 kSocketBuffer = 64 * 1024;
    static constexpr qsizetype kReadSize = kSocketBuffer;
    static constexpr int kMaxRedirects = engine::http::kDownloadLimits.maxRedirects;
    /// Connections in a row that ended before a body byte: the server is not serving.
    static constexpr int kMaxEmptyConnections = 3;

    void drop()
    {
        if (!m_socket) return;
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }

    void fail(const QString& reason)
    {
        if (m_failed) return;
        m_failed = true;
        drop();
        m_onError(reason);
    }

    void open()
    {
        drop();
        const bool tls = m_url.scheme() == u"https";
        if (!tls && m_url.scheme() != u"http") return fail(QStringLiteral("不支持的地址: %1").arg(m_url.toString()));
        if (++m_emptyConnections > kMaxEmptyConnections) return fail(QStringLiteral("服务器关闭了连接，没有发送文件"));
        m_stream.restart();
        m_socket = std::make_unique<QSslSocket>();
        m_socket->setProxy(QNetworkProxy::NoProxy);
        m_socket->setSslConfiguration(m_tls);
        m_socket->setReadBufferSize(kSocketBuffer);
        connect(m_socket.get(), &QSslSocket::readyRead, this, &SocketDownload::readAvailable);
        connect(
            m_socket.get(), &QAbstractSocket::disconnected, this,
            [this, socket = m_socket.get()] {
                if (socket == m_socket.get()) closed();
            },
            Qt::QueuedConnection);
        connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The server's close is handled as a close: between responses it only asks for a new connection.
            if (error != QAbstractSocket::RemoteHostClosedError)
                fail(api::socketErrorText(error, m_socket->errorString()));
        });
        const QString host = m_url.host();
        if (tls) {
            connect(m_socket.get(), &QSslSocket::encrypted, this, &SocketDownload::request);
            m_socket->connectToHostEncrypted(host, quint16(m_url.port(443)));
        } else {
            connect(m_socket.get(), &QAbstractSocket::connected, this, &SocketDownload::request);
            m_socket->connectToHost(host, quint16(m_url.port(80)));
        }
    }

    void request()
    {
        QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty()) target = "/";
        if (m_url.hasQuery()) target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = QUrl::toAce(m_url.host());
        if (host.contains(':')) host = '[' + host + ']';
        if (m_url.port() > 0) host += ':' + QByteArray::number(m_url.port());
        m_stream.restart();
        m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                        + "\r\nAccept-Encoding: identity\r\nCache-Control: no-cache\r\nConnection: keep-alive\r\n\r\n");
    }

    void readAvailable()
    {
        while (m_socket && !m_failed) {
            const qint64 got = m_socket->read(m_buffer.data(), m_buffer.size());
            if (got <= 0) return;
            if (!consume(m_buffer.constData(), got)) return;
        }
    }

    /// Reads one arrival; false once the connection was left (a redirect, a new connection, a failure).
    bool consume(const char* data, qsizetype size)
    {
        while (size > 0) {
            const HttpDownloadStream::Step step = m_stream.feed(data, size);
            if (!step.error.isEmpty()) {
                logging::Logger::named("speed_test").warning(QStringLiteral("unreadable answer: ") + step.error);
                fail(api::networkErrorText(QNetworkReply::ProtocolFailure, step.error));
                return false;
            }
            if (step.bodyBytes > 0) {
                m_emptyConnections = 0;
                m_onBytes(step.bodyBytes);
            }
            data += step.consumed;
            size -= step.consumed;
            if (step.headReady && !acceptHead()) return false;
            if (step.ended) {
                // Nothing follows a response but the next one, which only comes when asked.
                if (!m_stream.head().keepAlive) {
                    open();
                    return false;
                }
                request();
                return true;
            }
        }
        return true;
    }

    /// Decides on a head: go on reading, follow a redirect, or fail.
    bool acceptHead()
    {
        const DownloadHead& head = m_stream.head();
        if (head.status < 200) return true;
        if (head.status >= 300 && head.status < 400 && !head.location.isEmpty()) {
            if (++m_redirects > kMaxRedirects) {
                fail(QStringLiteral("重定向次数过多"));
                return false;
            }
            const QUrl next = m_url.resolved(QUrl::fromEncoded(head.location));
            // Never from https down to plain http.
            if (m_url.scheme() == u"https" && next.scheme() != u"https") {
                fail(QStringLiteral("已拒绝从 HTTPS 转到不加密的地址"));
                return false;
            }
            m_url = next;
            // A redirect's connection is not an empty one: its count has a bound of its own.
            m_emptyConnections = 0;
            open();
            return false;
        }
        if (head.status < 200 || head.status >= 300) {
            fail(QStringLiteral("服务器返回 HTTP %1").arg(head.status));
            return false;
        }
        return true;
    }

    void closed()
    {
        if (m_failed || !m_socket) return;
        // What is still buffered belongs to the response.
        readAvailable();
        if (m_failed || !m_socket) return;
        if (m_stream.idle() || m_stream.endsWithClose()) open();
        else fail(QStringLiteral("文件传到一半时连接被关闭"));
    }

    QSslConfiguration m_tls;
    QUrl m_url;
    std::function<void(qint64)> m_onBytes;
    std::function<void(QString)> m_onError;
    QByteArray m_buffer;
    std::unique_ptr<QSslSocket> m_socket;
    HttpDownloadStream m_stream;
    int m_redirects = 0;
    int m_emptyConnections = 0;
    bool m_failed = false;
};

/// Uploads filler in one POST after another until destroyed; aborts the one in flight then.
class UploadTransfer final : public QObject, public SpeedTransfer {
public:
    UploadTransfer(QNetworkAccessManager& manager, QSslConfiguration tls, QUrl url, std::function<void(qint64)> onBytes,
                   std::function<void(QString)> onError)
        : m_manager(&manager), m_tls(std::move(tls)), m_url(std::move(url)), m_onBytes(std::move(onBytes)),
          m_onError(std::move(onError))
    {
        next();
    }
    ~UploadTransfer() override
    {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

private:
    void next()
    {
        QNetworkRequest request(m_url);
        request.setSslConfiguration(m_tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setRawHeader("Accept-Encoding", "identity");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        m_sent = 0;
        m_reply = m_manager->post(request, uploadBody());
        connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > m_sent) m_onBytes(sent - m_sent);
            m_sent = std::max(m_sent, sent);
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            QNetworkReply* reply = std::exchange(m_reply, nullptr);
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status >= 400) {
                // A refusal by status says which; the platform's text for it quotes the address.
                const QString reason = status >= 400 ? QStringLiteral("服务器返回 HTTP %1").arg(status)
                                                     : api::networkErrorText(reply->error(), reply->errorString());
                m_onError(reason);
                return;
            }
            // Another round on the same connection keeps the line busy to the window's end.
            QTimer::singleShot(0, this, [this] { next(); });
        });
    }

    QNetworkAccessManager* m_manager;
    QSslConfiguration m_tls;
    QUrl m_url;
    std::function<void(qint64)> m_onBytes;
    std::function<void(QString)> m_onError;
    QNetworkReply* m_reply = nullptr;
    qint64 m_sent = 0;
};

} // namespace

QtSpeedTestNetwork::QtSpeedTestNetwork(QSslConfiguration tls)
    : m_tls(std::move(tls)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_manager->setAutoDeleteReplies(false);
}

QtSpeedTestNetwork::~QtSpeedTestNetwork() = default;

QCoro::Task<std::expected<QHostAddress, QString>> QtSpeedTestNetwork::resolve(QString host)
{
    QHostAddress literal;
    if (literal.setAddress(host)) co_return literal;
    // The wait ends at the answer or at the limit, whichever comes first; the receiver goes then,
    // so an answer that comes later has nothing to deliver to.
    auto* receiver = new QObject;
    auto answer = std::make_shared<std::optional<QHostInfo>>();
    auto ended = std::make_shared<Latch>();
    QHostInfo::lookupHost(host, receiver, [answer, ended](const QHostInfo& info) {
        *answer = info;
        ended->fire();
    });
    QTimer::singleShot(kResolveLimit, receiver, [ended] { ended->fire(); });
    co_await ended->wait();
    receiver->deleteLater();
    if (!*answer) co_return std::unexpected(QStringLiteral("解析超时"));
    const QHostInfo& info = **answer;
    if (info.error() != QHostInfo::NoError)
        co_return std::unexpected(api::hostLookupErrorText(info.error(), info.errorString()));
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) co_return a;
    if (!info.addresses().isEmpty()) co_return info.addresses().first();
    co_return std::unexpected(QStringLiteral("没有地址"));
}

QCoro::Task<std::optional<double>> QtSpeedTestNetwork::connectOnce(QHostAddress address, quint16 port, Millis timeout)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QElapsedTimer timer;
    timer.start();
    socket.connectToHost(address, port);
    // Not qCoro's waitForConnected: it waits out the whole limit after a refusal.
    const bool connected = co_await awaitConnected(&socket, timeout);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A refusal comes from the host itself: it answered, in this time.
    const bool refused = !connected && socket.error() == QAbstractSocket::ConnectionRefusedError;
    socket.abort();
    if (!connected && !refused) co_return std::nullopt;
    co_return ms;
}

std::unique_ptr<SpeedTransfer> QtSpeedTestNetwork::start(TransferDirection direction, QUrl url,
                                                         std::function<void(qint64)> onBytes,
                                                         std::function<void(QString)> onError)
{
    if (direction == TransferDirection::download)
        return std::make_unique<SocketDownload>(m_tls, std::move(url), std::move(onBytes), std::move(onError));
    return std::make_unique<UploadTransfer>(*m_manager, m_tls, std::move(url), std::move(onBytes), std::move(onError));
}

} // namespace tavrel::speed_test
