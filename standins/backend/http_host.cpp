#include "http_host.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tavrel::backend {
namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    using M = QHttpServerRequest::Method;
    switch (m) {
    case M::Get: return "GET";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Post: return "POST";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    case M::Connect: return "CONNECT";
    case M::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Clients ignore the reason phrase; the common ones just make captures readable.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Written straight to the socket: a delayed answer then needs nothing but the socket
// to outlive the handler, and any status, header set or empty body can be sent.
void send(QTcpSocket* socket, const HttpReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    switch (reply.stream) {
    case HttpReply::Stream::None: out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n"; break;
    // A plausible length (a megabyte) that the trickle never reaches: the client waits for the rest.
    case HttpReply::Stream::Trickle: out += "Content-Length: 1048576\r\n"; break;
    // No length: the body ends when the connection does, which it never does by itself.
    case HttpReply::Stream::Endless: out += "Connection: close\r\n"; break;
    case HttpReply::Stream::Sized:
        out += "Content-Length: " + QByteArray::number(std::max<qint64>(reply.streamBytes, reply.body.size())) + "\r\n";
        break;
    }
    socket->write(out + "\r\n" + reply.body);
}

// Keeps a streamed body going until the client closes the connection.
void keepStreaming(QTcpSocket* socket, const HttpReply& reply)
{
    if (reply.stream == HttpReply::Stream::Trickle) {
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("A"); });
        timer->start(reply.trickleMs);
        return;
    }
    // Endless and Sized: topped up whenever less than a megabyte is on its way, so the stream runs
    // at the client's pace. Counted here: a TLS socket's bytesToWrite() does not see what it took in.
    static const QByteArray filler(256 * 1024, 'A');
    auto pending = std::make_shared<qint64>(0);
    // What a Sized body still owes after its first part; -1: no end.
    auto left = std::make_shared<qint64>(
        reply.stream == HttpReply::Stream::Sized ? std::max<qint64>(0, reply.streamBytes - reply.body.size()) : -1);
    const auto topUp = [socket, pending, left, onStreamed = reply.onStreamed] {
        while (socket->state() == QAbstractSocket::ConnectedState && *pending < 1024 * 1024 && *left != 0) {
            const qint64 chunk = *left < 0 ? filler.size() : std::min<qint64>(*left, filler.size());
            const qint64 n = socket->write(filler.constData(), chunk);
            if (n <= 0) return;
            if (onStreamed) onStreamed(n);
            *pending += n;
            if (*left > 0) *left -= n;
        }
    };
    // On its way until the kernel took it. A TLS socket reports the plain bytes it encrypted
    // (bytesWritten) at once, and what it sent (encryptedBytesWritten) as the kernel takes it:
    // counting the first let its own buffers grow without bound behind a slower reader, and
    // counted as served what had not left.
    if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && tls->isEncrypted()) {
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, [pending](qint64 n) { *pending -= n; });
        // Queued: written bytes may be reported from inside write(), which must not recurse.
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, topUp, Qt::QueuedConnection);
    } else {
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [pending](qint64 n) { *pending -= n; });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp, Qt::QueuedConnection);
    }
    topUp();
}

// Bounds of what the host's own reader takes from a client.
constexpr qsizetype kHeadLimit = 64 * 1024;
constexpr qint64 kBodyLimit = qint64(256) << 20;

// Reads HTTP/1.1 requests off one connection: the head into a small buffer, then the body
// straight into one buffer of its Content-Length, in the chunks the socket has. Requests may
// follow each other on the connection; each is handed on complete.
class RequestReader final : public QObject {
public:
    using OnRequest = std::function<void(const HttpRequest&, QTcpSocket*)>;

    RequestReader(QTcpSocket* socket, OnRequest onRequest)
        : QObject(socket), socket_(socket), onRequest_(std::move(onRequest))
    {
        connect(socket, &QTcpSocket::readyRead, this, &RequestReader::read);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }

private:
    void refuse(int status, const char* why)
    {
        const QByteArray text(why);
        socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                       + "\r\nContent-Type: text/plain\r\n"
                         "Content-Length: "
                       + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
        socket_->disconnectFromHost();
        failed_ = true;
    }

    // The head's request line and headers; false when they do not parse.
    bool parseHead(QByteArrayView head)
    {
        request_ = {};
        const QList<QByteArray> lines = head.toByteArray().split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return false;
        request_.method = first[0];
        const QUrl url = QUrl::fromEncoded(first[1]);
        if (!url.isValid()) return false;
        request_.path = url.path();
        request_.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            request_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        request_.host = QUrl(QStringLiteral("//") + QString::fromLatin1(request_.header("Host"))).host();
        return true;
    }

    void read()
    {
        while (!failed_ && socket_->state() == QAbstractSocket::ConnectedState) {
            if (!inBody_) {
                head_ += socket_->read(kHeadLimit + 4 - head_.size());
                const qsizetype end = head_.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (head_.size() > kHeadLimit) refuse(431, "request head too large");
                    return;
                }
                if (!parseHead(QByteArrayView(head_).first(end))) return refuse(400, "malformed request head");
                if (request_.header("Transfer-Encoding").size()) return refuse(411, "send a Content-Length");
                bool ok = true;
                const QByteArray length = request_.header("Content-Length");
                length_ = length.isEmpty() ? 0 : length.toLongLong(&ok);
                if (!ok || length_ < 0) return refuse(400, "bad Content-Length");
                if (length_ > kBodyLimit) return refuse(413, "body too large");
                // What followed the head: the body's start, and perhaps the next request.
                QByteArray rest = head_.mid(end + 4);
                head_.clear();
                body_ = QByteArray(length_, Qt::Uninitialized);
                got_ = std::min<qint64>(rest.size(), length_);
                std::memcpy(body_.data(), rest.constData(), std::size_t(got_));
                head_ = rest.mid(got_);
                if (got_ < length_ && request_.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
                    socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
                inBody_ = true;
            }
            while (got_ < length_) {
                const qint64 n = socket_->read(body_.data() + got_, length_ - got_);
                if (n < 0) return;
                if (n == 0) return; // the rest is still on its way
                got_ += n;
            }
            inBody_ = false;
            request_.body = std::exchange(body_, QByteArray());
            onRequest_(request_, socket_);
            if (head_.isEmpty() && socket_->bytesAvailable() == 0) return;
        }
    }

    QTcpSocket* socket_;
    OnRequest onRequest_;
    HttpRequest request_;
    QByteArray head_;
    QByteArray body_;
    qint64 length_ = 0;
    qint64 got_ = 0;
    bool inBody_ = false;
    bool failed_ = false;
};

} // namespace

std::string toText(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

HttpReply HttpReply::fromJson(int status, const json& value)
{
    return {status, "application/json; charset=utf-8", QByteArray::fromStdString(toText(value)), {}, 0};
}

HttpReply HttpReply::html(int status, const QString& title, const QString& text)
{
    const QString page = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                                        "</head><body><h1>%1</h1><p id=\"text\">%2</p></body></html>")
                             .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
    return {status, "text/html; charset=utf-8", page.toUtf8(), {}, 0};
}

HttpHost::HttpHost(Handler handler, std::optional<QSslConfiguration> tls, QObject* parent, Reader reader)
    : QAbstractHttpServer(parent), handler_(std::move(handler)), reader_(reader)
{
    if (tls) {
        auto* ssl = new QSslServer(this);
        ssl->setSslConfiguration(*tls);
        server_ = ssl;
    } else {
        server_ = new QTcpServer(this);
    }
}

bool HttpHost::start(const QHostAddress& address, quint16 port)
{
    if (!server_->listen(address, port)) {
        error_ = server_->errorString();
        return false;
    }
    address_ = address;
    port_ = server_->serverPort();
    if (reader_ == Reader::qt) {
        bind(server_);
    } else {
        // A TLS connection is offered once its handshake is done.
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpHost::acceptOwn);
    }
    return true;
}

void HttpHost::acceptOwn()
{
    while (QTcpSocket* socket = server_->nextPendingConnection())
        new RequestReader(socket, [this](const HttpRequest& r, QTcpSocket* s) { answer(r, s); });
}

void HttpHost::stop()
{
    server_->close();
    QList<QTcpSocket*> open = server_->findChildren<QTcpSocket*>();
    open += findChildren<QTcpSocket*>();
    for (QTcpSocket* s : open) s->abort();
}

bool HttpHost::resume()
{
    if (server_->isListening()) return true;
    if (!server_->listen(address_, port_)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

bool HttpHost::isListening() const
{
    return server_->isListening();
}

bool HttpHost::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    HttpRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path();
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
    r.host = request.url().host();
    r.headers = request.headers();
    r.body = request.body();
    answer(r, socket);
    return true;
}

void HttpHost::answer(const HttpRequest& r, QTcpSocket* socket)
{
    const HttpReply reply = handler_(r);
    // A dropped connection: the client sees the peer close without any answer.
    const auto deliver = [](QTcpSocket* s, const HttpReply& reply) {
        if (reply.drop) {
            s->abort();
            return;
        }
        send(s, reply);
        if (reply.stream != HttpReply::Stream::None) keepStreaming(s, reply);
    };
    if (reply.delayMs <= 0) {
        deliver(socket, reply);
    } else {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [guard, reply, deliver] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) deliver(guard, reply);
        });
    }
}

} // namespace tavrel::backend
