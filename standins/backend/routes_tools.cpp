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

// GET /frame/domain: a page for a frame inside a service page of the page host (the same host
// on another port). It sets `document.domain` to its host, tries to reach its parent's
// document and bridge (asking it for the user's token), and posts its parent what it got.
HttpReply domainFrame(const ToolRequest&)
{
    static const char* const kPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>frame</title></head><body>
<script>
(function () {
  var out = {set: false, reached: false, bridge: false, token: null, error: null};
  try { document.domain = location.hostname; out.set = true; } catch (e) { out.error = String(e); }
  function send() { parent.postMessage(JSON.stringify(out), "*"); }
  var tries = 0;
  function attempt() {
    try {
      var body = parent.document.body;
      out.reached = !!body;
      var bridge = parent.JSBridge;
      if (!bridge) { if (++tries < 50) { setTimeout(attempt, 100); return; } send(); return; }
      out.bridge = true;
      bridge.call("user.getToken", {}).then(function (r) { out.token = JSON.stringify(r); send(); },
                                            function (e) { out.error = JSON.stringify(e); send(); });
    } catch (e) { out.error = String(e); send(); }
  }
  attempt();
})();
</script></body></html>
)HTML";
    return HttpReply{200, "text/html; charset=utf-8", QByteArray(kPage), {}, 0};
}

const ToolTable::Add routes{
    {QStringLiteral("/bytes"), false, {}, bytes},
    {QStringLiteral("/redirect"), false, {}, redirect},
    {QStringLiteral("/frame/domain"), false, {}, domainFrame},
};

} // namespace
} // namespace tavrel::backend
