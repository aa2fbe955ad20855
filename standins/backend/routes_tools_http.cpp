// The tools host's stand-ins for the HTTP tester's public test APIs: an echo service under
// /httpbin (its quick templates' /get, /post, /headers, plus redirects, a slow reply and a reply
// in a non-UTF-8 charset), a fake-REST API under /jsonplaceholder and a REST API root under /github.
#include <QUrlQuery>

#include <algorithm>

#include "route.h"

namespace tavrel::backend {
namespace {

json headersOf(const HttpRequest& http)
{
    json out = json::object();
    for (const auto& [name, value] : http.headers) out[name.toStdString()] = value.toStdString();
    return out;
}

json argsOf(const HttpRequest& http)
{
    json out = json::object();
    const QUrlQuery query(QString::fromUtf8(http.rawQuery));
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        out[name.toStdString()] = value.toStdString();
    return out;
}

// What the echo services answer: the request as they saw it.
json echoOf(const ToolRequest& r)
{
    json body{{"method", r.http.method.toStdString()},
              {"args", argsOf(r.http)},
              {"headers", headersOf(r.http)},
              {"url", (r.baseUrl + r.http.path).toStdString()}};
    body["data"] = r.http.body.toStdString();
    const json parsed =
        json::parse(r.http.body.constData(), r.http.body.constData() + r.http.body.size(), nullptr, false);
    body["json"] = parsed.is_discarded() ? json(nullptr) : parsed;
    return body;
}

// The same listener under the name "localhost" instead of the address: another host to a client.
QString otherHostName(const QString& base)
{
    QString out = base;
    if (out.contains(QStringLiteral("127.0.0.1")))
        out.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    else out.replace(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
    return out;
}

HttpReply redirectTo(const QString& location, int status = 302)
{
    HttpReply reply{status, "text/plain", QByteArray("redirecting")};
    reply.headers.append({QByteArray("Location"), location.toUtf8()});
    return reply;
}

// A JSON array of small objects, exactly `bytes` long (at least 2): what a large API answer
// looks like.
QByteArray largeJson(qint64 bytes)
{
    QByteArray out;
    out.reserve(bytes);
    out += '[';
    for (qint64 i = 0;; ++i) {
        const QByteArray item = (i ? QByteArray(",") : QByteArray()) + QByteArray(R"({"id":)") + QByteArray::number(i)
            + R"(,"name":"item )" + QByteArray::number(i) + R"(","tags":["alpha","beta"],"active":true,"score":)"
            + QByteArray::number(i % 1000) + ".5}";
        if (out.size() + item.size() + 1 > bytes) break;
        out += item;
    }
    // Blanks between the last element and the bracket make up the exact length.
    out += QByteArray(std::max<qint64>(0, bytes - out.size() - 1), ' ');
    out += ']';
    return out;
}

HttpReply httpbin(const ToolRequest& r)
{
    const QString sub = r.http.path.mid(QStringLiteral("/httpbin").size());
    const QUrlQuery query(QString::fromUtf8(r.http.rawQuery));
    if (sub == u"/get" || sub == u"/anything" || sub == u"/post" || sub == u"/put" || sub == u"/patch"
        || sub == u"/delete") {
        HttpReply reply = HttpReply::fromJson(200, echoOf(r));
        reply.contentType = "application/json";
        return reply;
    }
    // ?bytes=N (default 5,000,000, at most 64 MiB): a large JSON array.
    if (sub == u"/large-json") {
        bool ok = false;
        const qint64 n = query.queryItemValue(QStringLiteral("bytes")).toLongLong(&ok);
        const qint64 bytes = ok ? std::clamp<qint64>(n, 2, qint64(64) << 20) : 5000000;
        return HttpReply{200, "application/json", largeJson(bytes)};
    }
    if (sub == u"/headers") return HttpReply::fromJson(200, json{{"headers", headersOf(r.http)}});
    if (sub == u"/status/204") return HttpReply{204, {}, {}};
    if (sub == u"/status/404") return HttpReply::fromJson(404, json{{"error", "not found"}});
    if (sub == u"/status/304") return HttpReply{304, {}, {}};
    // Same host: to the echo of the headers on this listener.
    if (sub == u"/redirect/same") return redirectTo(r.baseUrl + QStringLiteral("/httpbin/headers"));
    // Another host: the same listener under its other name, then the other listener.
    if (sub == u"/redirect/cross") return redirectTo(otherHostName(r.baseUrl) + QStringLiteral("/httpbin/headers"));
    if (sub == u"/redirect/other-listener") return redirectTo(r.otherBaseUrl + QStringLiteral("/httpbin/headers"));
    if (sub == u"/redirect/loop") return redirectTo(r.baseUrl + QStringLiteral("/httpbin/redirect/loop"));
    if (sub == u"/delay") {
        HttpReply reply = HttpReply::fromJson(200, echoOf(r));
        bool ok = false;
        const int seconds = query.queryItemValue(QStringLiteral("s")).toInt(&ok);
        reply.delayMs = (ok ? std::clamp(seconds, 0, 120) : 40) * 1000;
        return reply;
    }
    // "Café crème, naïve" in ISO-8859-1: bytes that are not UTF-8.
    if (sub == u"/latin1")
        return HttpReply{200, "text/plain; charset=iso-8859-1", QByteArray("Caf\xe9 cr\xe8me, na\xefve")};
    // The same bytes claimed as UTF-8: a body that does not decode.
    if (sub == u"/bad-utf8") return HttpReply{200, "text/plain; charset=utf-8", QByteArray("Caf\xe9 cr\xe8me")};
    if (sub == u"/json-text") return HttpReply{200, "text/plain", QByteArray(R"({"kept":"as sent","n":[1,2]})")};
    // Sets a cookie, as a session would: the tester stores it redacted.
    if (sub == u"/cookie") {
        HttpReply reply = HttpReply::fromJson(200, json{{"ok", true}});
        reply.headers.append({QByteArray("Set-Cookie"), QByteArray("session=s3cr3t-value; Path=/; HttpOnly")});
        return reply;
    }
    return HttpReply::fromJson(404, json{{"error", "no such path"}});
}

HttpReply jsonPlaceholder(const ToolRequest& r)
{
    if (r.http.path == u"/jsonplaceholder/posts/1")
        return HttpReply::fromJson(200,
                                   json{{"userId", 1},
                                        {"id", 1},
                                        {"title", "sunt aut facere repellat provident"},
                                        {"body", "quia et suscipit\nsuscipit recusandae consequuntur"}});
    return HttpReply::fromJson(404, json::object());
}

HttpReply github(const ToolRequest& r)
{
    return HttpReply::fromJson(
        200,
        json{{"current_user_url", (r.baseUrl + QStringLiteral("/github/user")).toStdString()},
             {"emojis_url", (r.baseUrl + QStringLiteral("/github/emojis")).toStdString()},
             {"rate_limit_url", (r.baseUrl + QStringLiteral("/github/rate_limit")).toStdString()}});
}

const ToolTable::Add routes{
    {QStringLiteral("/httpbin"), true, {{QStringLiteral("httpEcho"), QStringLiteral("https")}}, httpbin},
    {QStringLiteral("/jsonplaceholder"),
     true,
     {{QStringLiteral("jsonPlaceholder"), QStringLiteral("https")}},
     jsonPlaceholder},
    {QStringLiteral("/github"), false, {{QStringLiteral("githubApi"), QStringLiteral("https")}}, github},
};

} // namespace
} // namespace tavrel::backend
