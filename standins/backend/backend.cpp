#include "backend.h"

#include "crypto.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QFile>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace tavrel::backend {
namespace {

constexpr size_t kLogLimit = 2000;
const QString kRedirectPrefix = QStringLiteral("/api/redirect/");
constexpr int kMaxChain = 20;

QString baseUrl(const char* scheme, const HttpHost* host)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(scheme));
    url.setHost(host->address().toString());
    url.setPort(host->port());
    return url.toString();
}

json queryObject(const QByteArray& rawQuery)
{
    json out = json::object();
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) out[k.toStdString()] = v.toStdString();
    return out;
}

json bodyValue(const QByteArray& body)
{
    if (body.isEmpty()) return nullptr;
    json parsed = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return parsed.is_discarded() ? json(QString::fromUtf8(body).toStdString()) : parsed;
}

} // namespace

Backend::Backend(Config config, QSslConfiguration tls, QObject* parent)
    : QObject(parent), config_(std::move(config)), tls_(std::move(tls))
{ }

bool Backend::addApiHost(const QHostAddress& address, quint16 port, QString& error)
{
    const int index = int(hosts_.size());
    auto* host = new HttpHost(
        [this, index](const HttpRequest& r) {
            HttpReply reply = api(index, r);
            persist();
            return reply;
        },
        tls_, this);
    if (!host->start(address, port)) {
        error = host->errorString();
        delete host;
        return false;
    }
    hosts_.push_back({host});
    return true;
}

bool Backend::startPages(const QHostAddress& address, quint16 port, QString& error)
{
    pages_ = new HttpHost(
        [this](const HttpRequest& r) {
            HttpReply reply = pages(r);
            persist(); // a page may change the store (the payment page pays an order)
            return reply;
        },
        tls_, this);
    if (pages_->start(address, port)) return true;
    error = pages_->errorString();
    return false;
}

bool Backend::startControl(const QHostAddress& address, quint16 port, QString& error)
{
    control_ = new HttpHost(
        [this](const HttpRequest& r) {
            HttpReply reply = control(r);
            persist();
            return reply;
        },
        std::nullopt, this);
    if (control_->start(address, port)) return true;
    error = control_->errorString();
    return false;
}

bool Backend::startTools(const QHostAddress& address, quint16 port, bool secure, QString& error)
{
    HttpHost*& host = secure ? tools_ : toolsPlain_;
    // Read by the host itself: the speed test's uploads post bodies of megabytes.
    host = new HttpHost([this, secure](const HttpRequest& r) { return tools(r, secure); },
                        secure ? std::optional(tls_) : std::nullopt, this, HttpHost::Reader::own);
    if (!host->start(address, port)) {
        error = host->errorString();
        return false;
    }
    if (!secure) {
        // A port that was free a moment ago and is closed again: connections to it are refused.
        QTcpServer probe;
        if (probe.listen(address, 0)) refusedPort_ = probe.serverPort();
    }
    return true;
}

// Raw answers, no envelope: these stand in for public services, not for ours.
HttpReply Backend::tools(const HttpRequest& r, bool secure)
{
    record(secure ? "tools" : "tools-plain", -1, r);
    int delayMs = 0;
    if (auto reply = injected(true, -1, r, delayMs)) return *reply;
    const QString base = baseUrl(secure ? "https" : "http", secure ? tools_ : toolsPlain_);
    const QString other = baseUrl(secure ? "http" : "https", secure ? toolsPlain_ : tools_);
    for (const ToolRoute& route : ToolTable::all()) {
        if (r.path == route.path || (route.prefix && r.path.startsWith(route.path + u'/'))) {
            HttpReply reply = route.handler(ToolRequest{r, secure, base, other});
            // A held-back answer of a path that holds its own back waits for the longer of both.
            reply.delayMs = std::max(reply.delayMs, delayMs);
            return reply;
        }
    }
    return HttpReply::fromJson(404, json{{"error", "no such path"}});
}

bool Backend::openStore(const QString& file, QString& error)
{
    storeFile_ = file;
    QFile f(file);
    if (f.exists()) {
        std::string problem;
        if (!f.open(QIODevice::ReadOnly)) {
            problem = f.errorString().toStdString();
        } else {
            const QByteArray text = f.readAll();
            const json saved = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
            if (saved.is_discarded()) problem = "not JSON";
            else store_.fromJson(saved, problem);
            f.close();
        }
        if (!problem.empty()) {
            const QString aside = file + QStringLiteral(".corrupt");
            QFile::remove(aside);
            if (!QFile::rename(file, aside)) {
                error = QStringLiteral("%1 is unusable (%2) and cannot be set aside")
                            .arg(file, QString::fromStdString(problem));
                return false;
            }
            std::fprintf(stderr, "tavrel-backend: %s is unusable (%s): kept as %s, starting with a fresh store\n",
                         qPrintable(file), problem.c_str(), qPrintable(aside));
        }
    }
    saved_ = toText(store_.toJson());
    return true;
}

// Written whole and atomically: a crash mid-write leaves the previous store in place.
void Backend::persist()
{
    if (storeFile_.isEmpty()) return;
    std::string now = toText(store_.toJson());
    if (now == saved_) return;
    QSaveFile f(storeFile_);
    if (!f.open(QIODevice::WriteOnly) || f.write(now.data(), qint64(now.size())) != qint64(now.size()) || !f.commit()) {
        qWarning("cannot write the store to %s: %s", qPrintable(storeFile_), qPrintable(f.errorString()));
        return; // saved_ unchanged: the next request tries again
    }
    QFile::setPermissions(storeFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner); // it holds live tokens
    saved_ = std::move(now);
}

json Backend::ports() const
{
    json api = json::array(), urls = json::array();
    for (const ApiHost& h : hosts_) {
        api.push_back(h.server->port());
        urls.push_back(baseUrl("https", h.server).toStdString());
    }
    return json{{"pid", QCoreApplication::applicationPid()},
                {"api", api},
                {"apiBaseUrls", urls},
                {"pages", pages_->port()},
                {"pagesBaseUrl", baseUrl("https", pages_).toStdString()},
                {"control", control_->port()},
                {"controlUrl", baseUrl("http", control_).toStdString()},
                {"tools", tools_->port()},
                {"toolsBaseUrl", baseUrl("https", tools_).toStdString()},
                {"toolsPlain", toolsPlain_->port()},
                {"toolsPlainUrl", baseUrl("http", toolsPlain_).toStdString()},
                {"toolEndpoints", toolEndpoints()},
                {"whoisApiKey", standinWhoisApiKey().toStdString()},
                {"caFile", config_.caFile.toStdString()}};
}

json Backend::toolEndpoints() const
{
    json out = json::object();
    for (const ToolRoute& route : ToolTable::all()) {
        for (const auto& [name, scheme] : route.endpoints) {
            if (scheme == u"refused") {
                QUrl url;
                url.setScheme(QStringLiteral("http"));
                url.setHost(toolsPlain_->address().toString());
                url.setPort(refusedPort_);
                out[name.toStdString()] = url.toString().toStdString();
                continue;
            }
            out[name.toStdString()] =
                (baseUrl(scheme.toLatin1().constData(), scheme == u"http" ? toolsPlain_ : tools_) + route.path)
                    .toStdString();
        }
    }
    return out;
}

namespace {
constexpr qsizetype kLogBodyLimit = 64 * 1024;
}

void Backend::record(const char* server, int host, const HttpRequest& r)
{
    json headers = json::object();
    for (const auto& [name, value] : r.headers) headers[name.toStdString()] = QString::fromUtf8(value).toStdString();
    json entry{{"server", server}};
    if (host >= 0) entry["host"] = host;
    entry.update(
        json{{"method", r.method.toStdString()},
             {"path", r.path.toStdString()},
             {"query", r.rawQuery.toStdString()},
             {"headers", headers},
             // A speed test's upload bodies to the tools host run to megabytes: the log
             // keeps their start.
             {"body",
              QString::fromUtf8(std::string_view(server).starts_with("tools") ? r.body.left(kLogBodyLimit) : r.body)
                  .toStdString()}});
    log_.push_back(std::move(entry));
    if (log_.size() > kLogLimit) log_.erase(log_.begin());
}

HttpReply Backend::envelope(int status, int errCode, const std::string& msg, json data) const
{
    if (!config_.plain && !data.is_null())
        data = aes128CbcEncrypt(QByteArray::fromStdString(toText(data)), config_.responseKey).toBase64().toStdString();
    return HttpReply::fromJson(status, json{{"errCode", errCode}, {"msg", msg}, {"data", data}});
}

// Checks the request signature the way the service does: it recomputes the digest
// from the identity headers it received and the shared secret.
std::optional<std::string> Backend::signatureProblem(const HttpRequest& r, bool requireKey) const
{
    const QByteArray key = r.header("X-App-Key"), ts = r.header("X-App-Ts");
    if (!requireKey && !r.hasHeader("X-App-Sg")) return std::nullopt; // the connectivity probe sends no identity at all
    if (requireKey ? key != config_.appKey : !key.trimmed().isEmpty() && key != config_.appKey)
        return "X-App-Key does not match the application key";
    bool digits = !ts.isEmpty();
    for (char c : ts) digits = digits && c >= '0' && c <= '9';
    if (!digits) return "X-App-Ts is missing or not milliseconds";
    const QByteArray expected = signature({r.header("X-App-Ad-Channel"), key, r.header("X-App-Device-Id"),
                                           r.header("X-App-Platform"), ts, config_.responseKey});
    if (r.header("X-App-Sg") != expected) return "X-App-Sg does not match";
    return std::nullopt;
}

std::optional<HttpReply> Backend::injected(bool tools, int host, const HttpRequest& r, int& delayMs)
{
    const std::string path = r.path.toStdString();
    const char* server = tools ? "tools" : "api";
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (it->tools != tools || it->path != path || (it->host >= 0 && it->host != host)) continue;
        const FailRule rule = *it;
        if (--it->times <= 0) rules_.erase(it);
        if (rule.status == 0 && !rule.drop) { // only a delay; the path answers as usual
            delayMs = rule.delayMs;
            return std::nullopt;
        }
        if (rule.drop) {
            qInfo("%s[%d] %s %s -> injected drop", server, host, r.method.constData(), path.c_str());
            return HttpReply{0, {}, {}, {}, rule.delayMs, true};
        }
        qInfo("%s[%d] %s %s -> injected %d", server, host, r.method.constData(), path.c_str(), rule.status);
        HttpReply reply{rule.status, {}, rule.body.value_or(QByteArray()), {}, rule.delayMs};
        reply.stream = rule.stream;
        reply.trickleMs = rule.trickleMs;
        if (rule.dataText) {
            reply = envelope(rule.status, 0, "ok", nullptr);
            const QByteArray data = aes128CbcEncrypt(*rule.dataText, config_.responseKey).toBase64();
            reply.body = "{\"errCode\":0,\"msg\":\"ok\",\"data\":\"" + data + "\"}";
            reply.delayMs = rule.delayMs;
        } else if (rule.bodyBytes > 0 || rule.stream != HttpReply::Stream::None) {
            // The start of a success envelope whose data runs on: valid as far as it goes.
            QByteArray head = "{\"errCode\":0,\"msg\":\"ok\",\"data\":\"";
            if (rule.bodyBytes > head.size() + 2)
                reply.body = head + QByteArray(rule.bodyBytes - head.size() - 2, 'A') + "\"}";
            else reply.body = head;
            reply.contentType = "application/json; charset=utf-8";
        } else if (rule.body) {
            const bool isJson = !json::parse(*rule.body, nullptr, false).is_discarded();
            reply.contentType = isJson ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
        }
        if (rule.location) reply.headers.append({"Location", *rule.location});
        return reply;
    }
    return std::nullopt;
}

HttpReply Backend::api(int host, const HttpRequest& r)
{
    record("api", host, r);
    const std::string path = r.path.toStdString();
    if (hosts_[host].mode == HostMode::Unavailable)
        return {503, "text/plain; charset=utf-8", "Service Unavailable", {}, 0};

    int delayMs = 0;
    if (auto reply = injected(false, host, r, delayMs)) return *reply;

    HttpReply reply = [&]() -> HttpReply {
        if (r.path.startsWith(kRedirectPrefix)) return redirect(r);
        const Route* route = nullptr;
        std::map<std::string, std::string> params;
        const std::string method = r.method.toStdString();
        switch (RouteTable::find(method, path, route, params)) {
        case RouteTable::Match::NoPath: return envelope(404, 404, "接口不存在", nullptr);
        case RouteTable::Match::WrongMethod: return envelope(405, 405, "请求方法不允许", nullptr);
        case RouteTable::Match::Found: break;
        }
        if (const auto problem = signatureProblem(r, route->access != Access::Open)) {
            qWarning("api[%d] %s %s refused: %s", host, r.method.constData(), path.c_str(), problem->c_str());
            return envelope(401, 401, "签名错误", nullptr);
        }
        std::optional<qint64> user;
        const QByteArray auth = r.header("Authorization");
        if (auth.startsWith("Bearer ")) user = store_.userFor(auth.mid(7).trimmed().toStdString());
        if (route->access == Access::User && !user) return envelope(200, 3, "登录已失效，请重新登录", nullptr);
        try {
            const ApiResult result = route->handler(
                ApiRequest{method, path, params, queryObject(r.rawQuery), bodyValue(r.body), user, store_,
                           r.header("X-App-Device-Id").trimmed().toStdString(),
                           auth.startsWith("Bearer ") ? auth.mid(7).trimmed().toStdString() : std::string(),
                           pages_ ? baseUrl("https", pages_).toStdString() : std::string()});
            if (!result)
                return envelope(result.error().httpStatus, result.error().errCode, result.error().msg, nullptr);
            return envelope(200, 0, "ok", *result);
        } catch (const std::exception& e) {
            qWarning("api[%d] %s %s failed: %s", host, r.method.constData(), path.c_str(), e.what());
            return envelope(500, 500, "服务器内部错误", nullptr);
        }
    }();
    qInfo("api[%d] %s %s -> %d", host, r.method.constData(), path.c_str(), reply.status);
    reply.delayMs = delayMs;
    return reply;
}

// Redirect addresses the client resolves by hand, hop by hop:
//   chain/N   N redirects in all: relative ones with a query, the last to a page
//   status/S  answers S with no Location (302 without Location, 404, …)
//   <name>    302 to the page host's /pages/<name>, the query carried over
HttpReply Backend::redirect(const HttpRequest& r)
{
    const QString rest = r.path.mid(kRedirectPrefix.size());
    const auto number = [&](QStringView prefix, int min, int max) -> std::optional<int> {
        bool ok = false;
        const int n = rest.mid(prefix.size()).toInt(&ok);
        return ok && n >= min && n <= max ? std::optional(n) : std::nullopt;
    };
    const auto to = [](const QString& location) {
        return HttpReply{302, {}, {}, {{"Location", location.toUtf8()}}, 0};
    };
    if (rest.startsWith(u"chain/")) {
        const auto n = number(u"chain/", 0, kMaxChain);
        if (!n) return HttpReply::html(404, QStringLiteral("Not Found"), rest);
        if (*n == 0) return HttpReply::html(200, QStringLiteral("chain-end"), QString::fromUtf8(r.rawQuery));
        if (*n == 1) return to(pageUrl(r, QStringLiteral("chain-end"), r.rawQuery));
        return to(QStringLiteral("/api/redirect/chain/%1?hop=%1").arg(*n - 1));
    }
    if (rest.startsWith(u"status/")) {
        const auto status = number(u"status/", 200, 599);
        if (!status) return HttpReply::html(404, QStringLiteral("Not Found"), rest);
        return HttpReply::html(*status, QStringLiteral("status"), QString::number(*status));
    }
    if (rest.isEmpty()) return HttpReply::html(404, QStringLiteral("Not Found"), r.path);
    return to(pageUrl(r, rest, r.rawQuery));
}

QString Backend::pageUrl(const HttpRequest& r, const QString& page, const QByteArray& query) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // Stay on the name the client used when the certificate covers it.
    url.setHost(config_.hostNames.contains(r.host) ? r.host : pages_->address().toString());
    url.setPort(pages_->port());
    url.setPath(QStringLiteral("/pages/") + page);
    if (!query.isEmpty()) url.setQuery(QString::fromUtf8(query));
    return url.toString(QUrl::FullyEncoded);
}

// Targets of the redirect addresses and other service pages.
HttpReply Backend::pages(const HttpRequest& r)
{
    record("pages", -1, r);
    const QString path = r.path;
    // An open redirect of the page host, as many a site has one: /api/redirect/<any>?to=<address>.
    // Only the API hosts' redirects are the service's own.
    if (path.startsWith(kRedirectPrefix)) {
        const json query = queryObject(r.rawQuery);
        const auto to = query.find("to");
        if (to == query.end() || !to->is_string()) return HttpReply::html(404, QStringLiteral("Not Found"), path);
        return HttpReply{302, {}, {}, {{"Location", QByteArray::fromStdString(to->get<std::string>())}}, 0};
    }
    for (const PageRoute& page : PageTable::all()) {
        if (path != QStringLiteral("/pages/") + page.name) continue;
        json query = queryObject(r.rawQuery);
        // A form's fields count as query items.
        const json form = queryObject(r.body);
        for (const auto& [key, value] : form.items()) query[key] = value;
        return page.handler(PageRequest{r, std::move(query), store_});
    }
    if (path.startsWith(u"/pages/status/")) {
        bool ok = false;
        const int status = path.mid(14).toInt(&ok);
        if (ok && status >= 200 && status <= 599)
            return HttpReply::html(status, QStringLiteral("status"), QString::number(status));
    } else if (path.startsWith(u"/pages/") && path.size() > 7) {
        return HttpReply::html(200, path.mid(7), QString::fromUtf8(r.rawQuery));
    }
    return HttpReply::html(404, QStringLiteral("Not Found"), path);
}

} // namespace tavrel::backend
