// The tools host's shared paths. Each tool's own paths live in routes_tools_<tool>.cpp.
#include "route.h"

namespace tavrel::backend {
namespace {

constexpr qint64 kMaxBytes = qint64(4) << 30;

// GET /bytes?n=N: N bytes of filler (at most 4 GiB), sent at the reader's pace with their
// Content-Length; what a download measure or a size cap needs.
HttpReply bytes(const ToolRequest& r)
{
    bool ok = false;
    const qint64 n = QUrlQuery(QString::fromUtf8(r.http.rawQuery)).queryItemValue(QStringLiteral("n")).toLongLong(&ok);
    if (!ok || n < 0 || n > kMaxBytes) return HttpReply::fromJson(400, json{{"error", "n: 0 .. 4294967296 bytes"}});
    HttpReply reply{200, "application/octet-stream"};
    reply.stream = HttpReply::Stream::Sized;
    reply.streamBytes = n;
    return reply;
}

// GET /redirect?to=URL[&status=N]: N (default 302) to URL, whatever it is: the redirect a
// public service might send (to plain HTTP, to another host, into a private network).
HttpReply redirect(const ToolRequest& r)
{
    const QUrlQuery query(QString::fromUtf8(r.http.rawQuery));
    const QString to = query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded);
    bool ok = false;
    const int status = query.queryItemValue(QStringLiteral("status")).toInt(&ok);
    if (to.isEmpty()) return HttpReply::fromJson(400, json{{"error", "to: the address to redirect to"}});
    HttpReply reply{ok && status >= 300 && status < 400 ? status : 302, "text/plain", QByteArray("redirecting")};
    reply.headers.append({QByteArray("Location"), to.toUtf8()});
    return reply;
}

const ToolTable::Add routes{
    {QStringLiteral("/bytes"), false, {}, bytes},
    {QStringLiteral("/redirect"), false, {}, redirect},
};

} // namespace
} // namespace tavrel::backend
