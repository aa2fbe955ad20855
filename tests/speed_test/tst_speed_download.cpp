// The speed test's download path: the response reader, fed whole, byte by byte and in odd
// pieces (it must read the same), and the socket download against a loopback server that plays
// keep-alive, closes, redirects and failures.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

#include "app/core/api/network_error_text.h"
#include "app/feature/speed_test/data/http_download_stream.h"
#include "app/feature/speed_test/data/speed_test_network.h"
#include "tests/support/await.h"

using namespace tavrel::speed_test;

namespace {

struct Read {
    qint64 body = 0;
    int heads = 0;
    int status = 0;
    bool ended = false;
    QString error;
};

/// Feeds `bytes` in pieces of `piece` (0: whole), dealing with each head as a caller does.
Read readAll(const QByteArray& bytes, qsizetype piece)
{
    HttpDownloadStream stream;
    Read out;
    qsizetype at = 0;
    while (at < bytes.size() && out.error.isEmpty() && !out.ended) {
        const qsizetype n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
        qsizetype done = 0;
        while (done < n) {
            const auto step = stream.feed(bytes.constData() + at + done, n - done);
            out.body += step.bodyBytes;
            done += step.consumed;
            if (!step.error.isEmpty()) {
                out.error = step.error;
                break;
            }
            if (step.headReady) {
                ++out.heads;
                out.status = stream.head().status;
            }
            if (step.ended) {
                out.ended = true;
                break;
            }
            if (step.consumed == 0 && !step.headReady) break;
        }
        at += n;
    }
    return out;
}

/// A plain HTTP server on loopback: `answer` gives, for the n-th request (from 0), the bytes to
/// send and whether to close the connection after them.
class ScriptedServer : public QObject {
public:
    struct Answer {
        QByteArray bytes;
        bool close = false;
    };
    explicit ScriptedServer(std::function<Answer(int)> answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_pending[s] += s->readAll();
                    while (m_pending[s].contains("\r\n\r\n")) {
                        const QByteArray head = m_pending[s].left(m_pending[s].indexOf("\r\n\r\n") + 4);
                        m_pending[s].remove(0, head.size());
                        lastRequest = head;
                        const Answer a = m_answer(requests++);
                        s->write(a.bytes);
                        if (a.close) {
                            s->disconnectFromHost();
                            return;
                        }
                    }
                });
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int requests = 0;
    int connections = 0;
    QByteArray lastRequest;

private:
    QTcpServer m_server;
    std::function<Answer(int)> m_answer;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

QByteArray sized(int n, bool close = false)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(n) + (close ? "\r\nConnection: close" : "")
        + "\r\n\r\n" + QByteArray(n, 'x');
}

} // namespace

class TestSpeedDownload : public QObject {
    Q_OBJECT

private slots:
    void stream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("error");

        QTest::newRow("sized") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << qint64(5) << 200
                               << true << "";
        QTest::newRow("sized, LF only, more to come")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 10\n\nhello") << qint64(5) << 200 << false << "";
        QTest::newRow("chunked, framing not counted")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n"
                          "5;ext=1\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n")
            << qint64(15) << 200 << true << "";
        QTest::newRow("to the close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nabcdef") << qint64(6) << 200 << false << "";
        QTest::newRow("a 100 before the answer")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << qint64(2)
            << 200 << true << "";
        QTest::newRow("no body on 204") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n")
                                        << qint64(0) << 204 << true << "";
        QTest::newRow("redirect head") << QByteArray("HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n")
                                       << qint64(0) << 302 << true << "";
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << qint64(0) << 0 << false
                                  << "not an HTTP/1 response";
        QTest::newRow("bad status") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << qint64(0) << 0 << false
                                    << "bad status line";
        QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n")
                                     << qint64(0) << 0 << false << "bad Content-Length";
        QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << qint64(0)
                                         << 0 << false << "bad Content-Length";
        QTest::newRow("gzip") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n") << qint64(0) << 0
                              << false << "unsupported Transfer-Encoding";
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << qint64(0) << 200 << false << "bad chunk size";
        QTest::newRow("huge chunk size") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n")
                                         << qint64(0) << 200 << false << "bad chunk size";
        QTest::newRow("chunk without CRLF")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXY") << qint64(2) << 200 << false
            << "chunk not followed by CRLF";
        QTest::newRow("endless head") << ("HTTP/1.1 200 OK\r\nX: " + QByteArray(HttpDownloadStream::kMaxHead, 'a'))
                                      << qint64(0) << 0 << false << "response head too long";
    }

    // Whole, byte by byte or in pieces of seven, a response reads the same.
    void stream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, body);
        QFETCH(int, status);
        QFETCH(bool, ended);
        QFETCH(QString, error);
        for (const qsizetype piece : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            const Read r = readAll(bytes, piece);
            QVERIFY2(r.body == body && r.ended == ended && r.error == error && (!error.isEmpty() || r.status == status),
                     qPrintable(QStringLiteral("in pieces of %1: body %2, status %3, ended %4, error '%5'")
                                    .arg(piece)
                                    .arg(r.body)
                                    .arg(r.status)
                                    .arg(r.ended)
                                    .arg(r.error)));
        }
    }

    // After a response the reader is ready for the next one on the same connection.
    void streamRestarts()
    {
        HttpDownloadStream stream;
        const QByteArray one = sized(3);
        auto step = stream.feed(one.constData(), one.size());
        QVERIFY(step.headReady);
        step = stream.feed(one.constData() + step.consumed, one.size() - step.consumed);
        QVERIFY(step.ended);
        QCOMPARE(step.bodyBytes, 3);
        stream.restart();
        QVERIFY(stream.idle());
        step = stream.feed(one.constData(), one.size());
        QVERIFY(step.headReady);
        QCOMPARE(stream.head().contentLength, 3);
    }

    // Keep-alive: GET after GET on one connection; a server that closes after each answer gets
    // a new connection; every body byte is counted either way.
    void downloadKeepsGoing_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("kept alive") << false;
        QTest::newRow("closed after each") << true;
    }
    void downloadKeepsGoing()
    {
        QFETCH(bool, close);
        ScriptedServer server([&](int) { return ScriptedServer::Answer{sized(1000, close), close}; });
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        qint64 counted = 0;
        QString error;
        auto transfer = network.start(
            TransferDirection::download, server.url(QStringLiteral("/file?size=1")), [&](qint64 n) { counted += n; },
            [&](const QString& e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(server.requests >= 5, 10000);
        transfer.reset();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(counted >= 4000 && counted <= qint64(server.requests) * 1000);
        QCOMPARE(server.connections > 1, close);
        QVERIFY(server.lastRequest.startsWith("GET /file?size=1 HTTP/1.1\r\n"));
        QVERIFY(server.lastRequest.contains("\r\nHost: 127.0.0.1:"));
    }

    // What ends a download, and the reason it gives, in the client's words.
    void downloadFails_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<QString>("error");
        QTest::newRow("status") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n") << false
                                << "服务器返回 HTTP 404";
        QTest::newRow("redirect loop") << QByteArray(
            "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n")
                                       << false << "重定向次数过多";
        QTest::newRow("redirect elsewhere")
            << QByteArray("HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/file\r\nContent-Length: 0\r\n\r\n") << false
            << "不支持的地址: ftp://127.0.0.1/file";
        QTest::newRow("closed mid-file") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf") << true
                                         << "文件传到一半时连接被关闭";
        QTest::newRow("closed at once") << QByteArray() << true << "服务器关闭了连接，没有发送文件";
        QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << false << "服务器的应答不符合 HTTP 协议";
    }
    void downloadFails()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        ScriptedServer server([&](int) { return ScriptedServer::Answer{answer, close}; });
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        QStringList errors;
        auto transfer = network.start(
            TransferDirection::download, server.url(QStringLiteral("/file")), [](qint64) {},
            [&](const QString& e) { errors << e; });
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QTEST(errors.first(), "error");
        // Nothing more is asked once it failed.
        const int asked = server.requests;
        QTest::qWait(200);
        QCOMPARE(server.requests, asked);
        QCOMPARE(errors.size(), 1);
    }

    // A server that is not there: both ways say so in the client's words, not the platform's.
    void unreachableEndpoints_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void unreachableEndpoints()
    {
        QFETCH(bool, upload);
        const TransferDirection direction = upload ? TransferDirection::upload : TransferDirection::download;
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/file").arg(closed.serverPort()));
        closed.close();
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        QStringList errors;
        auto transfer = network.start(
            direction, url, [](qint64) {}, [&](const QString& e) { errors << e; });
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QCOMPARE(errors.first(), QStringLiteral("连接被拒绝"));
    }

    // A socket's failure reads as the transfer failure of its kind does everywhere in the
    // client; only a kind the client has no words for shows the platform's text.
    void socketFailureTexts_data()
    {
        QTest::addColumn<int>("socketError");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError) << "连接被拒绝";
        QTest::newRow("closed") << int(QAbstractSocket::RemoteHostClosedError) << "服务器关闭了连接";
        QTest::newRow("no such host") << int(QAbstractSocket::HostNotFoundError) << "找不到主机（域名无法解析）";
        QTest::newRow("timeout") << int(QAbstractSocket::SocketTimeoutError) << "连接超时";
        QTest::newRow("TLS") << int(QAbstractSocket::SslHandshakeFailedError) << "安全连接失败（证书无效或不受信任）";
        QTest::newRow("network down") << int(QAbstractSocket::NetworkError) << "网络暂时不可用";
        QTest::newRow("proxy") << int(QAbstractSocket::ProxyConnectionRefusedError) << "代理连接失败";
        QTest::newRow("other") << int(QAbstractSocket::UnsupportedSocketOperationError) << "网络错误: platform says";
    }
    void socketFailureTexts()
    {
        QFETCH(int, socketError);
        QTEST(tavrel::api::socketErrorText(QAbstractSocket::SocketError(socketError), QStringLiteral("platform says")),
              "text");
    }

    // A redirect is followed to where it points, and the file read there.
    // The latency probes: a refused connection is the host's answer and counts with its time;
    // only silence is a loss.
    void probeCountsARefusal()
    {
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost, 0));
        const auto reached = tavrel::test::await(
            network.connectOnce(QHostAddress::LocalHost, open.serverPort(), tavrel::Millis(2000)), 5000);
        QVERIFY(reached && *reached >= 0);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        const auto refused =
            tavrel::test::await(network.connectOnce(QHostAddress::LocalHost, port, tavrel::Millis(2000)), 5000);
        QVERIFY(refused.has_value());
        QVERIFY2(*refused >= 0 && *refused < 1000, qPrintable(QString::number(*refused)));
    }

    void downloadFollowsARedirect()
    {
        ScriptedServer server([](int n) {
            if (n == 0)
                return ScriptedServer::Answer{
                    "HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 4\r\n\r\nbody"};
            return ScriptedServer::Answer{sized(500)};
        });
        QtSpeedTestNetwork network{QSslConfiguration::defaultConfiguration()};
        qint64 counted = 0;
        auto transfer = network.start(
            TransferDirection::download, server.url(QStringLiteral("/file")), [&](qint64 n) { counted += n; },
            [](const QString& e) { QFAIL(qPrintable(e)); });
        QTRY_VERIFY_WITH_TIMEOUT(counted >= 1000, 10000);
        QVERIFY(server.lastRequest.startsWith("GET /moved "));
    }
};

QTEST_MAIN(TestSpeedDownload)
#include "tst_speed_download.moc"
