#pragma once

#include "http_host.h"
#include "route.h"

#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace tavrel::backend {

struct Config {
    QByteArray appKey; ///< expected X-App-Key
    QByteArray responseKey; ///< AES key and IV of "data", and the signing secret
    bool plain = false; ///< answer "data" unencrypted
    QStringList hostNames; ///< names the server certificate covers
    QString caFile; ///< reported in the port file
};

// The stand-in service: API hosts, the page host and the control interface.
class Backend : public QObject {
public:
    Backend(Config config, QSslConfiguration tls, QObject* parent = nullptr);

    bool addApiHost(const QHostAddress& address, quint16 port, QString& error);
    bool startPages(const QHostAddress& address, quint16 port, QString& error);
    bool startControl(const QHostAddress& address, quint16 port, QString& error);
    /// The tools host (the public services the network tools reach): HTTPS, or plain HTTP.
    bool startTools(const QHostAddress& address, quint16 port, bool secure, QString& error);

    /// Reads the store from `file` (when it exists) and writes it there after each request that
    /// changed it. A file that cannot be used is set aside as `<file>.corrupt` and the store
    /// starts fresh; false (with `error`) only when even that fails.
    bool openStore(const QString& file, QString& error);

    /// What the port file holds: ports and base URLs of every listener, the CA file.
    json ports() const;
    /// The tool endpoint settings the tools host serves, as a client's settings file takes them.
    json toolEndpoints() const;

private:
    enum class HostMode { Up, Refuse, Unavailable };
    struct ApiHost {
        HttpHost* server;
        HostMode mode = HostMode::Up;
    };
    struct FailRule {
        std::string path;
        /// A rule for the tools host's paths (on either listener) instead of the API hosts'.
        bool tools = false;
        int host = -1; ///< -1: any API host
        int status = 503;
        std::optional<QByteArray> body;
        int times = 1;
        int delayMs = 0;
        bool drop = false; ///< close the connection instead of answering
        qint64 bodyBytes = 0; ///< a generated envelope of this many bytes in place of `body`
        HttpReply::Stream stream = HttpReply::Stream::None; ///< the body never ends
        int trickleMs = 1000; ///< pace of a trickle
        std::optional<QByteArray> dataText; ///< a success envelope whose `data` is this text, encrypted
        std::optional<QByteArray> location; ///< sent as the answer's Location (redirect tests)
    };

    HttpReply api(int host, const HttpRequest& request);
    /// The answer the first queued rule for `request` injects (the rule used up once), or none:
    /// the path then answers as usual, `delayMs` later when the rule only holds it back.
    std::optional<HttpReply> injected(bool tools, int host, const HttpRequest& request, int& delayMs);
    HttpReply redirect(const HttpRequest& request);
    HttpReply pages(const HttpRequest& request);
    HttpReply control(const HttpRequest& request);
    HttpReply tools(const HttpRequest& request, bool secure);
    HttpReply envelope(int status, int errCode, const std::string& msg, json data) const;
    std::optional<std::string> signatureProblem(const HttpRequest& request, bool requireKey) const;
    QString pageUrl(const HttpRequest& request, const QString& page, const QByteArray& query) const;
    void record(const char* server, int host, const HttpRequest& request);
    void persist();

    Config config_;
    QSslConfiguration tls_;
    std::vector<ApiHost> hosts_;
    HttpHost* pages_ = nullptr;
    HttpHost* control_ = nullptr;
    HttpHost* tools_ = nullptr; ///< HTTPS
    HttpHost* toolsPlain_ = nullptr;
    /// A port on the tools address where nothing listens: a connectivity target that refuses.
    quint16 refusedPort_ = 0;
    std::deque<FailRule> rules_;
    json log_ = json::array();
    Store store_;
    QString storeFile_; ///< empty: nothing is written
    std::string saved_; ///< the store's text as last written, so a request that changed nothing writes nothing
};

} // namespace tavrel::backend
