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

const ToolTable::Add routes{
    {QStringLiteral("/bytes"), false, {}, bytes},
};

} // namespace
} // namespace tavrel::backend
