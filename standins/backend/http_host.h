#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QTcpServer;

namespace tavrel::backend {

using json = nlohmann::ordered_json;

// JSON text for the wire; invalid UTF-8 from requests is replaced, never thrown on.
std::string toText(const json& value);

struct HttpRequest {
    QByteArray method; ///< "GET", "POST", …
    QString path; ///< decoded path without query
    QByteArray rawQuery; ///< the query exactly as sent, without '?'
    QString host; ///< host name the client addressed (Host header)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// Value of the header `name` compared without case; empty when absent.
    QByteArray header(QByteArrayView name) const;
    /// Whether the header `name` was sent at all (even empty).
    bool hasHeader(QByteArrayView name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType; ///< empty: no Content-Type header
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0; ///< hold the answer back this long (time-out tests)
    bool drop = false; ///< close the connection instead of answering (after the delay)
    /// How the body goes out: at once, or as a stream that never ends (fault tests).
    enum class Stream {
        None, ///< `body` with its Content-Length
        Trickle, ///< `body` first, under a Content-Length far beyond it, then one byte every `trickleMs`
        Endless, ///< `body` first, no Content-Length, then filler as fast as the client reads
        Sized, ///< `body` first, then filler as fast as the client reads, `streamBytes` in all
    };
    Stream stream = Stream::None;
    int trickleMs = 1000;
    qint64 streamBytes = 0; ///< the whole length of a Sized body
    /// Told of each part of a streamed body as it goes out on the connection.
    std::function<void(qint64)> onStreamed = {};

    static HttpReply fromJson(int status, const json& value);
    static HttpReply html(int status, const QString& title, const QString& text);
};

// One listening address that answers every request through a handler. The listener
// can be closed and reopened on the same port, which clients see as connection
// refused and then as the host coming back.
class HttpHost : public QAbstractHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    /// Who reads requests off the connections: Qt's HTTP server, or the host itself, which
    /// takes a body in the chunks the socket has straight into one buffer of its declared length
    /// (Qt's server allocates afresh for each chunk it takes in: uploads of megabytes crawl).
    enum class Reader { qt, own };

    /// With a TLS configuration the host speaks HTTPS only.
    HttpHost(Handler handler, std::optional<QSslConfiguration> tls, QObject* parent = nullptr,
             Reader reader = Reader::qt);

    /// Starts listening; port 0 picks a free one. False with errorString() on failure.
    bool start(const QHostAddress& address, quint16 port);
    /// Stops listening and drops every open connection.
    void stop();
    /// Listens again on the address and port of the last start().
    bool resume();
    bool isListening() const;
    quint16 port() const { return port_; }
    QHostAddress address() const { return address_; }
    QString errorString() const { return error_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { }

private:
    /// Answers `request` on `socket`: at once, after its delay, or by dropping the connection.
    void answer(const HttpRequest& request, QTcpSocket* socket);
    void acceptOwn();

    Handler handler_;
    Reader reader_;
    QTcpServer* server_ = nullptr;
    QHostAddress address_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace tavrel::backend
