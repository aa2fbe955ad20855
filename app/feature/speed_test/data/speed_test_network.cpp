#include "speed_test_network.h"

#include "base/async/latch.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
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

/// Requests one after another until destroyed; aborts the one in flight then.
class QtTransfer final : public QObject, public SpeedTransfer {
public:
    QtTransfer(QNetworkAccessManager& manager, QSslConfiguration tls, TransferDirection direction, QUrl url,
               std::function<void(qint64)> onBytes, std::function<void(QString)> onError)
        : m_manager(&manager), m_tls(std::move(tls)), m_direction(direction), m_url(std::move(url)),
          m_onBytes(std::move(onBytes)), m_onError(std::move(onError))
    {
        next();
    }
    ~QtTransfer() override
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
        m_sent = 0;
        if (m_direction == TransferDirection::download) {
            m_reply = m_manager->get(request);
            connect(m_reply, &QNetworkReply::readyRead, this, [this] { drain(*m_reply); });
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
            m_reply = m_manager->post(request, uploadBody());
            connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
                if (sent > m_sent) m_onBytes(sent - m_sent);
                m_sent = std::max(m_sent, sent);
            });
        }
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            QNetworkReply* reply = std::exchange(m_reply, nullptr);
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status >= 400) {
                const QString reason = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                                                : QStringLiteral("HTTP %1").arg(status);
                m_onError(reason);
                return;
            }
            if (m_direction == TransferDirection::download) drain(*reply);
            // Another round on the same connection keeps the line busy to the window's end.
            QTimer::singleShot(0, this, [this] { next(); });
        });
    }

    /// Counts what has arrived and drops it: only the amount matters. readAll() hands over the
    /// blocks the network thread delivered as they are; skip() would copy every byte through a
    /// small scratch buffer, which held the download to a fraction of what the line carries.
    void drain(QNetworkReply& reply)
    {
        const qint64 n = reply.readAll().size();
        if (n > 0) m_onBytes(n);
    }

    QNetworkAccessManager* m_manager;
    QSslConfiguration m_tls;
    TransferDirection m_direction;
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
    if (info.error() != QHostInfo::NoError) co_return std::unexpected(info.errorString());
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
    const bool connected = co_await qCoro(socket).waitForConnected(int(timeout.count()));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    socket.abort();
    if (!connected) co_return std::nullopt;
    co_return ms;
}

std::unique_ptr<SpeedTransfer> QtSpeedTestNetwork::start(TransferDirection direction, QUrl url,
                                                         std::function<void(qint64)> onBytes,
                                                         std::function<void(QString)> onError)
{
    return std::make_unique<QtTransfer>(*m_manager, m_tls, direction, std::move(url), std::move(onBytes),
                                        std::move(onError));
}

} // namespace tavrel::speed_test
