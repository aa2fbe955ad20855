// The speed test's paths on the tools host: files to download at the reader's pace (with a
// count of what was served), a sink for uploads, and a game server's address for the latency
// probes (any listener port takes a TCP connect).
#include "route.h"

namespace tavrel::backend {
namespace {

// Far more than a run reads: the client ends each phase itself after its windows.
constexpr qint64 kFileBytes = qint64(4) << 30;

// Every download body byte handed to a connection since the stand-in started, for tests to
// compare with what the client measured.
qint64 servedBytes = 0;

HttpReply file(const ToolRequest&)
{
    HttpReply reply{200, "application/octet-stream"};
    reply.stream = HttpReply::Stream::Sized;
    reply.streamBytes = kFileBytes;
    reply.onStreamed = [](qint64 n) { servedBytes += n; };
    return reply;
}

// GET: the download bytes served so far.
HttpReply served(const ToolRequest&)
{
    return HttpReply::fromJson(200, json{{"served", servedBytes}});
}

// Every upload body's bytes since the stand-in started, for tests to compare with what the
// client measured.
qint64 uploadedBytes = 0;

// POST: counts the body and drops it. GET: the count so far.
HttpReply upload(const ToolRequest& r)
{
    if (r.http.method == "GET") return HttpReply::fromJson(200, json{{"received", uploadedBytes}});
    if (r.http.method != "POST") return HttpReply::fromJson(405, json{{"error", "POST a body, or GET the count"}});
    uploadedBytes += r.http.body.size();
    return HttpReply::fromJson(200, json{{"received", r.http.body.size()}});
}

HttpReply game(const ToolRequest&)
{
    return HttpReply::fromJson(200, json{{"game", "ok"}});
}

const ToolTable::Add routes{
    {QStringLiteral("/speed-test/download"),
     false,
     {{QStringLiteral("speedTestDownload"), QStringLiteral("https")}},
     file},
    {QStringLiteral("/speed-test/site"), false, {{QStringLiteral("speedTestWebsite"), QStringLiteral("https")}}, file},
    {QStringLiteral("/speed-test/test.mp4"),
     false,
     {{QStringLiteral("speedTestVideo"), QStringLiteral("https")}},
     file},
    {QStringLiteral("/speed-test/testfile.zip"),
     false,
     {{QStringLiteral("speedTestFile"), QStringLiteral("https")}},
     file},
    {QStringLiteral("/speed-test/upload"),
     false,
     {{QStringLiteral("speedTestUpload"), QStringLiteral("https")}},
     upload},
    {QStringLiteral("/speed-test/served"), false, {}, served},
    {QStringLiteral("/speed-test/game"), false, {{QStringLiteral("speedTestGaming"), QStringLiteral("http")}}, game},
};

} // namespace
} // namespace tavrel::backend
