// Pages of the page host for the campaign and customer-service windows:
//   campaign          calls every bridge method that needs no user action and posts what each
//                     answered to /pages/campaign-report (read it back in /control/log);
//                     `?close=1` then asks the client to close the window (nav.closePage)
//   activity/invite   the same page: where the invitation redirect lands
//   plain             a page without the bridge
//   slow              the campaign page, answered 3 s late
//   customer-service  the customer-service page
//   framed            a page of this origin that embeds frame-poster from the other origin
//   frame-poster      speaks the web channel's own protocol, if its frame has the channel's
//                     transport at all, to ask the bridge for an API call (`/api/ping?frame=1`),
//                     and reports whether it found the transport
// Every page is also reachable as https://localhost:<pages port>/…, a second origin that plays
// a foreign page (the server certificate covers both names).
#include "route.h"

namespace tavrel::backend {
namespace {

const char* const kCampaignPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>campaign</title></head>
<body><h1>活动</h1><pre id="out">waiting for the bridge</pre>
<script>
(function () {
  var calls = [
    ["app.ready", {}],
    ["app.getInfo", {}],
    ["user.getInfo", {}],
    ["user.getToken", {}],
    ["device.getInfo", {}],
    ["http.request", {path: "/api/ping", method: "GET"}],
    ["http.request", {path: "//evil.example/x", method: "GET"}],
    ["clipboard.copy", {text: "INV-campaign"}],
    ["event.emit", {event: "campaign.open", data: {from: "stand-in"}}],
    ["track.event", {name: "campaign_view"}],
    ["ui.toast", {message: "活动已打开", duration: 100000}],
    ["ui.showLoading", {message: "加载中"}],
    ["ui.hideLoading", {}],
    ["ui.setTitle", {title: "邀请好友"}],
    ["no.such.method", {}]
  ];
  var closeAfter = /[?&]close=1(&|$)/.test(location.search);
  function run() {
    var results = [];
    function next(i) {
      if (i === calls.length) return report(results);
      window.JSBridge.call(calls[i][0], calls[i][1]).then(function (data) {
        results.push({method: calls[i][0], code: 0, data: data === undefined ? null : data});
      }, function (e) {
        results.push({method: calls[i][0], code: e && e.code, msg: e && e.msg});
      }).then(function () { next(i + 1); });
    }
    next(0);
  }
  function report(results) {
    document.getElementById("out").textContent = JSON.stringify(results, null, 1);
    var body = JSON.stringify({origin: location.origin, results: results});
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"}, body: body})
      .then(function () { if (closeAfter) return window.JSBridge.call("nav.closePage", {}); });
  }
  if (window.__BRIDGE_INSTALLED__ && window.JSBridge) run();
  else window.addEventListener("JSBridgeReady", run, {once: true});
})();
</script></body></html>
)HTML";

const char* const kFramedPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>framed</title></head>
<body><h1>活动</h1>
<script>
  var other = location.hostname === "localhost" ? "127.0.0.1" : "localhost";
  var frame = document.createElement("iframe");
  frame.src = location.protocol + "//" + other + ":" + location.port + "/pages/frame-poster";
  document.body.appendChild(frame);
</script></body></html>
)HTML";

const char* const kFramePosterPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>frame-poster</title></head>
<body><script>
(function () {
  var t = (typeof qt !== "undefined" && qt) ? qt.webChannelTransport : undefined;
  function report(extra) {
    var body = {origin: location.origin, frame: true, transport: !!t};
    for (var k in extra) body[k] = extra[k];
    fetch("/pages/campaign-report", {method: "POST", headers: {"Content-Type": "application/json"},
                                     body: JSON.stringify(body)});
  }
  if (!t) return report({});
  var request = JSON.stringify({callId: "frame-1", method: "http.request",
                                params: {path: "/api/ping?frame=1", method: "GET"}});
  t.onmessage = function (m) {
    var d = JSON.parse(m.data);
    if (d.type !== 10 || d.id !== 1) return;
    var methods = (d.data.tavrelPort || {}).methods || [];
    var index = -1;
    methods.forEach(function (x) { if (x[0] === "postMessage") index = x[1]; });
    t.send(JSON.stringify({type: 6, object: "tavrelPort", method: index, args: [request, "frame"], id: 2}));
    report({posted: index >= 0});
  };
  t.send(JSON.stringify({type: 3, id: 1}));
})();
</script></body></html>
)HTML";

HttpReply page(const char* html)
{
    return HttpReply{200, "text/html; charset=utf-8", QByteArray(html), {}, 0};
}

const PageTable::Add pages{{
    {QStringLiteral("campaign"), [](const PageRequest&) { return page(kCampaignPage); }},
    {QStringLiteral("activity/invite"), [](const PageRequest&) { return page(kCampaignPage); }},
    {QStringLiteral("slow"),
     [](const PageRequest&) {
         HttpReply reply = page(kCampaignPage);
         reply.delayMs = 3000;
         return reply;
     }},
    {QStringLiteral("plain"),
     [](const PageRequest&) {
         return page("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>plain</title></head>"
                     "<body><p>A page that never uses the bridge.</p></body></html>");
     }},
    {QStringLiteral("customer-service"),
     [](const PageRequest&) {
         return page("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>customer-service</title></head>"
                     "<body><h1>在线客服</h1><p>您好，请问有什么可以帮您？</p></body></html>");
     }},
    {QStringLiteral("framed"), [](const PageRequest&) { return page(kFramedPage); }},
    {QStringLiteral("frame-poster"), [](const PageRequest&) { return page(kFramePosterPage); }},
    {QStringLiteral("campaign-report"), [](const PageRequest&) { return HttpReply{204, {}, {}, {}, 0}; }},
}};

} // namespace
} // namespace tavrel::backend
